// The garage played through the console from the menu: a locked car refused with its countdown, a
// free car given a colour unlocked by a rewarded advert, and that car driven in level 1 as tuned;
// and a level entered with a locked car in the profile, which spawns the free car instead.
#include <algorithm>
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "core/ContentSettings.h"
#include "core/PlayerInfo.h"
#include "garage/CarTuningController.h"
#include "support/level_play.h"

namespace {

class GarageScenario : public testsupport::LevelPlayFixture {
protected:
  bool Active(const std::string& path) { return Run("active " + path).get<bool>(); }
  eng::Json Refused(const std::string& line) {
    const eng::Json answer = eng::Json::parse(console->Handle(line));
    EXPECT_FALSE(answer.value("ok", true)) << line << " -> " << answer.dump();
    return answer;
  }
};

TEST_F(GarageScenario, FromTheMenuALockedCarIsRefusedAndAFreeOneDrivesWithItsNewColour) {
  Run("wait 6");  // the logo, then the menu (which stamps the first launch)
  ASSERT_EQ(Run("scene current").at("name"), "Menu");
  Run("click /Canvas/MenuPanel/BtnGarage");
  Run("wait 1");
  ASSERT_EQ(Run("scene current").at("name"), "Garage");
  EXPECT_EQ(Run("text /Canvas/Header/CarName"), "Comet");

  // Breeze: locked for a day from the first launch; no way to drive it.
  Run("click /Canvas/BtnNext");
  Run("step 3");
  EXPECT_EQ(Run("text /Canvas/Header/CarName"), "Breeze");
  EXPECT_TRUE(Active("/Canvas/Lock"));
  const std::string countdown = Run("text /Canvas/Lock/Timer").get<std::string>();
  EXPECT_EQ(countdown.rfind("Time to unlock\n23:59:", 0), 0u) << countdown;
  Refused("click /Canvas/CarButtons/BtnPlay");

  // On to the pickup, free from the start.
  Run("click /Canvas/BtnNext");
  Run("click /Canvas/BtnNext");
  Run("step 1");
  EXPECT_EQ(Run("text /Canvas/Header/CarName"), "Hauler");
  EXPECT_FALSE(Active("/Canvas/Lock"));
  EXPECT_EQ(PlayerInfo::CurrentCar(), "hauler");

  // The advert colour: its locker opens the offer, the advert is watched to its end.
  Run("click /Canvas/Tuning/Body/Swatches/Swatch5/Locker");
  ASSERT_TRUE(Active("/Canvas/LockerOffer"));
  Run("click /Canvas/LockerOffer/Box/BtnWatch");
  Run("step 2");
  ASSERT_TRUE(Active("/AdvertOverlay"));
  Run("wait 15.5");
  Run("click /AdvertOverlay/Close");
  Run("step 2");
  EXPECT_FALSE(Active("/Canvas/LockerOffer"));
  EXPECT_FALSE(Active("/Canvas/Tuning/Body/Swatches/Swatch5/Locker"));
  EXPECT_EQ(CarTuningController::TuningStateOf("hauler").substr(0, 2), "5|");

  Run("click /Canvas/CarButtons/BtnPlay");
  Run("wait 1");
  ASSERT_EQ(Run("scene current").at("name"), "SelectLevel");
  Run("click /Canvas/SelectPanel/BtnFreeRide");
  Run("click /Canvas/SelectPanel/StartPoints/BtnStart1");
  Run("click /Canvas/SelectPanel/Levels/BtnLevel1");
  Run("wait 1");
  ASSERT_EQ(Run("scene current").at("name"), "Level1");
  session = host.World().FindFirst<GameController3>();
  ASSERT_NE(session, nullptr);
  ASSERT_NE(session->GetPlayerCar(), nullptr);
  EXPECT_EQ(session->GetPlayerCar()->Name(), "Hauler");
  EXPECT_EQ(session->GetPlayerCar()->Get<CarTuningController>()->ColorIndex(), 5);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

TEST_F(GarageScenario, ALevelStartedWithALockedCarSpawnsTheFreeCar) {
  const struct Case {
    const char* name;
    const char* stored;
    bool admin;
    const char* spawned;
    bool warned;
  } cases[] = {{"locked", "ranger", false, "Comet", true},
               {"free", "hauler", false, "Hauler", false},
               {"locked in the admin window", "ranger", true, "Ranger", false}};
  PlayerInfo::SetFirstLaunchDate(eng::services::UtcNowTicks());  // the timers count from now
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerInfo::SetIsAdmin(c.admin);
    PlayerInfo::SetCurrentCar(c.stored);
    Run("log");
    ASSERT_NO_FATAL_FAILURE(EnterLevel("Level1"));
    EXPECT_EQ(Car().Name(), c.spawned);
    const std::string warning = std::string("GameController3: the car ") + c.stored + " is locked; the free car comet is driven instead";
    const std::vector<std::string> warnings = flowtest::Logged(log, eng::LogLevel::Warning);
    EXPECT_EQ(std::find(warnings.begin(), warnings.end(), warning) != warnings.end(), c.warned);
    log.Clear();
  }
}

}  // namespace
