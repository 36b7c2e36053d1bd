// The settings screen's tabs drawn by the GL back-end at the desktop's common sizes and a wide
// phone's: every widget inside the screen and its box, every label fitting its place, and the
// 1280 × 720 pictures against stored ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "golden_picture.h"
#include "offscreen_game.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "engine/ui.h"
#include "flow/DialogStack.h"
#include "flow/SettingsScreen.h"
#include "settings/PlayerSettings.h"
#include "game_host.h"

namespace {

// Opens the settings screen in a booted game at several screen sizes, goes through its tabs and
// pages, and checks each drawn layout. LayoutFaults walks the live widgets and returns its
// findings as text, so an empty string passes and anything else prints in the failure. Stored
// pictures are compared only at a width of 1280. Both tests must load the scene and step frames
// first, because the rectangles are read from the running world.
struct Size {
  int width, height;
};

// The size reaches LayoutFaults as an argument, not through GetParam(), because the TEST_F case
// below has no parameter to read.
class SettingsShots : public rendertest::OffscreenGameTest, public ::testing::WithParamInterface<Size> {
protected:
  /// What is wrong with the screen's layout as drawn now: a rectangle off the screen or outside
  /// the box, or a label wider than its place. Empty when nothing is.
  std::string LayoutFaults(const Size& size) {
    eng::Runtime& rt = host_->World();
    const eng::SceneObject* box = rt.FindByPath("/Canvas/SettingsPanel/Box");
    if (!box) return "no box";
    const eng::Rect outer = box->Get<eng::ui::RectBox>()->ScreenRect();
    std::string faults;
    // One pixel of slack absorbs rounding: against a left edge at 0, an x of -0.5 passes and -1.5
    // is a fault.
    auto inside = [](const eng::Rect& r, const eng::Rect& in) {
      constexpr float slack = 1;
      return r.x >= in.x - slack && r.y >= in.y - slack && r.x + r.width <= in.x + in.width + slack &&
             r.y + r.height <= in.y + in.height + slack;
    };
    const eng::Rect screen{0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
    if (!inside(outer, screen)) faults += "the box leaves the screen; ";
    const eng::TextMeasure& measure = eng::ui::GetTextMeasure(rt);
    const SettingsScreen* settings = rt.FindByPath("/Canvas/SettingsPanel")->Get<SettingsScreen>();
    // With a box 480 pixels high and Fit() at 0.5, 480 / 320 gives 1.5, so a font of size 20 is
    // measured at 30 pixels.
    const float scale = outer.height / (640.0f * settings->Fit());  // canvas units to pixels
    for (eng::ui::RectBox* r : box->FindAllInChildren<eng::ui::RectBox>()) {
      // Hidden widgets and those awaiting destruction are not part of the drawn screen; counting
      // them would report faults nobody can see.
      if (r->Owner().PendingDestroy() || !r->Owner().ActiveInHierarchy()) continue;
      if (!inside(r->ScreenRect(), outer)) faults += r->Owner().Path() + " leaves the box; ";
      if (const eng::ui::Text* t = r->Owner().Get<eng::ui::Text>(); t && !t->text.empty()) {
        const float wide = measure.Measure(t->text, static_cast<float>(t->fontSize) * scale, 0, t->bold).x;
        if (wide > r->ScreenRect().width + 1) faults += r->Owner().Path() + " (\"" + t->text + "\") is wider than its place; ";
      }
    }
    return faults;
  }
};

TEST_P(SettingsShots, EveryTabFitsTheScreen) {
  const Size size = GetParam();
  ASSERT_NO_FATAL_FAILURE(BootOffscreen(size.width, size.height, true));
  eng::Runtime& rt = host_->World();
  rt.Single<eng::Input>().SetScreenSize({static_cast<float>(size.width), static_cast<float>(size.height)});
  ASSERT_TRUE(rt.LoadScene("Menu"));
  ASSERT_TRUE(host_->SettleSceneChange());
  host_->Step(2);
  eng::SceneObject* open = rt.FindByPath("/Canvas/MenuPanel/BtnSettings");
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(open->Get<eng::ui::Button>()->Press());
  host_->Step(2);
  SettingsScreen* screen = rt.FindByPath("/Canvas/SettingsPanel")->Get<SettingsScreen>();
  ASSERT_NE(screen, nullptr);

  const std::string sizeName = std::to_string(size.width) + "x" + std::to_string(size.height);
  const std::filesystem::path out = std::filesystem::path(ZEV_TEST_BINARY_DIR) / "settings-shots";
  std::filesystem::create_directories(out);
  // The page is how many times NextPage() is called after ShowTab(), so "bindings" is tab 0 moved
  // on once.
  const struct {
    const char* name;
    int tab, page;
  } views[] = {{"controls", 0, 0}, {"bindings", 0, 1}, {"display", 1, 0}, {"graphics", 2, 0}, {"audio", 3, 0}};
  for (const auto& v : views) {
    screen->ShowTab(v.tab);
    for (int p = 0; p < v.page; ++p) screen->NextPage();
    host_->Step(2);
    EXPECT_EQ(LayoutFaults(size), "") << v.name << " at " << sizeName;
    eng::Texture actual;
    ASSERT_TRUE(eng::InstalledRenderer(rt)->ReadScreen(actual));
    // Saved before the comparison and at every size, so the sizes without a stored picture can
    // still be looked at; the size in the name keeps the runs from overwriting each other.
    actual.SavePng((out / (std::string(v.name) + "_" + sizeName + ".png")).string());
    // At 1280 × 720 the offPixels limit is 921600 / 400 = 2304.
    if (size.width == 1280)
      rendertest::ExpectMatchesGolden(actual, std::string("settings/") + v.name, "settings-shots",
                                      {.mean = 1.5, .offLevel = 24, .offPixels = size.width * size.height / 400});
  }
}

// The scale is raised while the menu is showing, so the panel is opened with 1.5 already in force
// and has to fit the box within 1280 × 720 regardless.
TEST_F(SettingsShots, ALargeInterfaceStillFitsTheScreen) {
  ASSERT_NO_FATAL_FAILURE(BootOffscreen(1280, 720, true));
  eng::Runtime& rt = host_->World();
  rt.Single<eng::Input>().SetScreenSize({1280, 720});
  ASSERT_TRUE(rt.LoadScene("Menu"));
  ASSERT_TRUE(host_->SettleSceneChange());
  ASSERT_TRUE(PlayerSettings::Set("UiScale", 1.5f));
  host_->Step(2);
  ASSERT_TRUE(rt.FindByPath("/Canvas/MenuPanel/BtnSettings")->Get<eng::ui::Button>()->Press());
  host_->Step(4);
  EXPECT_EQ(LayoutFaults({1280, 720}), "");
  // And the back key still closes it after it was built again to fit.
  rt.FindByPath("/Canvas/SettingsPanel")->Get<StackedDialog>()->Back();
  host_->Step(2);
  EXPECT_FALSE(rt.FindByPath("/Canvas/SettingsPanel")->ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(Sizes, SettingsShots, ::testing::Values(Size{1280, 720}, Size{1920, 1080}, Size{2340, 1080}),
                         [](const ::testing::TestParamInfo<Size>& p) {
                           return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

}  // namespace
