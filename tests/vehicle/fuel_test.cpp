// The fuel tank: use, running dry, fills at pumps and by reward, the HUD bar, and the closed pump.
#include <gtest/gtest.h>

#include <string>

#include "core/EConstants.h"
#include "engine/clock.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "engine/ui.h"
#include "flow/GuiController3.h"
#include "support/test_support.h"
#include "vehicle/Gasoline.h"
#include "vehicle_fixture.h"

namespace vehicletest {
namespace {

using testsupport::CaseName;

/// Bound before the runtime exists and released after it is gone, so the tank's last store on
/// teardown still lands in the test's store.
struct BoundStore {
  eng::MemorySettingsStore store;
  eng::ManualClock clock;
  eng::services::Binding binding{store, clock};
};

class Fuel : public BoundStore, public VehicleTest {
protected:
  void SetUp() override {
    Ground();
    eng::SceneObject& main = rt().CreateObject("Main");
    gui = &main.Add<GuiController3>();
    gui->SetEnabled(false);  // only its links are wanted here
    eng::SceneObject& bar = rt().CreateObject("GasBar", &main);
    bar.SetLocalScale({1, 0.5f, 2});
    eng::SceneObject& image = rt().CreateObject("GasLevel", &bar);
    help = &rt().CreateObject("FuelHelp", &main);
    help->SetActive(false);
    gui->gasIndicator = &bar;
    gui->gasLevel = &image.Add<eng::ui::Image>();
    gui->helpWhenFuelEnded = help;
  }
  void TearDown() override { EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u); }

  /// The test car tagged as the player's with a tank, the store holding `stored` first.
  Gasoline& CarWithTank(float stored, float threshold = 20, eng::Vec3 at = {}) {
    store.SetFloat(Gasoline::GASOLINE_PREF, stored);
    car = &SpawnCar(at);
    car->Owner().SetTag(EConstants::PLAYER_TAG);
    Gasoline& tank = car->Owner().Add<Gasoline>();
    gui->ShowFuelOf(car->Owner());  // as the session does when it gets its car
    tank.threshold = threshold;
    return tank;
  }
  float Stored() const { return store.GetFloat(Gasoline::GASOLINE_PREF, -1); }
  bool EngineOn() const { return car->EngineRunning() || car->EngineStarting(); }
  eng::SceneObject& Bar() const { return *gui->gasIndicator; }

  /// A station: an object with a pump trigger under it, 6 × 4 × 8 m around `at`.
  eng::SceneObject& Station(const std::string& name, eng::Vec3 at) {
    eng::SceneObject& station = rt().CreateObject(name);
    station.SetPosition(at);
    eng::SceneObject& pump = rt().CreateObject("Pump", &station);
    eng::BoxCollider& zone = pump.Add<eng::BoxCollider>();
    zone.isTrigger = true;
    zone.size = {6, 4, 8};
    pump.Add<GasStationPlace>();
    return station;
  }

  eng::LogCapture log;
  GuiController3* gui = nullptr;
  eng::SceneObject* help = nullptr;
  CarController* car = nullptr;
};

// ---- use and running dry ------------------------------------------------------------------------

struct StartCase {
  const char* name;
  float stored, threshold;
  int frames;    // before the dry check
  bool dry;
  bool lowFlag;  // one frame later
  bool lowLook;  // the image tinted low and pulsing, one frame later
};

class FuelAtStart : public Fuel, public ::testing::WithParamInterface<StartCase> {};

TEST_P(FuelAtStart, RunsDryOnlyAtZeroAndBelowTheThreshold) {
  const StartCase& c = GetParam();
  Gasoline& tank = CarWithTank(c.stored, c.threshold);
  car->StartEngine();
  Steps(c.frames);
  EXPECT_EQ(!tank.spend, c.dry);
  EXPECT_EQ(help->ActiveSelf(), c.dry);
  EXPECT_EQ(!EngineOn(), c.dry);
  if (c.dry) {
    EXPECT_EQ(tank.gasoline, 0.0f);
    EXPECT_EQ(Stored(), 0.0f);
  }
  // The look is settled by the check a frame after start; a dry tank's image keeps its tint.
  Steps(1);
  EXPECT_EQ(tank.lowerThanThreshold, c.lowFlag);
  EXPECT_EQ(gui->gasLevel->color, c.lowLook ? tank.lowLevelColor : tank.normalLevelColor);
  EXPECT_EQ(tank.Pulse().IsPlaying(), c.lowLook);
  // The bar shows the level across, its other axes untouched.
  EXPECT_NEAR(Bar().LocalScale().x, tank.gasoline / 100, 1e-6);
  EXPECT_EQ(Bar().LocalScale().y, 0.5f);
  EXPECT_EQ(Bar().LocalScale().z, 2.0f);
}

// 0.05 a second is 0.001 a frame: 0.01 lasts ten frames, and at threshold 0 only going below 0
// runs the tank dry.
INSTANTIATE_TEST_SUITE_P(
    Levels, FuelAtStart,
    ::testing::Values(StartCase{"StoredEmpty", 0, 20, 1, true, true, true},
                      StartCase{"StoredEmptyThresholdZero", 0, 0, 1, true, false, false},
                      StartCase{"ThresholdZeroNotYetBelowZero", 0.01f, 0, 8, false, false, false},
                      StartCase{"ThresholdZeroUsedUp", 0.01f, 0, 11, true, true, false},
                      StartCase{"LowButNotEmpty", 10, 20, 2, false, true, true},
                      StartCase{"Full", 100, 20, 2, false, false, false}),
    CaseName());

TEST_F(Fuel, UsesItsRateWhateverTheCarDoes) {
  Gasoline& tank = CarWithTank(50);
  Run(2);  // engine off, standing still
  EXPECT_NEAR(tank.gasoline, 50 - 2 * 0.05f, 1e-4);
  tank.SpendGasoline(false);
  Run(1);
  EXPECT_NEAR(tank.gasoline, 50 - 2 * 0.05f, 1e-4);
}

TEST_F(Fuel, DisabledTankUsesNothingAndChangesOnlyByFills) {
  Gasoline& tank = CarWithTank(50);
  tank.SetEnabled(false);  // as the session does in a level without fuel
  Bar().SetLocalScale({0.3f, 0.5f, 2});
  Run(2);
  EXPECT_EQ(tank.gasoline, 50.0f);
  EXPECT_EQ(Stored(), 50.0f);
  EXPECT_EQ(Bar().LocalScale().x, 0.3f);
  tank.FuelReward();
  EXPECT_EQ(Stored(), 70.0f);
  // Enabled again it goes on from the stored level, which another car may have changed.
  store.SetFloat(Gasoline::GASOLINE_PREF, 40);
  tank.SetEnabled(true);
  Steps(1);
  EXPECT_NEAR(tank.gasoline, 40 - 0.001f, 1e-4);
  EXPECT_NEAR(Bar().LocalScale().x, 0.4f, 1e-4);
  tank.SetEnabled(false);
  EXPECT_NEAR(Stored(), 40 - 0.001f, 1e-4);
}

// ---- fills ----------------------------------------------------------------------------------------

struct FillCase {
  const char* name;
  float level;
  bool reward;  // else a bought full tank
  float expected;
};

class Fills : public Fuel, public ::testing::WithParamInterface<FillCase> {};

TEST_P(Fills, ClampToFullStoreAndRestartTheEngine) {
  const FillCase& c = GetParam();
  Gasoline& tank = CarWithTank(c.level);
  Steps(1);
  if (c.level == 0) {
    ASSERT_TRUE(help->ActiveSelf());
  }
  if (c.reward) tank.FuelReward();
  else tank.BuyGasoline();
  EXPECT_NEAR(tank.gasoline, c.expected, 1e-3);
  EXPECT_NEAR(Stored(), c.expected, 1e-3);
  EXPECT_TRUE(tank.spend);
  EXPECT_TRUE(EngineOn());
  EXPECT_FALSE(help->ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(Amounts, Fills,
                         ::testing::Values(FillCase{"RewardNearFull", 90, true, 100},
                                           FillCase{"RewardHalf", 50, true, 70 - 0.001f},
                                           FillCase{"RewardWhenDry", 0, true, 20},
                                           FillCase{"BoughtWhenDry", 0, false, 100}),
                         CaseName());

TEST_F(Fuel, LeavingAPumpDryRestartsTheEngineThenRunsDryAgain) {
  Gasoline& tank = CarWithTank(0);
  Steps(1);
  ASSERT_FALSE(EngineOn());
  tank.Refueling(true);
  tank.Refueling(false);  // what the pump place does when the car drives off
  EXPECT_TRUE(EngineOn());
  EXPECT_FALSE(help->ActiveSelf());
  EXPECT_TRUE(tank.spend);
  Steps(1);
  EXPECT_FALSE(EngineOn());
  EXPECT_TRUE(help->ActiveSelf());
  EXPECT_EQ(Stored(), 0.0f);
}

TEST_F(Fuel, PumpFillsUpThenClosesThePlaceUsedForThirtySeconds) {
  // The first station in the scene is not the one the car stands in.
  eng::SceneObject& other = Station("StationA", {60, 0, 0});
  eng::SceneObject& used = Station("StationB", {0, 0, 0});
  Gasoline& tank = CarWithTank(95);
  tank.Refueling(false);  // engine running, use on
  // Use goes on at the pump: 5 - 0.05 a second brings 95 to 100 in about 1.01 s.
  const float took = RunUntil([&] { return tank.gasoline >= 100; }, 3);
  EXPECT_NEAR(took, 5 / 4.95f, 0.03f);
  EXPECT_FALSE(tank.refueling);
  EXPECT_EQ(Stored(), 100.0f);
  EXPECT_TRUE(EngineOn());
  EXPECT_FALSE(used.ActiveSelf());
  EXPECT_TRUE(other.ActiveSelf());
  EXPECT_EQ(tank.gasStationPlace.get(), &used);
  EXPECT_NEAR(tank.timeToEnableGasStationPlace, 30, 0.03f);
  Run(29.8f);
  EXPECT_FALSE(used.ActiveSelf());
  Run(0.3f);
  EXPECT_TRUE(used.ActiveSelf());
}

TEST_F(Fuel, PumpPlaceFillsOnlyThePlayersCarAndLeavingEndsTheFill) {
  Station("Station", {0, 0, 0});
  Gasoline& tank = CarWithTank(40);
  car->Owner().SetTag(EConstants::PLAYER_CAR_TAG);
  Steps(3);
  EXPECT_FALSE(tank.refueling);
  car->Owner().SetTag(EConstants::PLAYER_TAG);
  car->Owner().SetPosition({0, 0.5f, 30});  // out, then back in as the player's
  Steps(3);
  car->Owner().SetPosition({0, 0.5f, 0});
  Steps(3);
  EXPECT_TRUE(tank.refueling);
  const float atPump = tank.gasoline;
  Run(1);
  EXPECT_NEAR(tank.gasoline - atPump, 4.95f, 0.1f);
  car->Owner().SetPosition({0, 0.5f, 30});
  Steps(2);
  EXPECT_FALSE(tank.refueling);
  EXPECT_NEAR(Stored(), tank.gasoline, 0.01f);
}

TEST_F(Fuel, PumpPlaceSwitchedOffUnderTheCarEndsTheFill) {
  // Leaving the approach zone in the same step as the pump hides the place before it hears the car go.
  eng::SceneObject& station = Station("Station", {0, 0, 0});
  Gasoline& tank = CarWithTank(40);
  Steps(3);
  ASSERT_TRUE(tank.refueling);
  station.SetActive(false);
  Steps(1);
  EXPECT_FALSE(tank.refueling);
  EXPECT_NEAR(Stored(), tank.gasoline, 0.01f);
  const float left = tank.gasoline;
  Run(1);
  EXPECT_LT(tank.gasoline, left);  // use goes on; no filling far from the pump
}

TEST_F(Fuel, ApproachZoneShowsThePumpPlaceWhileThePlayerIsInside) {
  eng::SceneObject& place = rt().CreateObject("Place");
  place.SetActive(false);
  eng::SceneObject& zone = rt().CreateObject("Approach");
  zone.SetPosition({0, 0, 40});
  eng::BoxCollider& box = zone.Add<eng::BoxCollider>();
  box.isTrigger = true;
  box.size = {10, 4, 10};
  zone.Add<GasStationTrigger>().place = &place;
  CarWithTank(50);
  Steps(2);
  EXPECT_FALSE(place.ActiveSelf());
  car->Owner().SetPosition({0, 0.5f, 40});
  Steps(2);
  EXPECT_TRUE(place.ActiveSelf());
  car->Owner().SetPosition({0, 0.5f, 0});
  Steps(2);
  EXPECT_FALSE(place.ActiveSelf());
}

}  // namespace
}  // namespace vehicletest
