// Every driving level as its scene file builds it (the town, the hills, the coast): a clean load, start points on the road, traffic that keeps to its lanes and waits behind obstacles, gas stations a car can pull into, and water it can drive into.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/path_follower.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "engine/shape_mesh.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "flow/GameController3.h"
#include "flow/SceneFlow.h"
#include "vehicle/CarController.h"
#include "vehicle/Gasoline.h"
#include "vehicle/Hazards.h"
#include "support/test_support.h"
#include "level_runtime.h"

namespace {

constexpr float kStep = 0.02f;
constexpr int kRoadLayer = 10;     // road surfaces, as the level generator puts them
constexpr int kPlayerLayer = 8;    // the player's car

/// A level loaded headless the way the game host loads it, with its session started.
class LevelWorld : public ::testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    eng::log::SetEcho(false);
    runtime_ = vehicletest::LoadLevel(GetParam());
    if (HasFailure()) return;
    Run(0.2f);
    world_ = eng::PhysicsWorld::Of(*runtime_);
    ASSERT_NE(world_, nullptr);
  }
  void TearDown() override {
    runtime_.reset();
    eng::log::SetEcho(true);
  }

  eng::Runtime& rt() { return *runtime_; }
  eng::PhysicsWorld& physics() { return *world_; }
  void Run(float seconds) {
    const int steps = static_cast<int>(std::lround(seconds / kStep));
    for (int i = 0; i < steps; ++i) {
      runtime_->Single<eng::Input>().BeginFrame();
      runtime_->Frame(kStep);
    }
  }
  eng::SceneObject& At(const std::string& path) {
    eng::SceneObject* o = rt().FindByPath(path);
    EXPECT_NE(o, nullptr) << path;
    if (!o) throw std::runtime_error("no " + path);
    return *o;
  }
  /// The road hit straight below `p` (from half a metre above it), or nothing.
  std::optional<eng::RaycastHit> RoadBelow(eng::Vec3 p, float reach = 1.5f) {
    return physics().Raycast(p + eng::Vec3{0, 0.5f, 0}, {0, -1, 0}, reach, 1u << kRoadLayer);
  }

  eng::MemorySettingsStore store_;
  eng::ManualClock clock_;
  eng::services::Binding binding_{store_, clock_};
  eng::LogCapture log_;
  std::unique_ptr<eng::Runtime> runtime_;
  eng::PhysicsWorld* world_ = nullptr;
};

TEST_P(LevelWorld, LoadsCleanlyAndSpawnsThePlayerAtTheFirstStartPoint) {
  for (const eng::LogLine& l : log_.Lines())
    EXPECT_LT(l.level, eng::LogLevel::Warning) << l.message;
  GameController3* session = rt().FindFirst<GameController3>();
  ASSERT_NE(session, nullptr);
  eng::SceneObject* car = session->GetPlayerCar();
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->Layer(), kPlayerLayer) << "the level's masks count the player's car by this layer";
  const eng::Vec3 start = At("/StartPoints").Child(0)->Position();
  EXPECT_LT((car->Position() - start).Length(), 0.5f);
  EXPECT_NE(rt().FindByPath("/Missions"), nullptr);
}

TEST_P(LevelWorld, EveryStartPointStandsOnARoadWithGroundBelow) {
  eng::SceneObject& points = At("/StartPoints");
  ASSERT_GE(points.ChildCount(), 4u) << "the level selection offers four start points";
  for (size_t i = 0; i < points.ChildCount(); ++i) {
    SCOPED_TRACE("start point " + std::to_string(i));
    const eng::Vec3 p = points.Child(i)->Position();
    const auto road = RoadBelow(p);
    ASSERT_TRUE(road.has_value()) << "no road under (" << p.x << ", " << p.y << ", " << p.z << ")";
    EXPECT_LT(std::fabs(road->point.y - p.y), 1.0f);
    // Nothing stands on the road there: the first solid thing below on any layer but the car's own
    // is the road itself.
    const auto any = physics().Raycast(p + eng::Vec3{0, 3, 0}, {0, -1, 0}, 4, eng::kAllLayers & ~(1u << kPlayerLayer), false);
    ASSERT_TRUE(any.has_value());
    EXPECT_EQ(any->collider, road->collider);
  }
  // The first start point is on a straight near the level's middle.
  const eng::Vec3 first = points.Child(0)->Position();
  const auto road = RoadBelow(first);
  ASSERT_TRUE(road.has_value());
  const eng::ShapeMesh* piece = road->collider->Owner().Get<eng::ShapeMesh>();
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->shape, "roadStraight");
  EXPECT_LT(std::hypot(first.x, first.z), 50.0f);
}

TEST_P(LevelWorld, TrafficRoutesKeepToTheRoadAndTheCarsGoRound) {
  std::vector<eng::PathFollower*> cars;
  for (eng::PathFollower* f : rt().FindAll<eng::PathFollower>()) cars.push_back(f);
  ASSERT_GE(cars.size(), 2u);
  // The traffic's routes; the walkers' paths on the pavements are not roads.
  for (const eng::WaypointPath* path : rt().FindByPath("/Traffic")->FindAllInChildren<eng::WaypointPath>()) {
    SCOPED_TRACE(path->Owner().Name());
    const eng::PathShape shape = path->Sample();
    ASSERT_GT(shape.Length(), 100.0f);
    for (float d = 0; d < shape.Length(); d += 2.0f) {
      const eng::Vec3 p = shape.PointAt(d);
      ASSERT_TRUE(RoadBelow(p).has_value()) << "off the road " << d << " m along, at (" << p.x << ", " << p.z << ")";
    }
  }
  std::vector<eng::Vec3> before;
  for (eng::PathFollower* f : cars) before.push_back(f->Owner().Position());
  Run(2.0f);
  for (size_t i = 0; i < cars.size(); ++i) {
    SCOPED_TRACE(cars[i]->Owner().Name());
    EXPECT_FALSE(cars[i]->IsPaused());
    EXPECT_GT((cars[i]->Owner().Position() - before[i]).Length(), 0.7f * cars[i]->speed * 2.0f);
  }
}

TEST_P(LevelWorld, ATrafficCarWaitsBehindAnObstacleAndDrivesOnAfterItLeaves) {
  eng::PathFollower* follower = rt().FindAll<eng::PathFollower>().front();
  ASSERT_NE(follower, nullptr);
  eng::SceneObject& car = follower->Owner();
  // A crate on the player's layer a few metres ahead, in the car's lane.
  eng::SceneObject& crate = rt().CreateObject("Crate");
  crate.SetLayer(kPlayerLayer);
  crate.SetPosition(car.Position() + car.Forward() * 5.0f + eng::Vec3{0, 0.8f, 0});
  crate.Add<eng::BoxCollider>().size = {1.5f, 1.5f, 1.5f};
  Run(0.5f);
  EXPECT_TRUE(follower->IsPaused());
  const eng::Vec3 held = car.Position();
  Run(3.0f);
  EXPECT_LT((car.Position() - held).Length(), 0.05f) << "it stands while the crate is there";
  EXPECT_GT((crate.Position() - car.Position()).Length(), 2.5f) << "and stopped short of it";

  crate.SetActive(false);
  Run(1.5f);
  EXPECT_LT((car.Position() - held).Length(), 0.05f) << "it waits a moment after the way clears";
  Run(1.5f);
  EXPECT_FALSE(follower->IsPaused());
  EXPECT_GT((car.Position() - held).Length(), 2.0f);
}

TEST_P(LevelWorld, ACarPullingIntoEitherGasStationReachesAPumpThatFillsIt) {
  std::vector<GasStationTrigger*> stations = rt().FindAll<GasStationTrigger>();
  ASSERT_GE(stations.size(), 2u);
  GameController3* session = rt().FindFirst<GameController3>();
  ASSERT_NE(session, nullptr);
  CarController* car = session->carController();
  ASSERT_NE(car, nullptr);
  Gasoline* tank = car->Owner().Get<Gasoline>();
  ASSERT_NE(tank, nullptr);
  car->externalInput = true;
  for (GasStationTrigger* station : stations) {
    SCOPED_TRACE(station->Owner().Path());
    eng::SceneObject* place = station->place.get();
    ASSERT_NE(place, nullptr);
    EXPECT_FALSE(place->ActiveSelf()) << "shown only while the player is in the approach zone";
    // From the street side of the forecourt, straight in between the pumps.
    const eng::SceneObject& forecourt = *station->Owner().Parent();
    car->Owner().SetPosition(forecourt.Position() + forecourt.Forward() * 9.0f + eng::Vec3{0, 0.1f, 0});
    car->Owner().SetRotation(forecourt.Rotation() * eng::Quat::FromEuler({0, 180, 0}));
    car->Owner().Get<eng::RigidBody>()->SetVelocity({});
    // Half a tank, so the fill lasts long enough to be seen (a full one closes the pump at once).
    tank->gasoline = 50;
    car->gasInput = 0.25f;
    car->brakeInput = 0;
    float waited = 0;
    while (!tank->refueling && waited < 10.0f) {
      Run(0.1f);
      waited += 0.1f;
    }
    EXPECT_TRUE(place->ActiveSelf());
    EXPECT_TRUE(tank->refueling) << "the car got to (" << car->Owner().Position().x << ", " << car->Owner().Position().z << ")";
    car->gasInput = 0;
    car->brakeInput = 1;
    Run(0.5f);
    EXPECT_TRUE(tank->refueling) << "still at the pump";
    EXPECT_GT(tank->gasoline, 50.0f);
    // Out the way it came: off the pump, which stops the fill, then off the forecourt, which
    // hides the pump place again.
    car->Owner().SetPosition(forecourt.Position() + forecourt.Forward() * 7.0f + eng::Vec3{0, 0.1f, 0});
    car->Owner().Get<eng::RigidBody>()->SetVelocity({});
    Run(0.3f);
    EXPECT_FALSE(tank->refueling);
    EXPECT_TRUE(place->ActiveSelf());
    car->Owner().SetPosition(At("/StartPoints").Child(0)->Position() + eng::Vec3{0, 0.1f, 0});
    car->Owner().Get<eng::RigidBody>()->SetVelocity({});
    Run(0.3f);
    EXPECT_FALSE(place->ActiveSelf());
  }
}

/// Where each level's road runs down into its water: a point in the lane towards it, and the heading.
struct WaterWay {
  const char* level;
  eng::Vec3 lane;
  float heading;
};
constexpr WaterWay kWaterWays[] = {{"Level1", {-80, 0.05f, -2}, 270}, {"Level2", {120, 0.05f, 8}, 90}, {"Level3", {136, 0.05f, -2}, 90}};

TEST_P(LevelWorld, TheWaterTakesACarDrivenDownTheRoadIntoIt) {
  const WaterWay* way = nullptr;
  for (const WaterWay& w : kWaterWays)
    if (std::string(w.level) == GetParam()) way = &w;
  ASSERT_NE(way, nullptr) << "no road into the water listed for " << GetParam();
  DrownController* drown = rt().FindFirst<DrownController>();
  ASSERT_NE(drown, nullptr);
  ASSERT_NE(drown->wastedGUI.get(), nullptr);
  ASSERT_NE(drown->restartGui.get(), nullptr);
  ASSERT_NE(drown->colorCorrection.get(), nullptr);
  const eng::Bounds deep = drown->Owner().Get<eng::BoxCollider>()->WorldBounds();
  const eng::Vec3 water = At(drown->Owner().Parent()->Path() + "/Water").Position();
  EXPECT_LT(deep.max.y, water.y) << "the deep zone lies under the surface";

  // The session's car, put on the spur road facing the lake and driven straight on.
  GameController3* session = rt().FindFirst<GameController3>();
  ASSERT_NE(session, nullptr);
  CarController* car = session->carController();
  ASSERT_NE(car, nullptr);
  eng::SceneObject& body = car->Owner();
  ASSERT_TRUE(RoadBelow(way->lane).has_value()) << "a road leads to the water";
  body.SetPosition(way->lane);
  body.SetRotation(eng::Quat::FromEuler({0, way->heading, 0}));
  car->externalInput = true;
  car->gasInput = 0.5f;
  float waited = 0;
  while (!drown->wastedGUI->ActiveSelf() && waited < 15.0f) {
    Run(0.1f);
    waited += 0.1f;
  }
  ASSERT_TRUE(drown->wastedGUI->ActiveSelf()) << "the car reached (" << body.Position().x << ", " << body.Position().y << ")";
  EXPECT_LT(body.Position().y, water.y);
  EXPECT_LT(waited, 10.0f);
  Run(1.0f);
  EXPECT_LT(rt().Time().timeScale, 0.99f) << "the game slows down";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelWorld, ::testing::Values("Level1", "Level2", "Level3"),
                         [](const auto& level) { return std::string(level.param); });

}  // namespace
