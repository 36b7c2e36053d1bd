// UI input: pointer presses, clicks and drags hit-tested topmost first, sliders, input fields and
// key and pad navigation, all fed through eng::Input frame by frame.
#include <functional>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/reflect_codec.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;
using eng::Key;
using eng::SceneObject;
using eng::Vec2;
namespace ui = eng::ui;

/// Notes each pointer hook as "<label>.<event>"; uses the drag events when told to.
class DragProbe : public ui::PointerEvents {
  ENG_TYPE(DragProbe, ui::PointerEvents)
  std::string label;
  bool useDrag = false;
  void OnPointerDown(ui::PointerEventData&) override { Journal::Add(label + ".down"); }
  void OnDrag(ui::PointerEventData& e) override {
    // The cast drops any fraction, so the expected journals can hold plain whole numbers such as
    // "A.drag 30".
    Journal::Add(label + ".drag " + std::to_string(static_cast<int>(e.delta.x)));
    // Using the event comes after the journal entry, so the handler that stops the others still
    // shows up itself.
    if (useDrag) e.Use();
  }
  void OnEndDrag(ui::PointerEventData&) override { Journal::Add(label + ".endDrag"); }
  void OnPointerUp(ui::PointerEventData&) override { Journal::Add(label + ".up"); }
  void OnPointerClick(ui::PointerEventData&) override { Journal::Add(label + ".click"); }
};

/// A 1280×720 screen (one pixel per canvas unit) with one canvas; each Step is a frame, after
/// which the input starts its next frame.
class UiInput : public EngineTest {
public:
  // The UI is installed before any object exists, and BeginFrame opens the input's first frame so
  // that whatever a test sets next belongs to the first Step.
  UiInput() {
    eng::InstallUi(rt());
    input().BeginFrame();
    canvas = &rt().CreateObject("Canvas");
    canvas->Add<ui::Canvas>();
  }
  eng::Input& input() { return rt().Single<eng::Input>(); }
  ui::UiPass& pass() { return ui::PassOf(rt()); }

  // Input set between two Steps is seen by exactly one Frame, because the frame runs first and the
  // input is turned over afterwards. Setting several things before one Step makes them happen
  // together.
  void Step() {
    rt().Frame(1.0 / 60.0);
    input().BeginFrame();
  }
  // The position is set along with the button, before the frame runs, so the press lands at `p`
  // without a separate move.
  void Down(Vec2 p) {
    input().SetMousePosition(p);
    input().SetMouseButton(eng::MouseButton::Left, true);
    Step();
  }
  void MoveTo(Vec2 p) {
    input().SetMousePosition(p);
    Step();
  }
  // The release happens wherever the mouse was last put; to release somewhere else, call MoveTo
  // first.
  void Up() {
    input().SetMouseButton(eng::MouseButton::Left, false);
    Step();
  }
  void Click(Vec2 p) {
    Down(p);
    Up();
  }
  // Press and release get a frame each, so a tap takes two frames and text typed afterwards
  // arrives in a third.
  void Tap(Key k) {
    input().SetKey(k, true);
    Step();
    input().SetKey(k, false);
    Step();
  }
  // Connects pad 0 on each call, so a test can mix keys and pad without setting the pad up first.
  void TapPad(eng::PadButton b) {
    input().SetPadConnected(0, true);
    input().SetPadButton(0, b, true);
    Step();
    input().SetPadButton(0, b, false);
    Step();
  }

  /// A fixed-size box centred at `centre` (pixels from the parent's bottom-left corner).
  SceneObject& Box(const std::string& name, Vec2 centre, Vec2 size, SceneObject* parent = nullptr) {
    SceneObject& o = rt().CreateObject(name, parent ? parent : canvas);
    auto& box = o.Add<ui::RectBox>();
    // Both anchors sit on the parent's bottom-left corner, which makes sizeDelta the whole size. A
    // 400×300 box at {640, 360} on the canvas covers x 440..840 and y 210..510, and a child
    // centred at {200, 150} inside it lands on {640, 360} again.
    box.anchorMin = box.anchorMax = {0, 0};
    box.anchoredPosition = centre;
    box.sizeDelta = size;
    return o;
  }
  /// A button whose clicks write "<name>.click" into the journal.
  ui::Button& MakeButton(const std::string& name, Vec2 centre, Vec2 size = {200, 100}, SceneObject* parent = nullptr) {
    SceneObject& o = Box(name, centre, size, parent);
    o.Add<ui::Image>();
    auto& b = o.Add<ui::Button>();
    // Connect returns a subscription that disconnects when dropped, so it is kept in `held`;
    // otherwise the click would never reach the journal. `name` is captured by value because the
    // handler outlives this call.
    held += b.onClick.Connect([name](const eng::Json&) { Journal::Add(name + ".click"); });
    return b;
  }

  SceneObject* canvas = nullptr;
};

// ---- clicks -----------------------------------------------------------------------------------

struct ClickCase {
  // Names the case in the test output; the pointer is pressed at `down`, moved to `up` and
  // released there.
  std::string name;
  Vec2 down, up;
  bool clicked;
};

class ButtonClick : public UiInput, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ButtonClick, NeedsThePressAndTheReleaseOnTheButton) {
  // At the default 200×100 this covers x 540..740 and y 310..410, so the case at x 741 misses it
  // by a pixel. Sell covers x 900..1100.
  ui::Button& buy = MakeButton("Buy", {640, 360});
  MakeButton("Sell", {1000, 360});
  // A label that takes pointers itself: presses on it still reach its button.
  SceneObject& label = rt().CreateObject("Label", &buy.Owner());
  auto& text = label.Add<ui::Text>();
  text.text = "BUY";
  text.raycastTarget = true;

  Down(GetParam().down);
  EXPECT_TRUE(TakeJournal().empty()) << "a press alone is no click";
  // The move has its own frame before the release, so the button sees the pointer leave or stay
  // while it is held. The few pixels from {640, 360} to {650, 370} do not cost the click.
  MoveTo(GetParam().up);
  Up();
  EXPECT_EQ(TakeJournal(), GetParam().clicked ? std::vector<std::string>{"Buy.click"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Presses, ButtonClick,
                         ::testing::Values(ClickCase{"OnTheButton", {640, 360}, {650, 370}, true},
                                           ClickCase{"ReleasedOffTheButton", {640, 360}, {640, 600}, false},
                                           ClickCase{"PressedOffTheButton", {640, 600}, {640, 360}, false},
                                           ClickCase{"ReleasedOnAnotherButton", {640, 360}, {1000, 360}, false},
                                           ClickCase{"PressedAndReleasedBesideIt", {741, 360}, {741, 360}, false}),
                         CaseName());

// Declared early because the case holds a function taking the fixture, while the fixture derives
// from a template over the case.
class PressThrough;

struct CoverCase {
  std::string name;
  std::function<void(PressThrough&)> arrange;
  bool lowerClicked;
};

class PressThrough : public UiInput, public ::testing::WithParamInterface<CoverCase> {
public:
  // Creation order sets what lies on top here: the group with Lower first, then Upper, then the
  // overlay. The last two start inactive, so each case turns on just the cover it wants to test.
  PressThrough() {
    group = &rt().CreateObject("Group", canvas);
    group->Add<ui::CanvasGroup>();
    MakeButton("Lower", {640, 360}, {200, 100}, group);
    // Upper covers x 560..760 and Lower x 540..740, so the press at {640, 360} falls on both.
    upper = &MakeButton("Upper", {660, 360});
    upper->Owner().SetActive(false);
    overlay = &rt().CreateObject("Overlay", canvas);  // no box: the whole screen
    // Half transparent, yet it takes presses like an opaque panel; the alpha does not matter, the
    // group's blocksRaycasts does.
    overlay->Add<ui::Image>().color = {0, 0, 0, 0.5f};
    overlay->Add<ui::CanvasGroup>();
    overlay->SetActive(false);
  }
  SceneObject* group = nullptr;
  SceneObject* overlay = nullptr;
  ui::Button* upper = nullptr;
};

TEST_P(PressThrough, ReachesTheButtonOnlyWhenNothingAboveTakesIt) {
  GetParam().arrange(*this);
  Click({640, 360});
  EXPECT_EQ(TakeJournal(), GetParam().lowerClicked ? std::vector<std::string>{"Lower.click"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Covers, PressThrough,
    ::testing::Values(
        CoverCase{"NothingAbove", [](PressThrough&) {}, true},
        CoverCase{"APanelAbove", [](PressThrough& f) { f.overlay->SetActive(true); }, false},
        CoverCase{"APanelLettingPressesThrough",
                  [](PressThrough& f) {
                    f.overlay->SetActive(true);
                    // The overlay is still active with its image; just this flag decides that the
                    // press goes on to Lower.
                    f.overlay->Get<ui::CanvasGroup>()->blocksRaycasts = false;
                  },
                  true},
        CoverCase{"UnderANonInteractableGroup",
                  [](PressThrough& f) { f.group->Get<ui::CanvasGroup>()->interactable = false; }, false},
        // A greyed-out widget takes no press, yet still covers what lies below it.
        CoverCase{"CoveredByANonInteractableButton",
                  [](PressThrough& f) {
                    // Upper is shown but disabled, so the press ends there: neither button writes
                    // to the journal.
                    f.upper->Owner().SetActive(true);
                    f.upper->interactable = false;
                  },
                  false}),
    CaseName());

TEST_F(UiInput, TheCanvasSortedInFrontTakesThePress) {
  SceneObject& front = rt().CreateObject("Front");
  auto& frontCanvas = front.Add<ui::Canvas>();
  // Sort order 1 beats the fixture canvas's 0. BackButton is created after FrontButton, so a win
  // for the front canvas cannot come from creation order among the buttons.
  frontCanvas.sortOrder = 1;
  MakeButton("FrontButton", {640, 360}, {200, 100}, &front);
  MakeButton("BackButton", {640, 360});  // on the fixture's canvas, sort order 0, made later

  Click({640, 360});
  EXPECT_EQ(TakeJournal(), std::vector<std::string>{"FrontButton.click"});
  // The order is changed between two clicks with nothing rebuilt, so hit testing has to follow the
  // current value.
  frontCanvas.sortOrder = -1;
  Click({640, 360});
  EXPECT_EQ(TakeJournal(), std::vector<std::string>{"BackButton.click"});
}

TEST_F(UiInput, APressedButtonIsTintedAndShrunkWhileHeld) {
  ui::Button& b = MakeButton("Go", {640, 360});
  const eng::DrawList& list = rt().Single<eng::DrawList>();
  // Fetched anew on each call, since every Step can change what was drawn. The button's image is
  // the one graphic in the scene, hence index 0.
  auto quad = [&] { return list.Quad(0); };

  Down({640, 360});
  EXPECT_TRUE(b.IsPressed());
  EXPECT_EQ(quad().color, b.pressedTint);
  // The hit box is 200 wide, so the drawn width is 200 times the scale; the next check shows that
  // both sides move in equally and the middle stays at 640.
  EXPECT_NEAR(quad().rect.width, 200 * b.pressedScale, 0.01f);
  EXPECT_NEAR(quad().rect.x + quad().rect.width / 2, 640, 0.01f);  // about its centre
  Up();
  EXPECT_FALSE(b.IsPressed());
  EXPECT_EQ(quad().color, eng::Color::White());
  EXPECT_NEAR(quad().rect.width, 200, 0.01f);

  // With interactable off, a press at the same spot must leave the button unpressed, and the
  // disabled tint wins while the mouse is down.
  b.interactable = false;
  Down({640, 360});
  EXPECT_FALSE(b.IsPressed());
  EXPECT_EQ(quad().color, b.disabledTint);
  Up();
}

// ---- drags ------------------------------------------------------------------------------------

struct DragCase {
  std::string name;
  // One frame per position, after the press at {640, 360}; the release happens at the last one.
  std::vector<Vec2> moves;
  bool firstUsesDrags;
  std::vector<std::string> expected;
};

class PointerDrag : public UiInput, public ::testing::WithParamInterface<DragCase> {};

// Handlers on the pressed object come first in component order, then those on its parents.
TEST_P(PointerDrag, DeliversDownDragsEndUpAndClickInOrder) {
  // 300×300 around the press point covers x 490..790, so the moves to 670 and 700 stay on the pad
  // and the release still counts as a click.
  SceneObject& pad = Box("Pad", {640, 360}, {300, 300});
  pad.Add<DragProbe>().label = "P";
  SceneObject& knob = rt().CreateObject("Knob", &pad);
  auto& first = knob.Add<DragProbe>();
  first.label = "A";
  // A is first in line, so a drag it uses is kept from both B, on the same object, and P, on the
  // parent.
  first.useDrag = GetParam().firstUsesDrags;
  // The plain component reports through its signals instead of overridden hooks. Being the second
  // one on the knob, it must come after A and before P.
  auto& bound = knob.Add<ui::PointerEvents>();
  held += bound.onPointerDown.Connect([](ui::PointerEventData&) { Journal::Add("B.down"); });
  held += bound.onDrag.Connect([](ui::PointerEventData&) { Journal::Add("B.drag"); });
  held += bound.onEndDrag.Connect([](ui::PointerEventData&) { Journal::Add("B.endDrag"); });
  held += bound.onPointerUp.Connect([](ui::PointerEventData&) { Journal::Add("B.up"); });
  held += bound.onClick.Connect([](ui::PointerEventData&) { Journal::Add("B.click"); });

  Down({640, 360});
  // Each delta is measured from the previous frame: 640 to 670 and 670 to 700 give "drag 30"
  // twice, not 30 and 60. The move to {644, 362} is too short to begin a drag, so no drag or
  // endDrag is heard. A used drag holds back just the drag events; endDrag, up and click still
  // reach all three.
  for (Vec2 p : GetParam().moves) MoveTo(p);
  Up();
  EXPECT_EQ(TakeJournal(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, PointerDrag,
    ::testing::Values(
        DragCase{"EveryHandlerHearsEverything",
                 {{670, 360}, {700, 360}},
                 false,
                 {"A.down", "B.down", "P.down", "A.drag 30", "B.drag", "P.drag 30", "A.drag 30", "B.drag", "P.drag 30", "A.endDrag",
                  "B.endDrag", "P.endDrag", "A.up", "B.up", "P.up", "A.click", "B.click", "P.click"}},
        DragCase{"AUsedDragStopsTheLaterHandlers",
                 {{670, 360}, {700, 360}},
                 true,
                 {"A.down", "B.down", "P.down", "A.drag 30", "A.drag 30", "A.endDrag", "B.endDrag", "P.endDrag", "A.up", "B.up",
                  "P.up", "A.click", "B.click", "P.click"}},
        DragCase{"AMoveInsideTheThresholdIsNoDrag",
                 {{644, 362}},
                 false,
                 {"A.down", "B.down", "P.down", "A.up", "B.up", "P.up", "A.click", "B.click", "P.click"}}),
    CaseName());

// ---- slider -----------------------------------------------------------------------------------

struct SliderCase {
  std::string name;
  // Holds one of the Slider's direction constants, such as ui::Slider::LeftToRight.
  int direction;
  bool wholeNumbers;
  std::vector<float> pressThenDrags;  // fractions of the width from the left edge
  std::vector<float> values;          // onValueChanged, in order
};

class SliderDrag : public UiInput, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(SliderDrag, SetsTheValueFromWhereThePointerIs) {
  SceneObject& o = Box("Volume", {640, 360}, {400, 40});  // x 440..840
  o.Add<ui::Image>();
  auto& slider = o.Add<ui::Slider>();
  // Values run from 0 to 10, so a fraction of the width times ten gives the expected value: 0.43
  // is 4.3, rounded to 4 with whole numbers, and 1.5 is held at 10. From right to left the
  // fraction is mirrored: 0.2 gives 0.8 and so 8, and -1 gives 2, held at 10.
  slider.maxValue = 10;
  slider.direction = GetParam().direction;
  slider.wholeNumbers = GetParam().wholeNumbers;
  std::vector<float> values;
  // Records each reported change, so the comparison checks the number and order of notifications
  // as well as the final value.
  held += slider.onValueChanged.Connect([&](const eng::Json& v) { values.push_back(v.get<float>()); });
  SceneObject& fill = rt().CreateObject("Fill", &o);
  slider.fillRect = &fill.Add<ui::RectBox>();
  // With no extra size of its own, the fill's edges can be compared exactly with the slider's
  // value.
  fill.Get<ui::RectBox>()->sizeDelta = {0, 0};

  const std::vector<float>& at = GetParam().pressThenDrags;
  // The press alone already sets a value, before any drag; that is why the first fraction has an
  // entry in `values`. Fractions outside 0..1 put the pointer beyond the slider, where the drag
  // must still be followed.
  Down({440 + 400 * at[0], 360});
  for (size_t i = 1; i < at.size(); ++i) MoveTo({440 + 400 * at[i], 360});
  Up();
  EXPECT_EQ(values, GetParam().values);
  // The fill covers the slider from its start up to the value.
  const eng::Rect fillRect = fill.Get<ui::RectBox>()->ScreenRect();
  // In pixels, as the slider is 400 wide: the continuous case ends at value 5, so 200 are covered
  // and the fill's right edge is at 640.
  const float covered = slider.NormalizedValue() * 400;
  // The moving edge depends on the direction: the right one when filling from the left, the left
  // one when filling from the right.
  if (GetParam().direction == ui::Slider::LeftToRight) EXPECT_NEAR(fillRect.x + fillRect.width, 440 + covered, 0.01f);
  else EXPECT_NEAR(fillRect.x, 840 - covered, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, SliderDrag,
    ::testing::Values(SliderCase{"WholeNumbers", ui::Slider::LeftToRight, true, {0.2f, 0.43f, 1.5f}, {2, 4, 10}},
                      SliderCase{"Continuous", ui::Slider::LeftToRight, false, {0.25f, 0.5f}, {2.5f, 5}},
                      SliderCase{"RightToLeft", ui::Slider::RightToLeft, true, {0.2f, -1}, {8, 10}}),
    CaseName());

// ---- input field ------------------------------------------------------------------------------

TEST_F(UiInput, AnInputFieldTakesTypingUpToItsLimit) {
  SceneObject& o = Box("Name", {640, 360}, {300, 50});
  o.Add<ui::Image>();
  auto& field = o.Add<ui::InputField>();
  // Counted in characters, not bytes, which the umlaut below puts to the test.
  field.characterLimit = 5;
  held += field.onValueChanged.Connect([](const eng::Json& v) { Journal::Add("changed " + v.get<std::string>()); });
  held += field.onEndEdit.Connect([](const eng::Json& v) { Journal::Add("end " + v.get<std::string>()); });

  // The field is not focused yet, so this text has to be lost rather than saved up for the later
  // click.
  input().AddTypedText("ignored");
  Step();
  EXPECT_EQ(field.text, "");

  Click({640, 360});
  // An assertion, since none of the typing below means anything without focus.
  ASSERT_TRUE(field.IsFocused());
  EXPECT_TRUE(pass().TextInputWanted());
  // Eleven characters arrive in one frame; the first five are kept, and the cut text is reported
  // as a single change.
  input().AddTypedText("hello world");
  Step();
  EXPECT_EQ(field.text, "hello");
  EXPECT_EQ(TakeJournal(), std::vector<std::string>{"changed hello"});

  // Removing the o leaves "hell" and room for one character, so the umlaut fits and the
  // exclamation mark is dropped.
  Tap(Key::Backspace);
  input().AddTypedText("\xC3\xB6!");  // ö counts as one character
  Step();
  EXPECT_EQ(field.text, "hell\xC3\xB6");
  // Five characters although the text is six bytes long, as the umlaut takes two bytes in UTF-8.
  EXPECT_EQ(field.CaretPosition(), 5u);

  // Two steps left bring the caret from 5 to 3, after "hel". Backspace takes the first l and
  // leaves the caret at 2, so X goes in between "he" and the remaining l.
  Tap(Key::Left);
  Tap(Key::Left);
  Tap(Key::Backspace);
  input().AddTypedText("X");
  Step();
  EXPECT_EQ(field.text, "heXl\xC3\xB6");
  // Throws away the change notes from the editing above, so that the next check sees just the end
  // of the edit.
  TakeJournal();

  Tap(Key::Enter);
  EXPECT_FALSE(field.IsFocused());
  EXPECT_EQ(TakeJournal(), std::vector<std::string>{"end heXl\xC3\xB6"});

  // A press anywhere else ends the edit too.
  Click({640, 360});
  ASSERT_TRUE(field.IsFocused());
  // Lies outside the field, which covers x 490..790 and y 335..385. The text was not touched in
  // this second edit, and the end is still reported.
  Click({100, 100});
  EXPECT_FALSE(field.IsFocused());
  EXPECT_EQ(TakeJournal(), std::vector<std::string>{"end heXl\xC3\xB6"});
}

// ---- keys and pad -----------------------------------------------------------------------------

TEST_F(UiInput, KeysAndThePadMoveTheSelectionByPositionAndPressIt) {
  // A, B and C form a row at y 500, D and E lie below B and C at y 250, and the slider F is at the
  // bottom. The y axis points up, so the Down key looks for smaller y values.
  MakeButton("A", {340, 500});
  MakeButton("B", {640, 500});
  MakeButton("C", {940, 500});
  MakeButton("D", {640, 250});
  MakeButton("E", {940, 250}).interactable = false;
  SceneObject& so = Box("F", {640, 80}, {400, 40});
  auto& slider = so.Add<ui::Slider>();
  slider.maxValue = 10;
  // Makes one sideways key press worth a whole step of 1.
  slider.wholeNumbers = true;

  // What to press, which object must be selected afterwards, and what that press alone adds to the
  // journal.
  struct NavStep {
    std::function<void(UiInput&)> press;
    std::string selected;
    std::vector<std::string> journal;
  };
  // Wraps a key in a function for the table; `k` is captured by value because the function runs
  // after this call has returned.
  auto key = [](Key k) { return [k](UiInput& t) { t.Tap(k); }; };
  auto pad = [](eng::PadButton b) { return [b](UiInput& t) { t.TapPad(b); }; };
  const std::vector<NavStep> steps = {
      {key(Key::Right), "A", {}},  // the first move shows where the selection starts
      {key(Key::Right), "B", {}},
      {key(Key::Right), "C", {}},
      {key(Key::Right), "C", {}},  // nothing further right
      {key(Key::Down), "D", {}},   // E is greyed out
      {key(Key::Up), "B", {}},
      {key(Key::Enter), "B", {"B.click"}},
      {pad(eng::PadButton::DpadRight), "C", {}},
      {pad(eng::PadButton::South), "C", {"C.click"}},
      {pad(eng::PadButton::DpadDown), "D", {}},
      {key(Key::Down), "F", {}},
      {key(Key::Right), "F", {}},  // a slider takes sideways moves as value steps
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i].press(*this);
    // Checked with an assertion because the next line dereferences the selection.
    ASSERT_NE(pass().Selected(), nullptr) << "step " << i;
    EXPECT_EQ(pass().Selected()->Owner().Name(), steps[i].selected) << "step " << i;
    // Taking the journal also empties it, so a click cannot leak into the following step.
    EXPECT_EQ(TakeJournal(), steps[i].journal) << "step " << i;
  }
  // The last step is the one sideways press made while F was selected, moving the value from 0 to
  // 1 and leaving the selection where it was.
  EXPECT_EQ(slider.value, 1);

  // The selected widget is framed in the selection colour, on top of it.
  const eng::DrawList& list = rt().Single<eng::DrawList>();
  int frameQuads = 0;
  for (const auto& cmd : list.Commands())
    if (cmd.kind == eng::DrawList::Command::Kind::Quad && list.Quad(cmd.index).color == pass().selectionColor) ++frameQuads;
  // The frame is made of four quads in the selection colour.
  EXPECT_EQ(frameQuads, 4);

  // This point is on no widget: A, the nearest one, covers x 240..440 and y 450..550.
  Click({100, 650});  // touching the screen puts the selection away
  EXPECT_EQ(pass().Selected(), nullptr);
}

TEST_F(UiInput, ADialogsConfirmButtonTakesTheSelectionEachTimeItShows) {
  MakeButton("Other", {340, 500});
  SceneObject& dialog = Box("Dialog", {640, 360}, {400, 300});
  // Placed from the dialog's bottom-left corner at {440, 210}, so it is centred at {640, 360} on
  // the screen.
  ui::Button& ok = MakeButton("Ok", {200, 150}, {200, 100}, &dialog);
  ok.selectOnShow = true;
  // Hidden before the first frame runs, so the button has not been shown yet and nothing may be
  // selected after the Step.
  dialog.SetActive(false);
  Step();
  EXPECT_EQ(pass().Selected(), nullptr);
  dialog.SetActive(true);
  Step();
  ASSERT_EQ(pass().Selected(), &ok);
  // Works at once, with no arrow key needed first to bring up the selection.
  Tap(Key::Enter);
  EXPECT_EQ(TakeJournal(), std::vector<std::string>{"Ok.click"});
  // Moved away and shown again, it takes the selection back.
  Tap(Key::Left);
  // Other lies outside the dialog, so the selection is free to leave it.
  EXPECT_EQ(pass().Selected()->Owner().Name(), "Other");
  // The hidden dialog gets a frame of its own, so that turning it on again counts as a new
  // showing.
  dialog.SetActive(false);
  Step();
  dialog.SetActive(true);
  Step();
  EXPECT_EQ(pass().Selected(), &ok);
}

TEST_F(UiInput, WidgetsOutOfKeyNavigationAreNeverSelectedButStillPressed) {
  // A driving HUD: its buttons leave the arrow keys to the car; a dialog over it takes them.
  MakeButton("Horn", {340, 500}).keyNavigation = false;
  MakeButton("Camera", {940, 500}).keyNavigation = false;
  // Enter comes last, when the arrows have had their chance to select something; with no selection
  // it must not press either button.
  for (Key k : {Key::Right, Key::Left, Key::Up, Key::Enter}) {
    Tap(k);
    EXPECT_EQ(pass().Selected(), nullptr);
  }
  EXPECT_TRUE(TakeJournal().empty());
  // keyNavigation concerns keys and pad alone, so the pointer still clicks Horn.
  Click({340, 500});
  EXPECT_EQ(TakeJournal(), std::vector<std::string>{"Horn.click"});

  MakeButton("Ok", {640, 250});
  Tap(Key::Right);
  // Ok is now the one widget open to key navigation, so the first key press selects it whatever
  // its direction.
  ASSERT_NE(pass().Selected(), nullptr);
  EXPECT_EQ(pass().Selected()->Owner().Name(), "Ok");
  Tap(Key::Down);  // the HUD buttons below are passed over
  EXPECT_EQ(pass().Selected()->Owner().Name(), "Ok");
}

}  // namespace
}  // namespace enginetest
