// A race of level 1 in progress, drawn by the GL back-end on a windowless context, against a stored
// picture: the race panel (name, lap, time, gate), the live gate ahead and the arrow over it.
#include <gtest/gtest.h>

#include <string>

#include "golden_picture.h"
#include "offscreen_game.h"
#include "core/PlayerInfo.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "engine/ui.h"
#include "flow/SceneFlow.h"

namespace {

constexpr int kWidth = 640, kHeight = 360;

class RaceShots : public rendertest::OffscreenGameTest {};

TEST_F(RaceShots, ARaceInProgressShowsItsPanelAndTheNextGate) {
  ASSERT_NO_FATAL_FAILURE(BootOffscreen(kWidth, kHeight, true));
  PlayerInfo::SetCurrentCar("comet");
  eng::Runtime& rt = host_->World();
  rt.Single<eng::Input>().SetScreenSize({kWidth, kHeight});
  SceneTransaction::Instance().Put(SceneTransaction::GAME_TYPE_TAG, GameType::RACE);
  ASSERT_TRUE(rt.LoadScene("Level1"));
  ASSERT_TRUE(host_->SettleSceneChange());
  host_->Step(2);
  eng::SceneObject* ok = rt.FindByPath("/Canvas/SelectControls/Box/BtnOk");
  ASSERT_NE(ok, nullptr);
  ok->Get<eng::ui::Button>()->Press();
  // Off the start line on the throttle for three seconds: the first gate stands ahead.
  rt.Single<eng::Input>().SetKey(eng::Key::W, true);
  host_->Step(180);
  rt.Single<eng::Input>().SetKey(eng::Key::W, false);
  host_->Step(10);
  eng::Texture actual;
  ASSERT_TRUE(eng::InstalledRenderer(rt)->ReadScreen(actual));
  // The clock's digits move with the frame rate of the driver; the panel, gate and arrow do not.
  rendertest::ExpectMatchesGolden(actual, "hud/Level1RaceInProgress", "race-shots",
                                  {.mean = 1.5, .offLevel = 24, .offPixels = kWidth * kHeight / 400});
}

}  // namespace
