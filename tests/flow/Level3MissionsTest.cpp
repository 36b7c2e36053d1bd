// Level 3's missions and races played headless: every start, destination, route and gate lies on
// the coast's roads with its markers; a delivery driven by the computer driver fills the tank; the
// escort's destination holds the place behind the stopped motorcade; the level selection's "Race"
// runs the first race from gate to gate and keeps its time.
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "missions/FreightMissionController.h"
#include "missions/RaceSession.h"
#include "support/level_play.h"
#include "vehicle/Gasoline.h"
#include "world/Billboard.h"
#include "world/MinimapMarker.h"
#include "world/RoadNetwork.h"

namespace {

using eng::SceneObject;
using eng::Vec3;

class Level3Missions : public testsupport::LevelPlayFixture {
protected:
  void SetUp() override {
    LevelPlayFixture::SetUp();
    host.Store().SetFloat("gasoline", 40);
  }
  /// Metres from `p` to the nearest road's centre line (junction plates not counted), or a large
  /// number when the level has no roads.
  float OffRoad(Vec3 p) {
    const RoadNetwork* roads = host.World().FindFirst<RoadNetwork>();
    if (!roads) return 1e9f;
    const auto spot = roads->Nearest(p, {});
    return spot ? spot->distance : 1e9f;
  }
  /// Every point of a route and the middle of every leg lie within the lanes (4 m of a centre line).
  void ExpectRouteOnRoad(const std::string& path, bool closed) {
    SceneObject* route = Find(path);
    ASSERT_NE(route, nullptr) << path;
    const auto& points = route->Children();
    ASSERT_GE(points.size(), 2u) << path;
    for (size_t i = 0; i < points.size(); ++i) {
      if (!closed && i + 1 == points.size()) break;
      const Vec3 a = points[i]->Position(), b = points[(i + 1) % points.size()]->Position();
      EXPECT_LT(OffRoad(a), 4.0f) << path << " point " << i;
      EXPECT_LT(OffRoad((a + b) * 0.5f), 4.0f) << path << " between points " << i << " and " << i + 1;
    }
  }
};

TEST_F(Level3Missions, EveryStartDestinationAndRouteLiesOnTheCoastRoadsWithItsMarker) {
  EnterLevel("Level3");
  ASSERT_NE(host.World().FindFirst<RoadNetwork>(), nullptr);
  struct Volume {
    const char* path;
    bool onMap;  // a start carries a dot on the map; a destination does not
  };
  const Volume volumes[] = {{"/Missions/FreightDunes/Start", true}, {"/Missions/FreightDunes/End", false},
                            {"/Missions/FreightSouth/Start", true}, {"/Missions/FreightSouth/End", false},
                            {"/Missions/Escort/Start", true},       {"/Missions/Escort/End", false},
                            {"/Missions/Intruder/Start", true}};
  for (const Volume& v : volumes) {
    SCOPED_TRACE(v.path);
    SceneObject* o = Find(v.path);
    ASSERT_NE(o, nullptr);
    EXPECT_LT(OffRoad(o->Position()), 4.0f);
    EXPECT_EQ(o->Get<MinimapMarker>() != nullptr, v.onMap);
    SceneObject* sign = Find(std::string(v.path) + "/Marker/Sign");
    ASSERT_NE(sign, nullptr) << "a marker seen from afar";
    EXPECT_NE(sign->Get<BillboardObject>(), nullptr);
  }
  for (const char* mission : {"FreightDunes", "FreightSouth", "Escort", "Intruder"})
    EXPECT_NE(Find(std::string("/Missions/") + mission + "/Arrow"), nullptr) << mission << "'s navigator arrow";
  ExpectRouteOnRoad("/Missions/Escort/Route", false);
  ExpectRouteOnRoad("/Missions/Intruder/Route", true);
  for (const char* car : {"/Missions/Escort/Car0", "/Missions/Escort/Car1", "/Missions/Intruder/Car"})
    EXPECT_LT(OffRoad(Find(car)->Position()), 4.0f) << car;

  // Each race starts on a road, and each gate spans both lanes where it stands.
  auto* races = host.World().FindFirst<RaceSession>();
  ASSERT_NE(races, nullptr);
  ASSERT_EQ(races->races.size(), 2u);
  ForEachRaceLayout(*races, [&](RaceInfo& race, Checkpoints& layout) {
    EXPECT_EQ(race.laps, 2) << race.raceName;
    EXPECT_LT(OffRoad(race.spawnPoint->Position()), 4.0f) << race.raceName << "'s start";
    ASSERT_GE(layout.checkpoints.size(), 4u);
    for (size_t k = 0; k < layout.checkpoints.size(); ++k) {
      const SceneObject& gate = *layout.checkpoints[k];
      for (float across : {-3.5f, 3.5f})
        EXPECT_LT(OffRoad(gate.Position() + gate.Right() * across), 4.0f) << race.raceName << " gate " << k << " at " << across;
    }
  });
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

TEST_F(Level3Missions, ADeliveryFromTheSouthSideToTheWestSideFillsTheTank) {
  EnterLevel("Level3");
  auto* freight = Find("/Missions/FreightSouth")->Get<FreightMissionController>();
  Place(60, -80, 270);
  ASSERT_TRUE(RunUntil([&] { return freight->isStarted; }, 2)) << "the start point did not start the delivery";
  EXPECT_TRUE(Shown("/Missions/FreightSouth/End"));
  // West along the south side's inner lane, round the south-west corner, north up the west side.
  Place(56, -78, 270);
  DriveAlong({{40, -78}, {0, -78}, {-40, -78}, {-75, -78}, {-86.5f, -74.9f}, {-94.9f, -66.5f}, {-98, -55}, {-98, -42}, {-98, -27}});
  ASSERT_TRUE(RunUntil([&] { return !freight->isStarted; }, 58)) << "the car is at " << Car().Position().x << ", "
                                                                  << Car().Position().z;
  EXPECT_TRUE(Shown("/Canvas/FreightSouthSuccess"));
  EXPECT_NEAR(Car().Get<Gasoline>()->gasoline, 100, 0.05f);
}

TEST_F(Level3Missions, KeepingBehindTheMotorcadeToItsStopOnTheBeachRoadSucceeds) {
  // The destination must hold the place behind the rear car once the motorcade has stopped.
  EnterLevel("Level3");
  auto* escort = Find("/Missions/Escort")->Get<TupleMissionController>();
  Place(111, 2, 270);
  ASSERT_TRUE(RunUntil([&] { return escort->isStarted; }, 2));
  SceneObject& place = *Find("/Missions/Escort/Car1/Position");
  ASSERT_TRUE(KeepBehindMotorcade(*escort, place, 60)) << "the motorcade's rear car stands at " << place.Position().x << ", " << place.Position().z;
  EXPECT_TRUE(Shown("/Canvas/EscortSuccess"));
}

TEST_F(Level3Missions, TheRaceGameTypeRunsTheCoastLoopToItsResultAndKeepsTheTime) {
  SceneTransaction::Instance().Put(SceneTransaction::GAME_TYPE_TAG, GameType::RACE);
  EnterLevel("Level3");
  auto* races = host.World().FindFirst<RaceSession>();
  ASSERT_NE(races, nullptr);
  ASSERT_EQ(races->state, RaceSession::State::Running);
  RaceInfo* race = races->CurrentRace();
  ASSERT_NE(race, nullptr);
  EXPECT_EQ(race->raceName, "Coast Loop");
  Run("wait 2");
  ASSERT_NO_FATAL_FAILURE(TakeEveryGate(*races, *race));
  EXPECT_EQ(races->state, RaceSession::State::Finished);
  const float best = host.Store().GetFloat("RaceBestTime_Level3_Coast Loop", -1);
  EXPECT_GT(best, 2.0f);
  EXPECT_FLOAT_EQ(best, races->raceTime);
  EXPECT_TRUE(Shown("/Canvas/RaceResult"));
}

}  // namespace
