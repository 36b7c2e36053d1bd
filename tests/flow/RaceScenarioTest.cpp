// Level 1's races played headless: the level selection's "Race" starts the first race at its start
// line and the car, carried through physics from gate to gate, finishes both laps with its time
// kept in the profile; the computer driver drives the second race to its finish; every gate spans
// a road.
#include <string>

#include "FlowFixture.h"
#include "support/level_play.h"
#include "engine/physics.h"
#include "flow/GameController3.h"
#include "missions/RaceSession.h"
#include "vehicle/AIDriver.h"
#include "world/MinimapMarker.h"

namespace {

class RaceScenario : public testsupport::LevelPlayFixture {
protected:
  void EnterLevel1AsRace() {
    SceneTransaction::Instance().Put(SceneTransaction::GAME_TYPE_TAG, GameType::RACE);
    EnterLevel("Level1");
    races = host.World().FindFirst<RaceSession>();
    ASSERT_NE(races, nullptr);
  }

  RaceSession* races = nullptr;
};

TEST_F(RaceScenario, TheRaceGameTypeRunsTheFirstRaceToItsResultAndKeepsTheTime) {
  EnterLevel1AsRace();
  ASSERT_EQ(races->state, RaceSession::State::Running);
  EXPECT_EQ(races->currentRace, 0);
  RaceInfo* race = races->CurrentRace();
  ASSERT_NE(race, nullptr);
  EXPECT_EQ(race->raceName, "Ring Run");
  // Standing at the start line, the race panel and the next gate's arrow up.
  const eng::Vec3 start = race->spawnPoint->Position();
  const eng::Vec3 at = session->GetPlayerCar()->Position();
  EXPECT_LT(std::hypot(at.x - start.x, at.z - start.z), 1.0f);
  EXPECT_TRUE(host.World().FindByPath("/Canvas/RaceHud")->ActiveSelf());
  EXPECT_TRUE(host.World().FindByPath("/Races/NextGate")->ActiveSelf());
  Run("wait 2");
  ASSERT_NO_FATAL_FAILURE(TakeEveryGate(*races, *race));
  EXPECT_EQ(races->state, RaceSession::State::Finished);
  EXPECT_TRUE(host.World().FindByPath("/Canvas/RaceResult")->ActiveSelf());
  EXPECT_FALSE(host.World().FindByPath("/Canvas/RaceHud")->ActiveSelf());
  const float best = host.Store().GetFloat("RaceBestTime_Level1_Ring Run", -1);
  EXPECT_GT(best, 2.0f);
  EXPECT_FLOAT_EQ(best, races->raceTime);
  EXPECT_GT(host.Store().GetFloat("RaceBestLap_Level1_Ring Run", -1), 0.0f);
  auto* shown = host.World().FindByPath("/Canvas/RaceResult/Box/Time")->Get<eng::ui::Text>();
  EXPECT_EQ(shown->text, "Time " + RaceSession::FormatTime(best));

  // Leave: back to free ride with no gates out; driving into the other race's entry starts it.
  Run("click /Canvas/RaceResult/Box/BtnLeave");
  Run("step 1");
  EXPECT_EQ(races->state, RaceSession::State::Idle);
  EXPECT_FALSE(host.World().FindByPath("/Races/Layouts/0")->ActiveSelf());
  eng::SceneObject& car = *session->GetPlayerCar();
  eng::SceneObject* entry = host.World().FindByPath("/Races/Entries/1");
  car.SetPosition(entry->Position() + eng::Vec3{0, 0.3f, 0});
  Run("step 3");
  EXPECT_EQ(races->state, RaceSession::State::Running);
  EXPECT_EQ(races->currentRace, 1);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

TEST_F(RaceScenario, TheComputerDriverDrivesTheWestLoopToTheFinish) {
  // The second race, started at its entry, driven by the computer driver round the lanes the
  // gates stand across: every gate must be reachable by driving.
  EnterLevel1AsRace();
  races->OnBtnRaceLeave();
  races->StartRace(1);
  ASSERT_EQ(races->currentRace, 1);
  eng::SceneObject& route = host.World().CreateObject("RaceRoute");
  const float lane[][2] = {{-30, 2}, {-48, 2}, {-56, 1}, {-61, -4}, {-62, -12}, {-62, -38}, {-60.3f, -48.4f},
                           {-55.6f, -55.6f}, {-48.4f, -60.3f}, {-40, -62}, {-20, -62}, {-7, -61}, {-1, -56},
                           {2, -48}, {2, -20}, {2, -8}, {0, 0}, {-6, 2}, {-14, 2}};
  for (const auto& p : lane) host.World().CreateObject("P", &route).SetPosition({p[0], 0.02f, p[1]});
  eng::SceneObject& car = *session->GetPlayerCar();
  AIDriver& driver = car.Add<AIDriver>();
  driver.waypointsContainer = eng::Ref<eng::SceneObject>(&route);
  driver.waypointPassRadius = 6;
  driver.maxSpeed = 50;
  driver.obstacleMask = ~((1u << 8) | (1u << 10));  // not its own car, not the road
  driver.OnDisable();
  driver.OnEnable();
  for (int i = 0; i < 180 * 60 && races->state == RaceSession::State::Running; ++i) host.Step(1);
  EXPECT_EQ(races->state, RaceSession::State::Finished)
      << "stuck at lap " << races->lap << ", gate " << races->Layout()->countFindedCheckpoints << ", car at ("
      << car.Position().x << ", " << car.Position().z << ")";
  EXPECT_NEAR(host.Store().GetFloat("RaceBestTime_Level1_West Loop", -1), races->raceTime, 1e-3f);
  // Two laps of about 260 m at no more than 50 km/h take over half a minute.
  EXPECT_GT(races->raceTime, 30.0f);
}

TEST_F(RaceScenario, EveryGateSpansARoadAndEveryRaceStartsOnOne) {
  // The gates are on the roads' centre lines, square to them: both lanes lie inside the gate.
  constexpr uint32_t kRoads = 1u << 10;
  Run("scene load Level1");
  Run("step 2");
  eng::PhysicsWorld* physics = eng::PhysicsWorld::Of(host.World());
  ASSERT_NE(physics, nullptr);
  auto onRoad = [&](eng::Vec3 p) { return physics->Raycast(p + eng::Vec3{0, 0.5f, 0}, {0, -1, 0}, 1.5f, kRoads).has_value(); };
  races = host.World().FindFirst<RaceSession>();
  ASSERT_NE(races, nullptr);
  ASSERT_GE(races->races.size(), 2u);
  for (size_t i = 0; i < races->races.size(); ++i) {
    RaceInfo* race = races->races[i].get();
    ASSERT_NE(race, nullptr);
    EXPECT_TRUE(onRoad(race->spawnPoint->Position())) << race->raceName << "'s start";
    EXPECT_NE(race->Owner().Get<MinimapMarker>(), nullptr) << race->raceName << " is on the map";
    races->selector->SetLevel(static_cast<int32_t>(i));
    Checkpoints* layout = races->Layout();
    ASSERT_NE(layout, nullptr);
    ASSERT_GE(layout->checkpoints.size(), 3u);
    for (size_t k = 0; k < layout->checkpoints.size(); ++k) {
      const eng::SceneObject& gate = *layout->checkpoints[k];
      for (float across : {-3.5f, 0.0f, 3.5f})
        EXPECT_TRUE(onRoad(gate.Position() + gate.Right() * across)) << race->raceName << " gate " << k << " at " << across << " m";
    }
  }
}

TEST_F(RaceScenario, FreeRideStartsNoRace) {
  SceneTransaction::Instance().Put(SceneTransaction::GAME_TYPE_TAG, GameType::FREE_RIDE);
  Run("scene load Level1");
  Run("step 3");
  auto* r = host.World().FindFirst<RaceSession>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->state, RaceSession::State::Idle);
  EXPECT_FALSE(host.World().FindByPath("/Races/Layouts/0")->ActiveSelf());
  EXPECT_FALSE(host.World().FindByPath("/Canvas/RaceHud")->ActiveSelf());
}

}  // namespace
