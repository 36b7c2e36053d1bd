// Level 2's missions and races played headless: every start, destination, gate and race entry
// lies on a road and carries its marker; a delivery driven by the computer driver fills the tank;
// the motorcade drives its route to the destination; the "Race" game type runs the first race from
// gate to gate to its result with the time kept.
#include <cmath>
#include <string>

#include "flow/SceneFlow.h"
#include "missions/FreightMissionController.h"
#include "engine/ui.h"
#include "missions/RaceSession.h"
#include "missions/TupleMissionController.h"
#include "support/level_play.h"
#include "vehicle/Gasoline.h"
#include "world/Billboard.h"
#include "world/MinimapMarker.h"

namespace {

using eng::SceneObject;
using eng::Vec3;

class Level2Missions : public testsupport::LevelPlayFixture {
protected:
  /// Level 2 in free ride, or as the level selection's "Race" starts it.
  void EnterLevel2(GameType type = GameType::FREE_RIDE) {
    SceneTransaction::Instance().Put(SceneTransaction::GAME_TYPE_TAG, type);
    host.Store().SetFloat("gasoline", 40);
    EnterLevel("Level2");
  }
  /// Whether a road surface lies under the point (x, z of `p`), within 1 m of the ground.
  bool OnRoad(eng::Vec3 p) {
    constexpr uint32_t kRoads = 1u << 10;
    eng::PhysicsWorld* physics = eng::PhysicsWorld::Of(host.World());
    return physics && physics->Raycast({p.x, 0.5f, p.z}, {0, -1, 0}, 1.5f, kRoads).has_value();
  }
};

TEST_F(Level2Missions, EveryStartDestinationAndGateIsOnARoadWithItsMarker) {
  EnterLevel2();
  struct Case {
    const char* mission;
    bool hasEnd;
  };
  const Case cases[] = {{"FreightNorth", true}, {"FreightLake", true}, {"Escort", true}, {"Intruder", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mission);
    const std::string me = std::string("/Missions/") + c.mission;
    SceneObject* start = Find(me + "/Start");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->ActiveInHierarchy()) << "a start waits for the player";
    EXPECT_TRUE(OnRoad(start->Position()));
    EXPECT_NE(start->Get<MinimapMarker>(), nullptr) << "on the map";
    EXPECT_NE(Find(me + "/Start/Marker/Sign")->Get<BillboardObject>(), nullptr) << "a sign seen from afar";
    EXPECT_NE(Find(me + "/Arrow"), nullptr);
    if (c.hasEnd) {
      SceneObject* end = Find(me + "/End");
      ASSERT_NE(end, nullptr);
      EXPECT_FALSE(end->ActiveSelf()) << "a destination is live only while its mission runs";
      EXPECT_TRUE(OnRoad(end->Position()));
      EXPECT_NE(Find(me + "/End/Marker/Sign"), nullptr);
    }
  }
  auto* races = host.World().FindFirst<RaceSession>();
  ASSERT_NE(races, nullptr);
  ASSERT_EQ(races->races.size(), 2u);
  ForEachRaceLayout(*races, [&](RaceInfo& race, Checkpoints& layout) {
    SCOPED_TRACE(race.raceName);
    EXPECT_EQ(race.laps, 2);
    EXPECT_TRUE(OnRoad(race.spawnPoint->Position()));
    EXPECT_NE(race.Owner().Get<MinimapMarker>(), nullptr);
    ASSERT_GE(layout.checkpoints.size(), 4u);
    for (size_t k = 0; k < layout.checkpoints.size(); ++k) {
      const SceneObject& gate = *layout.checkpoints[k];
      for (float across : {-3.5f, 0.0f, 3.5f}) EXPECT_TRUE(OnRoad(gate.Position() + gate.Right() * across)) << "gate " << k;
    }
  });
}

TEST_F(Level2Missions, ADeliveryRoundTheNorthEastCornerFillsTheTank) {
  EnterLevel2();
  auto* freight = Find("/Missions/FreightNorth")->Get<FreightMissionController>();
  Place(-42, 70, 90);  // into the start point on the loop's north side
  ASSERT_TRUE(RunUntil([&] { return freight->isStarted; }, 2)) << "the start point did not start the delivery";
  EXPECT_TRUE(Shown("/Canvas/FreightNorthUI"));
  EXPECT_TRUE(Shown("/Missions/FreightNorth/End"));
  EXPECT_LT(Car().Get<Gasoline>()->gasoline, 50);
  // East along the north side in the eastbound lane, round the corner's inner lane, down the east side.
  Place(-36, 68, 90);
  DriveAlong({{-20, 68}, {0, 68}, {30, 68}, {50, 68}, {64, 64.2f}, {74.2f, 54}, {78, 40}, {78, 24}});
  ASSERT_TRUE(RunUntil([&] { return !freight->isStarted; }, 58))
      << "the car is at " << Car().Position().x << ", " << Car().Position().z;
  EXPECT_TRUE(Shown("/Canvas/FreightNorthSuccess"));
  EXPECT_NEAR(Car().Get<Gasoline>()->gasoline, 100, 0.05f);
}

TEST_F(Level2Missions, TheMotorcadeDrivesItsRouteToTheDestination) {
  // The player held on the place behind the motorcade, as a driver keeping station would: the
  // computer drivers take the motorcade over the junction to its stop in the destination.
  EnterLevel2();
  auto* escort = Find("/Missions/Escort")->Get<TupleMissionController>();
  Place(2, 6, 0);
  ASSERT_TRUE(RunUntil([&] { return escort->isStarted; }, 2));
  const bool done = KeepBehindMotorcade(*escort, *Find("/Missions/Escort/Car1/Position"), 90);
  ASSERT_TRUE(done) << "the motorcade's rear car stands at " << Find("/Missions/Escort/Car1")->Position().x << ", "
                    << Find("/Missions/Escort/Car1")->Position().z;
  EXPECT_TRUE(Shown("/Canvas/EscortSuccess")) << Find("/Canvas/EscortFail/Message")->Get<eng::ui::Text>()->text;
}

TEST_F(Level2Missions, TheRaceGameTypeRunsTheRidgeLoopToItsResultAndKeepsTheTime) {
  EnterLevel2(GameType::RACE);
  auto* races = host.World().FindFirst<RaceSession>();
  ASSERT_NE(races, nullptr);
  ASSERT_EQ(races->state, RaceSession::State::Running);
  RaceInfo* race = races->CurrentRace();
  ASSERT_NE(race, nullptr);
  EXPECT_EQ(race->raceName, "Ridge Loop");
  const Vec3 start = race->spawnPoint->Position();
  EXPECT_LT(std::hypot(Car().Position().x - start.x, Car().Position().z - start.z), 1.0f) << "at the start line";
  Run("wait 2");
  ASSERT_NO_FATAL_FAILURE(TakeEveryGate(*races, *race));
  EXPECT_EQ(races->state, RaceSession::State::Finished);
  EXPECT_TRUE(Shown("/Canvas/RaceResult"));
  const float best = host.Store().GetFloat("RaceBestTime_Level2_Ridge Loop", -1);
  EXPECT_GT(best, 2.0f);
  EXPECT_FLOAT_EQ(best, races->raceTime);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

}  // namespace
