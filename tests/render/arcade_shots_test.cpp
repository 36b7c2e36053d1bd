// The arcade road drawn by the GL back-end on a windowless context, against stored pictures: a run
// under way (road, figures, gauges, score) and the game-over panel over the top view.
#include <gtest/gtest.h>

#include <string>

#include "arcade/ArcadeRoad.h"
#include "golden_picture.h"
#include "offscreen_game.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/texture.h"

namespace {

constexpr int kWidth = 640, kHeight = 360;

class ArcadeShots : public rendertest::OffscreenGameTest {
protected:
  void StartRun() {
    ASSERT_NO_FATAL_FAILURE(BootOffscreen(kWidth, kHeight, true));
    eng::Runtime& rt = host_->World();
    rt.Single<eng::Input>().SetScreenSize({kWidth, kHeight});
    ASSERT_TRUE(rt.LoadScene("Game"));
    ASSERT_TRUE(host_->SettleSceneChange());
    host_->Step(90);
  }
  void ExpectPicture(const std::string& name) {
    eng::Texture actual;
    ASSERT_TRUE(eng::InstalledRenderer(host_->World())->ReadScreen(actual));
    rendertest::ExpectMatchesGolden(actual, "arcade/" + name, "arcade-shots",
                                    {.mean = 1.5, .offLevel = 24, .offPixels = kWidth * kHeight / 400});
  }
};

TEST_F(ArcadeShots, ARunUnderWay) {
  ASSERT_NO_FATAL_FAILURE(StartRun());
  ExpectPicture("RunUnderWay");
}

TEST_F(ArcadeShots, TheGameOverPanel) {
  ASSERT_NO_FATAL_FAILURE(StartRun());
  host_->World().FindByPath("/Car")->Get<arcade::CarController>()->hp = 0;
  host_->Step(60);  // the panel part way in, over the top view
  ExpectPicture("GameOver");
}

}  // namespace
