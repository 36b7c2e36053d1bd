// Level 1 at noon, at dusk and at night, with the sun set where each time of day puts it: by night
// the street lamps, the cars' headlights and the lit windows light the road and the walls.
#include <gtest/gtest.h>

#include <string>

#include "golden_picture.h"
#include "offscreen_game.h"
#include "core/PlayerInfo.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "game_host.h"
#include "world/DayTimeCycle.h"

namespace {

constexpr int kWidth = 400, kHeight = 225;
constexpr int kFrames = 24;  // as the level's own picture: the car settles and the camera closes in

struct TimeOfDay {
  const char* name;
  float pitch;      // the sun's angle below the horizon's line, degrees (90: straight down)
  float dayFactor;  // what the cycle makes of it
};

void PrintTo(const TimeOfDay& t, std::ostream* os) { *os << t.name; }

class DayNightShots : public rendertest::OffscreenGameTest, public ::testing::WithParamInterface<TimeOfDay> {};

TEST_P(DayNightShots, Level1MatchesItsPicture) {
  const TimeOfDay& t = GetParam();
  ASSERT_NO_FATAL_FAILURE(BootOffscreen(kWidth, kHeight, false));
  PlayerInfo::SetCurrentCar("comet");
  eng::Runtime& rt = host_->World();
  ASSERT_TRUE(rt.LoadScene("Level1"));
  ASSERT_TRUE(host_->SettleSceneChange());
  eng::SceneObject* sun = rt.FindByPath("/LevelWorld/Sun");
  ASSERT_NE(sun, nullptr);
  ASSERT_NE(sun->Get<DayTimeCycle>(), nullptr);
  // The time of day is the sun's placement; the cycle starts from it.
  sun->SetLocalRotation(eng::Quat::FromEuler({t.pitch, 50, 0}));
  eng::SceneObject* canvas = rt.FindByPath("/Canvas");
  ASSERT_NE(canvas, nullptr);
  host_->Step(1);
  canvas->SetActive(false);
  host_->Step(kFrames - 1);
  EXPECT_NEAR(sun->Get<DayTimeCycle>()->CurrentDayFactor(), t.dayFactor, 0.02f);

  eng::Texture actual;
  ASSERT_TRUE(eng::InstalledRenderer(rt)->ReadScreen(actual));
  rendertest::ExpectMatchesGolden(actual, std::string("daynight/") + t.name, "day-night-shots",
                                  {.mean = 1.5, .offLevel = 24, .offPixels = kWidth * kHeight / 200});
}

INSTANTIATE_TEST_SUITE_P(Level1, DayNightShots,
                         ::testing::Values(TimeOfDay{"noon", 90, 1}, TimeOfDay{"dusk", 5, 0.24f},
                                           TimeOfDay{"night", -60, 0}),
                         [](const ::testing::TestParamInfo<TimeOfDay>& p) { return std::string(p.param.name); });

}  // namespace
