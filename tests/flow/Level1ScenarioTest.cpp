// Level 1 played through the console as a player would: a fill at the town's gas station, and a
// dry tank refuelled by a rewarded advert watched to the end (and not by one skipped), the lake,
// and the reset that frees a stuck car.
#include <cmath>
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "ads/AdsManager.h"
#include "ads/YandexAdsBase.h"
#include "engine/audio.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "flow/GameController3.h"
#include "vehicle/CarController.h"
#include "vehicle/Gasoline.h"
#include "support/level_play.h"
#include "support/test_support.h"

namespace {

using eng::Json;
using testsupport::PrintTo;

class Level1Scenario : public testsupport::LevelPlayFixture {
protected:
  /// The level as the player finds it: loaded, the control dialog confirmed.
  void EnterLevel1() {
    EnterLevel("Level1");
    ASSERT_NE(session->carController(), nullptr);
  }
  Gasoline& Tank() { return *session->GetPlayerCar()->Get<Gasoline>(); }
  CarController& Car() { return *session->carController(); }
  bool EngineOn() { return Car().EngineRunning() || Car().EngineStarting(); }
  float Stored() { return host.Store().GetFloat("gasoline", -1); }
  /// Closes an interstitial a level's start may have put up, as a player would once it allows.
  void DismissAnyAdvert() {
    if (!host.World().FindByPath("/AdvertOverlay")) return;
    Run("wait 6");
    if (host.World().FindByPath("/AdvertOverlay/Close")) Run("click /AdvertOverlay/Close");
    Run("step 2");
  }
};

TEST_F(Level1Scenario, EveryWayIntoTheLevelHasTheAdsManagerAndItsVideos) {
  const struct {
    const char* way;
    std::vector<std::string> lines;  // what the player (or a script) does before the level
  } ways[] = {{"straight from the start-up", {}},
              {"through the menu", {"scene load Menu", "wait 1"}},
              {"a restart", {"scene load Level1", "step 2", "call /Main GameController3 OnBtnRestart", "wait 2"}}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    for (const std::string& line : w.lines) Run(line);
    EnterLevel1();
    DismissAnyAdvert();
    AdsManager* ads = AdsManager::Instance();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(host.World().FindAll<AdsManager>(true).size(), 1u);
    EXPECT_EQ(ads->rewardedAds->adUnitId, "zevdrive-rewarded-0");  // the shipped set-up, not a stand-in
    Run("wait 1");
    EXPECT_TRUE(ads->HasAdsReward()) << "\"Watch video\" and \"+FUEL\" would do nothing";
  }
}

TEST_F(Level1Scenario, DrivingIntoThePumpPlaceRefuels) {
  host.Store().SetFloat("gasoline", 50);
  EnterLevel1();
  ASSERT_TRUE(Tank().Enabled());  // fuel counts in this level
  EXPECT_NEAR(Tank().gasoline, 50, 0.1f);

  // On the cross street by the town station, facing its drive between the two pumps.
  eng::SceneObject& station = *host.World().FindByPath("/LevelWorld/GasStations/GasStationTown");
  eng::SceneObject& place = *host.World().FindByPath("/LevelWorld/GasStations/GasStationTown/PumpPlace");
  eng::SceneObject& car = *session->GetPlayerCar();
  EXPECT_FALSE(place.ActiveSelf());
  car.SetPosition({station.Position().x, 0.6f, 1});
  car.SetEuler({0, 180, 0});  // south
  Run("wait 1");
  ASSERT_TRUE(EngineOn());

  // Rolls in slowly and stops in the pump place.
  Car().externalInput = true;
  Car().gasInput = 0.35f;
  ASSERT_TRUE(RunUntil([&] { return Tank().refueling; }, 20)) << "never reached the pump";
  EXPECT_TRUE(place.ActiveSelf());  // the approach zone showed it
  Car().gasInput = 0;
  Car().brakeInput = 1;
  const float atPump = Tank().gasoline;
  Run("wait 2");
  ASSERT_TRUE(Tank().refueling) << "rolled through the pump place";
  EXPECT_NEAR(Tank().gasoline - atPump, 2 * 4.95f, 0.5f);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

TEST_F(Level1Scenario, RewardedAdvertRefuelsADryTankOnlyWhenWatchedToTheEnd) {
  // The ads manager comes with the menu and stays for the whole run.
  Run("scene load Menu");
  Run("wait 1");
  host.Store().SetFloat("gasoline", 0);
  EnterLevel1();
  DismissAnyAdvert();

  // Dry: engine off, the help offers an advert.
  ASSERT_TRUE(RunUntil([&] { return !EngineOn(); }, 1));
  EXPECT_TRUE(Run("active /Canvas/FuelHelp").get<bool>());
  EXPECT_EQ(Stored(), 0.0f);

  Run("click /Canvas/FuelHelp/Box/BtnWatch");
  Run("step 2");
  ASSERT_TRUE(Run("active /AdvertOverlay").get<bool>());
  Run("wait 15.5");  // the whole countdown
  Run("click /AdvertOverlay/Close");
  Run("step 2");
  EXPECT_FALSE(host.World().FindByPath("/AdvertOverlay"));
  EXPECT_NEAR(Tank().gasoline, 20, 0.05f);
  EXPECT_NEAR(Stored(), 20, 0.05f);
  EXPECT_TRUE(EngineOn());
  EXPECT_FALSE(Run("active /Canvas/FuelHelp").get<bool>());

  // The next advert is loaded after the last one closed; skipping it gives nothing.
  Run("wait 1");
  const float before = Tank().gasoline;
  Run("click /Canvas/Instruments/BtnRefuel");
  Run("step 2");
  ASSERT_TRUE(Run("active /AdvertOverlay").get<bool>());
  Run("wait 2");
  Run("click /AdvertOverlay/Skip");
  Run("wait 1");
  EXPECT_FALSE(host.World().FindByPath("/AdvertOverlay"));
  EXPECT_LT(Tank().gasoline, before);  // only use since then
  EXPECT_GT(Tank().gasoline, before - 1);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

TEST_F(Level1Scenario, DrivingIntoTheLakeDrownsAndRestartGoesOnAtFullSpeed) {
  EnterLevel1();
  eng::SceneObject& car = *session->GetPlayerCar();
  // The spur road west of the ring runs down a boat ramp into the lake.
  car.SetPosition({-84, 0.6f, -2});
  car.SetEuler({0, -90, 0});
  Run("wait 1");
  Car().externalInput = true;
  Car().gasInput = 0.6f;
  ASSERT_TRUE(RunUntil([&] { return Run("active /Canvas/Wasted").get<bool>(); }, 20)) << "never reached the water";
  // The picture drains and the game slows to a stop, leaving the restart panel.
  ASSERT_TRUE(RunUntil([&] { return host.World().Time().timeScale == 0; }, 20));
  EXPECT_TRUE(Run("active /Canvas/RestartPanel").get<bool>());
  EXPECT_FALSE(Run("active /Canvas/Wasted").get<bool>());
  Run("click /Canvas/RestartPanel/BtnRestart");
  EXPECT_FLOAT_EQ(host.World().Time().timeScale, 1);
  Run("wait 2");  // through the loading scene
  EXPECT_EQ(Run("scene current").at("name"), "Level1");
  EXPECT_FLOAT_EQ(host.World().Time().timeScale, 1);
  EXPECT_FALSE(Run("active /Canvas/RestartPanel").get<bool>());
  EXPECT_FLOAT_EQ(eng::audio::ListenerVolume(), 1);
}

TEST_F(Level1Scenario, LeavingByThePauseMenuRestoresFullSpeed) {
  EnterLevel1();
  Run("click /Canvas/BtnPause");
  EXPECT_FLOAT_EQ(host.World().Time().timeScale, 1e-9f);
  Run("click /Canvas/PauseMenu/Box/BtnMenu");
  EXPECT_FLOAT_EQ(host.World().Time().timeScale, 1);
  ASSERT_TRUE(host.SettleSceneChange());
  Run("wait 1");
  EXPECT_EQ(Run("scene current").at("name"), "Menu");
  EXPECT_FLOAT_EQ(host.World().Time().timeScale, 1);
}

struct ResetCase {
  const char* name;
  eng::Vec3 position, euler;  // the wedged car
  eng::Vec3 lane, forward;    // where it should be put down (x, z) and which way it should face
};

class ResetFromAWedge : public Level1Scenario, public ::testing::WithParamInterface<ResetCase> {};

// Stuck off the road, the reset puts the car upright in the nearest lane facing along it, and it
// stays there on the asphalt.
TEST_P(ResetFromAWedge, PutsTheCarUprightInTheNearestLane) {
  const ResetCase& c = GetParam();
  EnterLevel1();
  eng::SceneObject& car = *session->GetPlayerCar();
  car.SetPosition(c.position);
  car.SetEuler(c.euler);
  session->OnBtnResetCar();
  const eng::Vec3 at = car.Position();
  EXPECT_GT(car.Up().y, 0.999f);
  EXPECT_NEAR(at.x, c.lane.x, 0.05f);
  EXPECT_NEAR(at.z, c.lane.z, 0.05f);
  EXPECT_GT(car.Forward().Dot(c.forward), 0.999f);
  EXPECT_GT(at.y, 0.3f) << "put down into the road";
  if (auto* body = car.Get<eng::RigidBody>()) {
    EXPECT_LT(body->Velocity().Length(), 1e-3f);
  }

  Run("wait 2");
  const eng::Vec3 rest = car.Position();
  EXPECT_GT(car.Up().y, 0.99f);
  EXPECT_LT((eng::Vec3{rest.x, 0, rest.z} - eng::Vec3{c.lane.x, 0, c.lane.z}).Length(), 0.5f);
  auto* physics = eng::PhysicsWorld::Of(host.World());
  ASSERT_NE(physics, nullptr);
  constexpr uint32_t kRoad = 1u << 10;
  EXPECT_TRUE(physics->Raycast(rest + eng::Vec3{0, 2, 0}, {0, -1, 0}, 4, kRoad, false).has_value()) << "not on a road surface";
}

INSTANTIATE_TEST_SUITE_P(
    Level1, ResetFromAWedge,
    ::testing::Values(
        // On its side on the pavement, against the building east of the main street.
        ResetCase{"OnItsSideAgainstABuilding", {6.6f, 1, -22}, {0, 0, 90}, {2, 0, -22}, {0, 0, 1}},
        // On its roof on the other pavement, heading south: the southbound lane.
        ResetCase{"OnItsRoofOnAPavement", {-6.5f, 0.8f, 30}, {0, 180, 180}, {-2, 0, 30}, {0, 0, -1}},
        // In the grass outside the ring, nose a little north of east: the ring's northbound lane.
        ResetCase{"InTheGrassOutsideTheRing", {-75, 0.6f, 30}, {0, 80, 0}, {-58, 0, 30}, {0, 0, 1}},
        // Leaning on the cross street heading west: stays in its own lane.
        ResetCase{"LeaningOnTheCrossStreet", {30, 0.8f, 1.2f}, {0, 270, 40}, {30, 0, 2}, {-1, 0, 0}},
        // On the bank by the spur's end, facing the lake: held a car length back from the ramp.
        ResetCase{"OnTheBankFacingTheLake", {-93, 0.6f, 9}, {0, 265, 0}, {-91, 0, 2}, {-1, 0, 0}}),
    testsupport::CaseName());

}  // namespace
