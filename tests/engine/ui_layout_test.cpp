// UI layout and drawing: anchored boxes resolve to screen rectangles through the canvas scaler,
// and the draw list follows canvas sort order, then the hierarchy depth first.
#include <limits>
#include <string>
#include <vector>

#include "engine/display_options.h"
#include "engine/input.h"
#include "engine/reflect_codec.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;
using eng::Rect;
using eng::SceneObject;
using eng::Vec2;
namespace ui = eng::ui;

// Each side is compared on its own, so a failure names the one that is off. The hundredth of a
// pixel is there because blended scales have no short decimal form: the table gives them rounded
// to three places, as in 948.442.
void ExpectRect(const Rect& got, const Rect& want) {
  constexpr float kTol = 0.01f;
  EXPECT_NEAR(got.x, want.x, kTol);
  EXPECT_NEAR(got.y, want.y, kTol);
  EXPECT_NEAR(got.width, want.width, kTol);
  EXPECT_NEAR(got.height, want.height, kTol);
}

class UiLayout : public EngineTest {
public:
  // The interface is installed into the runtime before a test body runs, so the canvases and boxes
  // a test creates find it in place.
  UiLayout() { eng::InstallUi(rt()); }
  void SetScreen(Vec2 size) { rt().Single<eng::Input>().SetScreenSize(size); }
  // The runtime owns this one list and a frame replaces its contents, so read it after the Frames
  // call whose drawing you want to check.
  const eng::DrawList& List() { return rt().Single<eng::DrawList>(); }
};

// Sizes and positions are in canvas units, the expected rectangle in screen pixels with y counted
// upwards from the bottom. TopLeftCorner720 shows it: the box's top left corner hangs 20 below
// 720, at 700, and its height of 100 puts the rectangle's y at 600.
struct BoxCase {
  std::string name;
  Vec2 screen;
  // 0 scales by the width alone and 1 by the height alone. At 2400×1080 these give 1.875 and 1.5,
  // and 0.5 gives the square root of their product, about 1.677, so 300 units become 503.115
  // pixels. A plain average of 1.6875 would give 506.25 and fail.
  float match;
  // sizeDelta is added to the span between the anchors. With anchors 0 to 1 across 1280 units, -40
  // leaves 1240; where both anchors are the same point the span is nothing and sizeDelta is the
  // whole size.
  Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
  Rect expected;
};

class BoxOnCanvas : public UiLayout, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxOnCanvas, ResolvesToScreenPixels) {
  const BoxCase& c = GetParam();
  SetScreen(c.screen);
  SceneObject& canvas = rt().CreateObject("Canvas");
  canvas.Add<ui::Canvas>().matchWidthOrHeight = c.match;
  ui::RectBox& box = rt().CreateObject("Box", &canvas).Add<ui::RectBox>();
  box.anchorMin = c.anchorMin;
  box.anchorMax = c.anchorMax;
  box.pivot = c.pivot;
  box.sizeDelta = c.sizeDelta;
  box.anchoredPosition = c.anchoredPosition;
  Frames(1);
  ExpectRect(box.ScreenRect(), c.expected);
}

TEST_F(UiLayout, TheInterfaceSizeScalesScreenCanvasesButNotFixedOnes) {
  SetScreen({1920, 1080});
  SceneObject& canvas = rt().CreateObject("Canvas");
  canvas.Add<ui::Canvas>().matchWidthOrHeight = 1;
  ui::RectBox& box = rt().CreateObject("Box", &canvas).Add<ui::RectBox>();
  // The box keeps its default width of 100 units, and matching the height gives 1080 / 720 = 1.5.
  // So 0.75 makes 100 × 1.5 × 0.75 = 112.5 pixels and 1.5 makes 225, while a size that is not a
  // number must count as 1 and give 150.
  const float sizes[][2] = {{0.75f, 112.5f}, {1.5f, 225}, {std::numeric_limits<float>::quiet_NaN(), 150}};
  for (const auto& [size, width] : sizes) {
    rt().Single<eng::DisplayOptions>().uiScale = size;
    Frames(1);
    EXPECT_NEAR(box.ScreenRect().width, width, 0.05f) << size;
  }
  // A canvas at a fixed factor (a picture made without its HUD) keeps it.
  rt().Single<eng::DisplayOptions>().uiScale = 1.5f;
  // Both the screen's factor of 1.5 and the interface size of 1.5 drop out here, which brings the
  // width from 225 back to the plain 100.
  canvas.Get<ui::Canvas>()->scaleWithScreen = false;
  Frames(1);
  EXPECT_NEAR(box.ScreenRect().width, 100, 0.05f);
}

// Canvas units are pixels of 1280×720; 1920×1080 scales by 1.5 whatever the match, and a wider
// phone screen scales by the width, the height or a blend of the two.
INSTANTIATE_TEST_SUITE_P(
    Anchors, BoxOnCanvas,
    ::testing::Values(
        BoxCase{"StretchWithMargins720", {1280, 720}, 0.5f, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -20}, {0, 0}, {20, 10, 1240, 700}},
        BoxCase{"StretchWithMargins1080", {1920, 1080}, 0.5f, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -20}, {0, 0}, {30, 15, 1860, 1050}},
        BoxCase{"TopLeftCorner720", {1280, 720}, 0.5f, {0, 1}, {0, 1}, {0, 1}, {200, 100}, {20, -20}, {20, 600, 200, 100}},
        BoxCase{"TopLeftCorner1080", {1920, 1080}, 0.5f, {0, 1}, {0, 1}, {0, 1}, {200, 100}, {20, -20}, {30, 900, 300, 150}},
        BoxCase{"BottomRightCorner720", {1280, 720}, 0.5f, {1, 0}, {1, 0}, {1, 0}, {100, 50}, {-10, 10}, {1170, 10, 100, 50}},
        BoxCase{"BottomRightCorner1080", {1920, 1080}, 0.5f, {1, 0}, {1, 0}, {1, 0}, {100, 50}, {-10, 10}, {1755, 15, 150, 75}},
        BoxCase{"Centre720", {1280, 720}, 0.5f, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 80}, {0, 50}, {490, 370, 300, 80}},
        BoxCase{"Centre1080", {1920, 1080}, 0.5f, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 80}, {0, 50}, {735, 555, 450, 120}},
        BoxCase{"TopStrip1080", {1920, 1080}, 0.5f, {0, 1}, {1, 1}, {0.5f, 1}, {0, 60}, {0, 0}, {0, 990, 1920, 90}},
        BoxCase{"WideScreenBlended", {2400, 1080}, 0.5f, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 80}, {0, 50},
                {948.442f, 556.771f, 503.115f, 134.164f}},
        BoxCase{"WideScreenByWidth", {2400, 1080}, 0, {0, 1}, {0, 1}, {0, 1}, {200, 100}, {20, -20}, {37.5f, 855, 375, 187.5f}},
        BoxCase{"WideScreenByHeight", {2400, 1080}, 1, {0, 1}, {0, 1}, {0, 1}, {200, 100}, {20, -20}, {30, 900, 300, 150}}),
    CaseName());

// Frame and Loose have no components, to show what an object without a box gets. Label carries a
// drawable component but has no canvas above it, and Inset stretches over whatever rectangle Frame
// passes on.
constexpr const char* kPanelScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "components": [{"type": "RectBox", "fields": {"sizeDelta": [400, 300]}}], "children": [
      {"name": "Frame", "children": [
        {"name": "Inset", "components": [{"type": "RectBox", "fields": {
          "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -20]}}]}]}]},
    {"name": "Loose"}]},
  {"name": "World", "children": [{"name": "Label", "components": [{"type": "Text"}]}]}
]})";

TEST_F(UiLayout, ObjectsWithoutABoxFillTheirParentAndOnlyCanvasesAreLaidOut) {
  content.Write("scenes/Panel.json", kPanelScene);
  rt().SetSceneList({"Panel"});
  rt().LoadScene("Panel");
  Frames(2);
  ASSERT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  ui::UiPass& pass = ui::PassOf(rt());
  // The result is an optional, empty for an object that was not laid out. The path itself must
  // exist, because the found object is dereferenced unchecked.
  auto rectOf = [&](const std::string& path) { return pass.RectOf(*rt().FindByPath(path)); };
  ExpectRect(*rectOf("/Canvas"), {0, 0, 1280, 720});
  // Panel sits centred by default: (1280 - 400) / 2 = 440 and (720 - 300) / 2 = 210.
  ExpectRect(*rectOf("/Canvas/Panel"), {440, 210, 400, 300});
  ExpectRect(*rectOf("/Canvas/Panel/Frame"), {440, 210, 400, 300});
  // The stretched box loses 20 in each direction, half on either side: 440 + 10 = 450 across and
  // 400 - 20 = 380 wide. That only works out if Frame handed down Panel's rectangle and not the
  // canvas's.
  ExpectRect(*rectOf("/Canvas/Panel/Frame/Inset"), {450, 220, 380, 280});
  ExpectRect(*rectOf("/Canvas/Loose"), {0, 0, 1280, 720});
  EXPECT_FALSE(rectOf("/World/Label").has_value());

  // Frame itself stays switched on. Its rectangle from the earlier frames must still go, because
  // an inactive parent takes everything below it out of the layout.
  rt().FindByPath("/Canvas/Panel")->SetActive(false);
  Frames(1);
  EXPECT_FALSE(rectOf("/Canvas/Panel/Frame").has_value());
}

/// The quads' red channels, in list order: each test graphic is told apart by its red.
std::vector<float> QuadReds(const eng::DrawList& list) {
  std::vector<float> out;
  // A command holds a kind and an index into the entries of that kind, so the index of a text must
  // not be used to look up a quad.
  for (const auto& cmd : list.Commands())
    if (cmd.kind == eng::DrawList::Command::Kind::Quad) out.push_back(list.Quad(cmd.index).color.r);
  return out;
}

TEST_F(UiLayout, DrawsCanvasesBySortOrderThenTheHierarchyDepthFirst) {
  auto image = [&](const std::string& name, SceneObject* parent, float red) -> SceneObject& {
    SceneObject& o = rt().CreateObject(name, parent);
    o.Add<ui::Image>().color = {red, 0, 0, 1};
    return o;
  };
  // Front is created first but has the higher sort order, so drawing in order of creation would
  // put its reds before the backdrop's and fail.
  SceneObject& front = rt().CreateObject("Front");
  front.Add<ui::Canvas>().sortOrder = 5;
  SceneObject& row = image("Row", &front, 0.2f);
  image("RowIcon", &row, 0.3f);
  SceneObject& label = rt().CreateObject("RowLabel", &row);
  label.Add<ui::Text>().text = "Comet";
  image("Footer", &front, 0.4f);
  SceneObject& back = rt().CreateObject("Back");
  back.Add<ui::Canvas>().sortOrder = -1;
  image("Backdrop", &back, 0.1f);
  SceneObject& hidden = image("Hidden", &back, 0.9f);
  hidden.SetActive(false);

  Frames(1);
  // Exact comparison of floats works here because the reds come back as they were set. Hidden's
  // 0.9 must be missing.
  EXPECT_EQ(QuadReds(List()), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  // Four quads and one text.
  ASSERT_EQ(List().Commands().size(), 5u);
  EXPECT_EQ(List().Commands()[3].kind, eng::DrawList::Command::Kind::Text);  // after the row's icon

  Frames(1);  // the list holds one frame, not every frame so far
  EXPECT_EQ(List().Commands().size(), 5u);
}

// A group acts on the graphic of its own object as well as on those below. The image gets 0.8 ×
// 0.5 = 0.4, and the text, opaque by default, passes both groups: 0.5 × 0.5 = 0.25.
TEST_F(UiLayout, CanvasGroupAlphaMultipliesDownTheTree) {
  SceneObject& canvas = rt().CreateObject("Canvas");
  canvas.Add<ui::Canvas>();
  SceneObject& panel = rt().CreateObject("Panel", &canvas);
  panel.Add<ui::CanvasGroup>().alpha = 0.5f;
  panel.Add<ui::Image>().color = {1, 1, 1, 0.8f};
  SceneObject& inner = rt().CreateObject("Inner", &panel);
  inner.Add<ui::CanvasGroup>().alpha = 0.5f;
  inner.Add<ui::Text>().text = "PAUSED";

  Frames(1);
  const eng::DrawList& list = List();
  ASSERT_EQ(list.Commands().size(), 2u);
  EXPECT_FLOAT_EQ(list.Quad(0).color.a, 0.4f);
  EXPECT_FLOAT_EQ(list.Text(0).color.a, 0.25f);
}

TEST_F(UiLayout, ATurnedObjectTurnsWhatIsOnItAboutItsPivot) {
  // A steering wheel turned a quarter anticlockwise: its spoke, above the centre, goes to the left
  // and lies on its side; a label on the spoke moves with it but stays upright.
  SetScreen({1280, 720});
  SceneObject& canvas = rt().CreateObject("Canvas");
  canvas.Add<ui::Canvas>();
  SceneObject& wheel = rt().CreateObject("Wheel", &canvas);
  auto& box = wheel.Add<ui::RectBox>();
  // Both anchors on one point make sizeDelta the full size, a square of 200 around the screen's
  // centre at 640, 360.
  box.anchorMin = box.anchorMax = {0.5f, 0.5f};
  box.sizeDelta = {200, 200};
  wheel.Add<ui::Image>();
  // Angles are in degrees, and a positive turn about z is anticlockwise on the screen.
  wheel.SetLocalEuler({0, 0, 90});
  SceneObject& spoke = rt().CreateObject("Spoke", &wheel);
  auto& sbox = spoke.Add<ui::RectBox>();
  sbox.anchorMin = sbox.anchorMax = {0.5f, 0.5f};
  sbox.sizeDelta = {20, 80};
  sbox.anchoredPosition = {0, 50};
  spoke.Add<ui::Image>();
  // Having no box, the tag fills the spoke, so its centre is the spoke's centre.
  SceneObject& tag = rt().CreateObject("Tag", &spoke);
  tag.Add<ui::Text>().text = "12";

  Frames(1);
  const eng::DrawList& list = List();
  ASSERT_EQ(list.Commands().size(), 3u);
  const eng::DrawQuad& w = list.Quad(0);
  EXPECT_NEAR(w.rotation, 90, 1e-3f);
  ExpectRect(w.rect, {540, 260, 200, 200});  // turned about its own centre: in place
  const eng::DrawQuad& s = list.Quad(1);
  EXPECT_NEAR(s.rotation, 90, 1e-3f);
  // The rectangle is kept unturned, with the turn stored beside it. The spoke's centre moves from
  // 50 above the wheel's centre to 50 left of it, at 590, 360; taking off half of 20 and half of
  // 80 gives the corner 580, 320.
  ExpectRect(s.rect, {640 - 50 - 10, 360 - 40, 20, 80});
  const eng::DrawText& t = list.Text(0);
  EXPECT_NEAR(t.rect.x + t.rect.width / 2, 590, 0.01f);
  EXPECT_NEAR(t.rect.y + t.rect.height / 2, 360, 0.01f);
}

TEST_F(UiLayout, ATextThatDoesNotWrapGrowsAlongItsAlignment) {
  SceneObject& canvas = rt().CreateObject("Canvas");
  canvas.Add<ui::Canvas>();
  SceneObject& o = rt().CreateObject("Price", &canvas);
  auto& box = o.Add<ui::RectBox>();
  box.sizeDelta = {100, 40};  // centred: x 590..690
  auto& text = o.Add<ui::Text>();
  text.text = std::string(20, 'W');  // 20 × 0.55 × 20 = 220 pixels by the estimate
  text.fontSize = 20;
  text.wrap = false;

  // The extra width goes where the alignment lets it. Kept left, the text starts at the box's 590;
  // centred, it starts at 590 - (222 - 100) / 2 = 529; kept right, it must end at 690 and so
  // starts at 690 - 222 = 468.
  struct Row {
    int alignment;
    float x;
  };
  // 222 wide with a pixel of slack each side, kept left, centred or right.
  for (const Row& row : {Row{3, 590}, Row{4, 529}, Row{5, 468}}) {
    // The same text is realigned on each round, so the list only shows the change after another
    // frame.
    text.alignment = row.alignment;
    Frames(1);
    ASSERT_EQ(List().Commands().size(), 1u);
    EXPECT_NEAR(List().Text(0).rect.x, row.x, 0.01f) << row.alignment;
    EXPECT_NEAR(List().Text(0).rect.width, 222, 0.01f);
  }
}

}  // namespace
}  // namespace enginetest
