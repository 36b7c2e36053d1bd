// Every screen of the real game, laid out on a desktop and on phone screens: controls a thumb can hit, text one can read.
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "FlowFixture.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace {

using eng::Rect;
using eng::Vec2;

/// What the player sees on one screen: the scene, console lines that bring up the view, the subtree
/// whose controls take presses there, and how many of them there are. Controls are the pressable
/// widgets (buttons, toggles) and the pads held by a finger (pedals, the steering wheel, the horn).
struct View {
  const char* name;
  const char* scene;
  std::vector<std::string> setup;
  const char* live;       // controls the player can press in this view
  size_t controls;        // how many of them are shown
  const char* covered;    // controls a modal dialog lies over (must not take presses); empty: none
};

struct Screen {
  const char* name;
  Vec2 size;  // pixels
};

// The thresholds are pixels on a 720-line screen; on taller screens they grow with the height, as a
// thumb and an eye need the same share of the phone.
constexpr float kMinTarget = 48;
constexpr float kMinText = 14;
constexpr float kSlack = 0.5f;  // rounding of scaled layouts

const View kViews[] = {
    {"Init", "Init", {}, "/Canvas", 0, ""},
    {"Menu", "Menu", {}, "/Canvas/MenuPanel", 8, ""},
    {"MenuSettings", "Menu", {"click /Canvas/MenuPanel/BtnSettings", "step 2"}, "/Canvas/SettingsPanel", 14, "/Canvas/MenuPanel"},
    {"MenuExitDialog", "Menu", {"click /Canvas/MenuPanel/BtnExit"}, "/Canvas/ExitPanel", 2, "/Canvas/MenuPanel"},
    // The first car, free: the next arrow, back, drive, paint, parts, nine body swatches (one under
    // its locker), four wheel swatches, the tint slider and the plate.
    {"Garage", "Garage", {}, "/Canvas", 20, ""},
    // The parts screen: back, the nine categories and the two front bumpers (the stock one installed).
    {"GarageParts", "Garage", {"step 1", "click /Canvas/CarButtons/BtnParts"}, "/Canvas/Parts", 12, ""},
    // A locked spoiler tried on: the three spoilers and the buy button under its price.
    {"GaragePartsLocked", "Garage",
     {"step 1", "click /Canvas/CarButtons/BtnParts", "click /Canvas/Parts/Box/Categories/Cells/Category3",
      "click /Canvas/Parts/Box/Choices/Cells/Part2"},
     "/Canvas/Parts", 14, ""},
    // A locked car: both arrows, no drive and no paint.
    {"GarageLockedCar", "Garage",
     {"clock set 638000000000000000", "static PlayerInfo SetFirstLaunchDate 638000000000000000", "step 1",
      "call /Main GarageController2 Next"},
     "/Canvas", 18, ""},
    {"GarageLockerOffer", "Garage", {"step 1", "click /Canvas/Tuning/Body/Swatches/Swatch5/Locker"}, "/Canvas/LockerOffer", 2,
     "/Canvas/Tuning"},
    {"SelectLevel", "SelectLevel", {}, "/Canvas/SelectPanel", 9, ""},
    {"Preloader", "Preloader", {}, "/Canvas", 0, ""},
    // A level opens on the control dialog, over the driving controls (seven toggles and DRIVE).
    {"Level1", "Level1", {}, "/Canvas/SelectControls", 8, "/Canvas/Controls"},
    {"Level2", "Level2", {}, "/Canvas/SelectControls", 8, "/Canvas/Controls"},
    {"Level3", "Level3", {}, "/Canvas/SelectControls", 8, "/Canvas/Controls"},
    // Driving, the car come to rest (so the reset button shows): the chosen steering (the arrow
    // buttons, where no accelerometer is), pedals, horn, refuel, pause, reset, camera and the four
    // lamp buttons, the map button and the mirror's switch.
    {"Level1Driving", "Level1", {"step 1", "click /Canvas/SelectControls/Box/BtnOk", "wait 2"}, "/Canvas", 15, ""},
    // The steering wheel in place of the two arrows.
    {"Level1WheelSteering", "Level1",
     {"step 1", "click /Canvas/SelectControls/Box/WheelToggle", "click /Canvas/SelectControls/Box/BtnOk", "wait 2"}, "/Canvas", 14,
     ""},
    // The manual gearbox adds the drive and reverse halves.
    {"Level1ManualGearbox", "Level1",
     {"step 1", "click /Canvas/SelectControls/Box/Manual", "click /Canvas/SelectControls/Box/BtnOk", "wait 2"}, "/Canvas", 17, ""},
    {"Level1Paused", "Level1", {"step 1", "click /Canvas/SelectControls/Box/BtnOk", "click /Canvas/BtnPause"}, "/Canvas/PauseMenu", 9,
     "/Canvas/Controls"},
    {"Level1PausedSettings", "Level1",
     {"step 1", "click /Canvas/SelectControls/Box/BtnOk", "click /Canvas/BtnPause", "click /Canvas/PauseMenu/Box/BtnSettings", "step 2"},
     "/Canvas/SettingsPanel", 14, "/Canvas/PauseMenu"},
    // A message across the top, closed by a tap on it.
    {"Level1Popup", "Level1",
     {"step 1", "click /Canvas/SelectControls/Box/BtnOk", "call /Main GuiController3 ShowPopup \"Siren on the roof: press SIREN\""},
     "/Canvas/Popup", 1, ""},
    // Paint mode: the category panel, one category's brushes (nine and the back button), the tools,
    // the bars above and below, and a locked brush's dialog over the brushes.
    {"PaintMode", "PaintMode", {}, "/PaintCanvas/Panel", 4, ""},
    {"PaintModeBrushes", "PaintMode", {"click /PaintCanvas/Panel/Categories/List/Category2"}, "/PaintCanvas/Panel", 10, ""},
    {"PaintModeTools", "PaintMode", {}, "/PaintCanvas/Tools", 18, ""},
    {"PaintModeBars", "PaintMode", {}, "/PaintCanvas/Bars", 13, ""},
    {"PaintModeLockedBrush", "PaintMode",
     {"click /PaintCanvas/Panel/Categories/List/Category0", "click /PaintCanvas/Panel/Brushes/Grid/Brush5"},
     "/PaintCanvas/LockedBrush", 1, "/PaintCanvas/Panel"},
};

const Screen kScreens[] = {
    {"Desktop720p", {1280, 720}},
    {"Desktop1080p", {1920, 1080}},
    {"Phone2340x1080", {2340, 1080}},
};

// Test names and failure messages show the view and screen rather than their bytes.
void PrintTo(const View& v, std::ostream* os) { *os << v.name; }
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

bool Overlap(const Rect& a, const Rect& b) {
  return std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x) > kSlack &&
         std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y) > kSlack;
}

Vec2 Centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

std::string Describe(const Rect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " + std::to_string(r.height) + ")";
}

class ScreenLayout : public flowtest::GameFixture, public ::testing::WithParamInterface<std::tuple<View, Screen>> {
protected:
  eng::Runtime& World() { return host.World(); }
  eng::Input& Input() { return World().Single<eng::Input>(); }
  eng::ui::UiPass& Pass() { return eng::ui::PassOf(World()); }
  float PerLine() const { return std::get<1>(GetParam()).size.y / 720.0f; }

  /// Opens the view on the screen and runs the frames its widgets need to start and be laid out.
  void Open() {
    const auto& [view, screen] = GetParam();
    Input().SetScreenSize(screen.size);
    Run(std::string("scene load ") + view.scene);
    for (const std::string& line : view.setup) Run(line);
    Run("step 2");
  }

  /// The objects under `path` that carry a control and that the last UI pass laid out, with their
  /// rectangles, in tree order.
  std::vector<std::pair<eng::SceneObject*, Rect>> ShownControls(const char* path) {
    std::vector<std::pair<eng::SceneObject*, Rect>> out;
    const eng::SceneObject* under = World().FindByPath(path);
    EXPECT_NE(under, nullptr) << "no object at " << path;
    if (!under) return out;
    under->Visit([&](const eng::SceneObject& o) {
      if (!o.Get<eng::ui::Selectable>() && !o.Get<eng::ui::PointerEvents>()) return;
      if (auto r = Pass().RectOf(o)) out.emplace_back(const_cast<eng::SceneObject*>(&o), *r);
    });
    // A control under a cover of its own size (a lock over a colour swatch) is the cover to the
    // finger: the cover is the one counted, checked and pressed.
    std::erase_if(out, [&](const std::pair<eng::SceneObject*, Rect>& c) {
      return std::any_of(out.begin(), out.end(), [&](const std::pair<eng::SceneObject*, Rect>& d) {
        return d.first != c.first && d.first->IsChildOf(*c.first) && d.second.x <= c.second.x && d.second.y <= c.second.y &&
               d.second.x + d.second.width >= c.second.x + c.second.width &&
               d.second.y + d.second.height >= c.second.y + c.second.height;
      });
    });
    return out;
  }

  /// A finger goes down at `at` for a frame and slides off the screen before lifting, so nothing is
  /// clicked; true when the control on `o` was held by it. A widget says so while held; a pad hears
  /// the lift, which goes to whatever the press landed on. The frames run here rather than through
  /// the host, whose step begins each input frame itself and would drop a lift fed before it.
  bool HoldsPress(Vec2 at, eng::SceneObject& o) {
    auto lifted = std::make_shared<bool>(false);
    eng::ui::Selectable* widget = o.Get<eng::ui::Selectable>();
    eng::Subscription lift;
    if (!widget) lift = o.Get<eng::ui::PointerEvents>()->onPointerUp.Connect([lifted](eng::ui::PointerEventData&) { *lifted = true; });
    Touch(at, eng::TouchPhase::Began);
    const bool held = widget && widget->IsPressed();
    Touch({-500, -500}, eng::TouchPhase::Ended);
    Input().BeginFrame();
    World().Frame(1.0 / 60);
    return widget ? held : *lifted;
  }
  void Touch(Vec2 at, eng::TouchPhase phase) {
    Input().BeginFrame();
    Input().SetTouch({.fingerId = 3, .position = at, .deltaPosition = {}, .phase = phase});
    World().Frame(1.0 / 60);
  }
};

TEST_P(ScreenLayout, ControlsAreOnScreenLargeApartAndReachable) {
  const auto& [view, screen] = GetParam();
  Open();
  const auto controls = ShownControls(view.live);
  EXPECT_EQ(controls.size(), view.controls);
  for (size_t i = 0; i < controls.size(); ++i) {
    const auto& [control, r] = controls[i];
    const std::string path = control->Path();
    SCOPED_TRACE(path + " at " + Describe(r));
    EXPECT_GE(r.x, -kSlack);
    EXPECT_GE(r.y, -kSlack);
    EXPECT_LE(r.x + r.width, screen.size.x + kSlack);
    EXPECT_LE(r.y + r.height, screen.size.y + kSlack);
    EXPECT_GE(r.height, kMinTarget * PerLine() - kSlack);
    EXPECT_GE(r.width, kMinTarget * PerLine() - kSlack);
    for (size_t j = i + 1; j < controls.size(); ++j)
      EXPECT_FALSE(Overlap(r, controls[j].second)) << "overlaps " << controls[j].first->Path() << " at "
                                                    << Describe(controls[j].second);
  }
  // A finger on the middle of a control reaches it: no panel, label or picture drawn over it takes
  // the touch first.
  for (const auto& [control, r] : controls) EXPECT_TRUE(HoldsPress(Centre(r), *control)) << control->Path();
  if (*view.covered) {
    const auto beneath = ShownControls(view.covered);
    EXPECT_FALSE(beneath.empty());
    for (const auto& [control, r] : beneath) EXPECT_FALSE(HoldsPress(Centre(r), *control)) << control->Path();
  }
  EXPECT_EQ(World().ActiveScene().Name(), view.scene);  // no press went through to a button
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

TEST_P(ScreenLayout, TextIsLargeEnoughAndFitsItsBox) {
  Open();
  // The canvas the view's controls sit on (paint mode has its own).
  const eng::SceneObject* live = World().FindByPath(std::get<0>(GetParam()).live);
  ASSERT_NE(live, nullptr);
  const eng::SceneObject* canvasRoot = &const_cast<eng::SceneObject*>(live)->Root();
  const eng::ui::Canvas* canvas = canvasRoot->Get<eng::ui::Canvas>();
  ASSERT_NE(canvas, nullptr) << canvasRoot->Path() << " has no Canvas component";
  const float scale = canvas->ScaleFor(std::get<1>(GetParam()).size);
  // The GL back-end's own advances for Latin text, so "fits" means fits as drawn.
  const eng::TextMeasure& measure = eng::EstimatedTextMeasure();
  size_t shown = 0;
  // Hidden texts too (the dialog, the lock overlays): they are read when they appear.
  for (const eng::ui::Text* t : canvasRoot->FindAllInChildren<eng::ui::Text>(true)) {
    const std::string path = t->Owner().Path();
    SCOPED_TRACE(path + " \"" + t->text + "\"");
    const float px = static_cast<float>(t->fontSize) * scale;
    EXPECT_GE(px, kMinText * PerLine() - kSlack);
    const auto r = Pass().RectOf(t->Owner());
    if (!r || t->text.empty()) continue;
    ++shown;
    const Vec2 need = measure.Measure(t->text, px, t->wrap ? r->width : 0, t->bold);
    EXPECT_LE(need.x, r->width + kSlack) << "in " << Describe(*r);
    EXPECT_LE(need.y, r->height + kSlack) << "in " << Describe(*r);
  }
  EXPECT_GT(shown, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scenes, ScreenLayout, ::testing::Combine(::testing::ValuesIn(kViews), ::testing::ValuesIn(kScreens)),
                         [](const ::testing::TestParamInfo<std::tuple<View, Screen>>& p) {
                           return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
                         });

}  // namespace
