// The garage screen drawn by the GL back-end on a windowless context, against stored pictures: a
// free car, a locked car with its countdown, the colour locker's offer, and the parts screen (with
// a locked spoiler tried on), on desktops and on a wide phone screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "golden_picture.h"
#include "offscreen_game.h"
#include "core/PlayerInfo.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "engine/ui.h"
#include "garage/GarageController2.h"
#include "world/MouseOrbitImproved.h"

namespace {

struct Shot {
  const char* name;
  int width, height;
  std::function<void(eng::Runtime&, GarageController2&)> setup;
};

void PrintTo(const Shot& s, std::ostream* os) { *os << s.name; }

void Press(eng::Runtime& rt, const char* path) {
  eng::SceneObject* o = rt.FindByPath(path);
  ASSERT_NE(o, nullptr) << path;
  ASSERT_TRUE(o->Get<eng::ui::Button>()->Press()) << path;
}

class GarageScreenShots : public rendertest::OffscreenGameTest, public ::testing::WithParamInterface<Shot> {};

TEST_P(GarageScreenShots, MatchesItsPicture) {
  const Shot& shot = GetParam();
  ASSERT_NO_FATAL_FAILURE(BootOffscreen(shot.width, shot.height, true));
  eng::Runtime& rt = host_->World();
  rt.Single<eng::Input>().SetScreenSize({static_cast<float>(shot.width), static_cast<float>(shot.height)});
  // The first launch an hour and a quarter ago: the one-day car has 22 h 45 min to go.
  PlayerInfo::SetFirstLaunchDate(host_->Clock().UtcNowTicks() - eng::kTicksPerHour - 15 * eng::kTicksPerMinute);
  PlayerInfo::SetCurrentCar("comet");
  ASSERT_TRUE(rt.LoadScene("Garage"));
  ASSERT_TRUE(host_->SettleSceneChange());
  host_->Step(1);
  GarageController2* garage = rt.FindFirst<GarageController2>();
  ASSERT_NE(garage, nullptr);
  // The show camera holds still, so the picture does not depend on how long the load took.
  if (auto* orbit = rt.FindByPath("/GarageCamera")->Get<MouseOrbitImproved>()) orbit->SetEnabled(false);
  shot.setup(rt, *garage);
  host_->Step(3);

  eng::Texture actual;
  ASSERT_TRUE(eng::InstalledRenderer(rt)->ReadScreen(actual));
  ASSERT_EQ(actual.Width(), shot.width);
  // Shadows and fog shift a level here and there; a lost panel, swatch or lock moves a patch.
  rendertest::ExpectMatchesGolden(actual, std::string("garage/screen_") + shot.name, "garage-screen-shots",
                                  {.mean = 1.5, .offLevel = 24, .offPixels = shot.width * shot.height / 400});
}

INSTANTIATE_TEST_SUITE_P(
    Screens, GarageScreenShots,
    ::testing::Values(Shot{"free_car", 1280, 720, [](eng::Runtime&, GarageController2&) {}},
                      Shot{"locked_car", 960, 540, [](eng::Runtime&, GarageController2& g) { g.Next(); }},
                      Shot{"locker_offer", 1170, 540,
                           [](eng::Runtime& rt, GarageController2&) {
                             eng::SceneObject* locker = rt.FindByPath("/Canvas/Tuning/Body/Swatches/Swatch5/Locker");
                             ASSERT_NE(locker, nullptr);
                             ASSERT_TRUE(locker->Get<eng::ui::Button>()->Press());
                           }},
                      Shot{"parts", 1920, 1080, [](eng::Runtime& rt, GarageController2&) { Press(rt, "/Canvas/CarButtons/BtnParts"); }},
                      Shot{"parts_locked_spoiler", 2340, 1080,
                           [](eng::Runtime& rt, GarageController2&) {
                             Press(rt, "/Canvas/CarButtons/BtnParts");
                             Press(rt, "/Canvas/Parts/Box/Categories/Cells/Category3");
                             Press(rt, "/Canvas/Parts/Box/Choices/Cells/Part2");
                           }}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
