// The player's path through the real scenes, pressed button by button through the console.
#include <cmath>
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "core/PlayerInfo.h"
#include "flow/GameController3.h"
#include "vehicle/CarController.h"

namespace {

using eng::Json;
using flowtest::GameFixture;

Json SceneAt(int index, const char* name) { return {{"index", index}, {"name", name}}; }

TEST_F(GameFixture, MenuGarageSelectionLevelAndBack) {
  // A change by number shows the loading scene for a frame, then the target.
  auto pressAndLoad = [&](const std::string& button, int index, const char* name) {
    SCOPED_TRACE(button);
    Run("click " + button);
    Run("step 1");
    EXPECT_EQ(Run("scene current"), SceneAt(7, "Preloader"));
    Run("wait 1");
    EXPECT_EQ(Run("scene current"), SceneAt(index, name));
  };

  // The logo holds for five seconds of game time, then the menu opens by name.
  EXPECT_EQ(Run("scene current"), SceneAt(0, "Init"));
  EXPECT_EQ(Run("wait 4.5").at("scene"), "Init");
  EXPECT_EQ(Run("wait 1").at("scene"), "Menu");
  EXPECT_NE(PlayerInfo::FirstLaunchDate(), 0);

  pressAndLoad("/Canvas/MenuPanel/BtnGarage", 2, "Garage");
  pressAndLoad("/Canvas/CarButtons/BtnPlay", 6, "SelectLevel");

  EXPECT_EQ(Run("text /Canvas/SelectPanel/Title"), "Free ride");
  Run("click /Canvas/SelectPanel/BtnFreeRide");
  Run("click /Canvas/SelectPanel/StartPoints/BtnStart1");
  // The selection's choices travel in the handover (FREE_RIDE is also the level's own default).
  EXPECT_EQ(SceneTransaction::Instance().Get(SceneTransaction::GAME_TYPE_TAG, GameType::RACE), GameType::FREE_RIDE);
  pressAndLoad("/Canvas/SelectPanel/Levels/BtnLevel1", 3, "Level1");

  // The chosen car stands at the chosen start point (it may have settled a little onto the road).
  const eng::SceneObject* main = host.World().FindByPath("/Main");
  const eng::SceneObject* points = host.World().FindByPath("/StartPoints");
  ASSERT_TRUE(main && points && points->ChildCount() > 1);
  const GameController3* session = main->Get<GameController3>();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->ChosenSpawnIndex(), 1);
  const eng::SceneObject* car = session->GetPlayerCar();
  ASSERT_NE(car, nullptr);
  const eng::Vec3 offset = car->Position() - points->Child(1)->Position();
  EXPECT_LT(std::hypot(offset.x, offset.z), 0.5f);
  EXPECT_LT(std::fabs(offset.y), 1.5f);
  ASSERT_NE(session->carController(), nullptr);
  // Started as the level opened; it turns over within a second.
  EXPECT_TRUE(session->carController()->EngineStarting() || session->carController()->EngineRunning());
  Run("wait 1");
  EXPECT_TRUE(session->carController()->EngineRunning());

  // Through the control dialog and the pause menu to the garage, and from there to the menu.
  Run("click /Canvas/SelectControls/Box/BtnOk");
  Run("click /Canvas/BtnPause");
  pressAndLoad("/Canvas/PauseMenu/Box/BtnGarage", 2, "Garage");
  pressAndLoad("/Canvas/BtnMenu", 1, "Menu");

  const std::vector<std::string> expected = {"Init",      "Menu",   "Preloader", "Garage", "Preloader", "SelectLevel",
                                             "Preloader", "Level1", "Preloader", "Garage", "Preloader", "Menu"};
  EXPECT_EQ(host.ScenesVisited(), expected);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0u);
}

}  // namespace
