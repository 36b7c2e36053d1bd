// No car leaves a level's world: driven straight on at full throttle from each start point it stays
// inside the walls, and one pushed out past them, or dropped below the ground, is put back on a road.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>

#include "engine/clock.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "flow/GameController3.h"
#include "flow/SceneFlow.h"
#include "vehicle/CarController.h"
#include "support/test_support.h"
#include "level_runtime.h"

namespace {

constexpr float kStep = 0.02f;
constexpr float kGroundHalf = 300;  // m: every level's ground is 600 m square about the origin
constexpr float kWallFace = 288;    // m: the inner face of the walls round it
constexpr int kRoadLayer = 10;

/// A level loaded headless with its session started at one start point.
class LevelWorldEdge : public ::testing::Test {
protected:
  void Open(const std::string& level, int start) {
    eng::log::SetEcho(false);
    runtime_ = vehicletest::LoadLevel(level);
    if (HasFailure()) return;
    SceneTransaction::Instance().Put(GameController3::SPAWN_POSITION_TAG, start);
    Run(0.2f);
    session_ = runtime_->FindFirst<GameController3>();
    ASSERT_NE(session_, nullptr);
    ASSERT_EQ(session_->ChosenSpawnIndex(), start);
    car_ = session_->carController();
    ASSERT_NE(car_, nullptr);
  }
  void TearDown() override {
    runtime_.reset();
    eng::log::SetEcho(true);
  }
  void Run(float seconds) {
    const int steps = static_cast<int>(std::lround(seconds / kStep));
    for (int i = 0; i < steps; ++i) {
      runtime_->Single<eng::Input>().BeginFrame();
      runtime_->Frame(kStep);
    }
  }
  eng::SceneObject& Car() { return car_->Owner(); }
  bool OnARoad() {
    eng::PhysicsWorld* world = eng::PhysicsWorld::Of(*runtime_);
    return world && world->Raycast(Car().Position() + eng::Vec3{0, 0.5f, 0}, {0, -1, 0}, 2.5f, 1u << kRoadLayer).has_value();
  }

  eng::MemorySettingsStore store_;
  eng::ManualClock clock_;
  eng::services::Binding binding_{store_, clock_};
  std::unique_ptr<eng::Runtime> runtime_;
  GameController3* session_ = nullptr;
  CarController* car_ = nullptr;
};

class DrivenStraightOn : public LevelWorldEdge, public ::testing::WithParamInterface<std::tuple<std::string, int>> {};

// Full throttle, wheels straight, for 30 s: far enough to reach any edge from any start point.
// Whatever the car hits on the way, it is never outside the ground and never falls.
TEST_P(DrivenStraightOn, StaysInsideTheWorld) {
  const auto& [level, start] = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open(level, start));
  car_->externalInput = true;
  float farthest = 0, lowest = 1e9f, fastest = 0;
  for (int i = 0; i < 300; ++i) {
    car_->gasInput = 1;
    car_->brakeInput = 0;
    car_->steerInput = 0;
    Run(0.1f);
    const eng::Vec3 p = Car().Position();
    farthest = std::max({farthest, std::fabs(p.x), std::fabs(p.z)});
    lowest = std::min(lowest, p.y);
    fastest = std::max(fastest, car_->Speed());
  }
  EXPECT_GT(fastest, 60.0f) << "the car got going";
  EXPECT_LT(farthest, kWallFace + 3) << "got past the walls";
  EXPECT_GT(lowest, session_->fallResetHeight) << "fell out of the world";
}

INSTANTIATE_TEST_SUITE_P(EveryStartPoint, DrivenStraightOn,
                         ::testing::Combine(::testing::Values("Level1", "Level2", "Level3"), ::testing::Range(0, 4)),
                         [](const auto& p) { return std::get<0>(p.param) + "_Start" + std::to_string(std::get<1>(p.param)); });

struct Escape {
  const char* name;
  eng::Vec3 where;  // where the car is put, moving at `velocity` (m/s)
  eng::Vec3 velocity;
};

class PutBack : public LevelWorldEdge, public ::testing::WithParamInterface<std::tuple<std::string, Escape>> {};

// Past the wall, off the ground's edge, or under the ground: it falls, and once below the fall
// height it is back upright in a lane of the nearest road, inside the walls, standing still.
TEST_P(PutBack, ACarThatLeavesTheWorldLandsOnTheNearestRoad) {
  const auto& [level, escape] = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open(level, 0));
  eng::RigidBody* body = Car().Get<eng::RigidBody>();
  ASSERT_NE(body, nullptr);
  Car().SetPosition(escape.where);
  body->SetVelocity(escape.velocity);
  Run(5.0f);
  const eng::Vec3 p = Car().Position();
  SCOPED_TRACE("the car is at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")");
  EXPECT_GT(p.y, session_->fallResetHeight);
  EXPECT_LT(std::max(std::fabs(p.x), std::fabs(p.z)), kWallFace);
  EXPECT_TRUE(OnARoad());
  EXPECT_GT(Car().Up().y, 0.95f) << "upright";
  EXPECT_LT(car_->Speed(), 5.0f);
}

INSTANTIATE_TEST_SUITE_P(
    EveryLevel, PutBack,
    ::testing::Combine(::testing::Values("Level1", "Level2", "Level3"),
                       ::testing::Values(Escape{"PastTheEastWall", {kGroundHalf + 10, 3, 40}, {30, 0, 0}},
                                         Escape{"OffTheNorthEdge", {-50, 2, kGroundHalf + 2}, {0, 0, 10}},
                                         Escape{"UnderTheGround", {20, -12, -20}, {0, -5, 0}})),
    [](const auto& p) { return std::get<0>(p.param) + "_" + std::get<1>(p.param).name; });

}  // namespace
