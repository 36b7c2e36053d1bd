// The roads' centre lines: the nearest lane point and its direction, and every level's lines
// agreeing with where its start points put a car.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "world/RoadNetwork.h"
#include "support/test_support.h"
#include "level_runtime.h"

namespace {

using eng::Vec3;
using testsupport::PrintTo;

struct NearestCase {
  const char* name;
  Vec3 from, heading;
  Vec3 lane, forward;  // expected
  float distance;
  float keepFromEnds = 0;
};

class Nearest : public ::testing::TestWithParam<NearestCase> {};

// Two roads: an L running north along x = 0 from z = 0 to 20, then east to x = 20; and a short one
// along z = -10 from x = 10 to x = 0. Lanes 2 m to the right of the way a car faces.
TEST_P(Nearest, GivesTheLaneBesideTheNearestCentreLinePoint) {
  const NearestCase& c = GetParam();
  RoadNetwork roads;
  roads.roads = {RoadLine{9.2f, {{0, 0, 0}, {0, 0, 20}, {20, 0, 20}}}, RoadLine{9.2f, {{10, 0.5f, -10}, {0, 0.5f, -10}}}};
  const auto spot = roads.Nearest(c.from, c.heading, c.keepFromEnds);
  ASSERT_TRUE(spot.has_value());
  EXPECT_NEAR((spot->position - c.lane).Length(), 0, 1e-4f);
  EXPECT_NEAR((spot->forward - c.forward).Length(), 0, 1e-4f);
  EXPECT_NEAR(spot->distance, c.distance, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, Nearest,
    ::testing::Values(NearestCase{"BesideTheRoadFacingAlong", {5, 3, 8}, {0, 0, 1}, {2, 0, 8}, {0, 0, 1}, 5},
                      NearestCase{"FacingTheOtherWayTakesTheOtherLane", {5, 3, 8}, {0.1f, 0, -1}, {-2, 0, 8}, {0, 0, -1}, 5},
                      NearestCase{"CrosswaysGoesTheLinesWay", {-3, 0, 10}, {1, 0, 0}, {2, 0, 10}, {0, 0, 1}, 3},
                      NearestCase{"NoHeadingGoesTheLinesWay", {-3, 0, 10}, {0, 0, 0}, {2, 0, 10}, {0, 0, 1}, 3},
                      NearestCase{"HeightDoesNotCount", {12, 40, 23}, {1, -5, 0}, {12, 0, 18}, {1, 0, 0}, 3},
                      NearestCase{"PastTheEndClampsToIt", {-6, 0, -14}, {-1, 0, 0}, {0, 0.5f, -8}, {-1, 0, 0}, 7.2111f},
                      NearestCase{"TheCloserOfTwoRoads", {5, 0, -6}, {1, 0, 0}, {5, 0.5f, -12}, {1, 0, 0}, 4},
                      NearestCase{"HeldOffAnOpenEnd", {-6, 0, -14}, {-1, 0, 0}, {3, 0.5f, -8}, {-1, 0, 0}, 9.8489f, 3},
                      NearestCase{"AShortRoadGivesItsMiddle", {-6, 0, -14}, {-1, 0, 0}, {5, 0.5f, -8}, {-1, 0, 0}, 11.7047f, 8}),
    testsupport::CaseName());

TEST(NearestOfNothing, IsEmpty) {
  RoadNetwork roads;
  EXPECT_FALSE(roads.Nearest({}, {0, 0, 1}).has_value());
  roads.roads = {RoadLine{9.2f, {{3, 0, 3}}}, RoadLine{9.2f, {{1, 0, 1}, {1, 0, 1}}}};  // no segment of any length
  EXPECT_FALSE(roads.Nearest({}, {0, 0, 1}).has_value());
}

/// A level loaded headless the way the game host loads it.
class LevelRoads : public ::testing::TestWithParam<std::string> {
protected:
  void SetUp() override {
    eng::log::SetEcho(false);
    runtime_ = vehicletest::LoadLevel(GetParam());
    if (HasFailure()) return;
    runtime_->Frame(0.02f);
  }
  void TearDown() override {
    runtime_.reset();
    eng::log::SetEcho(true);
  }

  eng::MemorySettingsStore store_;
  eng::ManualClock clock_;
  eng::services::Binding binding_{store_, clock_};
  std::unique_ptr<eng::Runtime> runtime_;
};

// The start points stand in the right-hand lane facing along the road: the road lines must give
// back that very lane and direction, or a reset would put a car off the asphalt.
TEST_P(LevelRoads, StartPointsLieInTheLanesTheLinesGive) {
  const RoadNetwork* roads = runtime_->FindFirst<RoadNetwork>();
  ASSERT_NE(roads, nullptr) << "no RoadNetwork in " << GetParam();
  const eng::SceneObject* points = runtime_->FindByPath("/StartPoints");
  ASSERT_NE(points, nullptr);
  ASSERT_GT(points->ChildCount(), 0u);
  for (size_t i = 0; i < points->ChildCount(); ++i) {
    const eng::SceneObject& p = *points->Child(i);
    const auto spot = roads->Nearest(p.Position(), p.Forward());
    ASSERT_TRUE(spot.has_value());
    const Vec3 off = spot->position - p.Position();
    EXPECT_LT(std::hypot(off.x, off.z), 0.5f) << "start point " << i;
    EXPECT_GT(spot->forward.Dot(p.Forward()), 0.996f) << "start point " << i;
  }
}

// Every level is a road network, not a single road: several roads meeting at junction plates, four
// start points, each standing on a road surface that a car can be put down on.
TEST_P(LevelRoads, HasJunctionsAndFourStartPointsOnRoadSurfaces) {
  const RoadNetwork* roads = runtime_->FindFirst<RoadNetwork>();
  ASSERT_NE(roads, nullptr);
  EXPECT_EQ(&roads->Owner(), runtime_->FindByPath("/LevelWorld/Roads")) << "where the reset and the map look for it";
  size_t lines = 0, junctions = 0;
  for (const RoadLine& line : roads->roads) (line.points.size() == 1 ? junctions : lines) += 1;
  EXPECT_GE(lines, 3u);
  EXPECT_GE(junctions, 4u);
  eng::PhysicsWorld* physics = eng::PhysicsWorld::Of(*runtime_);
  ASSERT_NE(physics, nullptr);
  const eng::SceneObject* points = runtime_->FindByPath("/StartPoints");
  ASSERT_NE(points, nullptr);
  ASSERT_EQ(points->ChildCount(), 4u) << "the level selection offers four";
  for (size_t i = 0; i < points->ChildCount(); ++i) {
    const Vec3 p = points->Child(i)->Position();
    EXPECT_TRUE(physics->Raycast(p + Vec3{0, 0.5f, 0}, {0, -1, 0}, 1.5f, 1u << 10).has_value()) << "no road under start point " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelRoads, ::testing::Values("Level1", "Level2", "Level3"),
                         [](const auto& level) { return level.param; });

}  // namespace
