// The follow camera's views and the computer driver on its routes.
#include <cmath>
#include <string>
#include <vector>

#include "vehicle/Hazards.h"
#include "vehicle_fixture.h"

namespace vehicletest {
namespace {

using Mode = VehicleCamera::CameraMode;

class CameraAndAI : public VehicleTest {
protected:
  void SetUp() override { Ground(); }

  VehicleCamera& Camera(CarController& car) {
    VehicleCamera& cam = rt().CreateObject("MainCamera").Add<VehicleCamera>();
    cam.SetPlayerCar(&car.Owner());
    return cam;
  }

  /// A route of `n` waypoints on a circle of `radius` through the origin, clockwise seen from
  /// above, starting at the origin heading along +x.
  eng::SceneObject& Circle(int n, float radius) {
    eng::SceneObject& route = rt().CreateObject("Route");
    for (int i = 0; i < n; ++i) {
      const float a = 2 * eng::kPi * static_cast<float>(i) / static_cast<float>(n);
      rt().CreateObject(std::to_string(i), &route).SetPosition({radius * std::sin(a), 0, radius - radius * std::cos(a)});
    }
    return route;
  }
  eng::SceneObject& Line(std::vector<float> zs) {
    eng::SceneObject& route = rt().CreateObject("Route");
    for (size_t i = 0; i < zs.size(); ++i) rt().CreateObject(std::to_string(i), &route).SetPosition({0, 0, zs[i]});
    return route;
  }
  AIDriver& Driver(CarController& car, eng::SceneObject& route) {
    AIDriver& ai = car.Owner().Add<AIDriver>();
    ai.waypointsContainer = &route;
    return ai;
  }
};

// ---- camera -----------------------------------------------------------------------------------------

struct CycleCase {
  const char* name;
  std::vector<Mode> disabled;
  Mode start;
  std::vector<Mode> next;  // what each ChangeCamera gives, in turn
};

class CameraCycle : public CameraAndAI, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(CameraCycle, GoesToTheNextEnabledView) {
  CarController& car = SpawnCar();
  VehicleCamera& cam = Camera(car);
  for (Mode m : GetParam().disabled) {
    bool* flags[] = {&cam.useTPS, &cam.useFPS, &cam.useWHEEL, &cam.useFIXED, &cam.useCINEMATIC, &cam.useTOP, &cam.useORBIT};
    *flags[static_cast<int>(m)] = false;
  }
  cam.SetCameraMode(GetParam().start);
  for (Mode expected : GetParam().next) {
    cam.ChangeCamera();
    EXPECT_EQ(static_cast<int>(cam.GetCameraMode()), static_cast<int>(expected));
    Steps(1);  // each view places the camera without trouble
  }
}

INSTANTIATE_TEST_SUITE_P(
    Views, CameraCycle,
    ::testing::Values(
        CycleCase{"AllOn", {}, Mode::TPS, {Mode::FPS, Mode::WHEEL, Mode::FIXED, Mode::CINEMATIC, Mode::TOP, Mode::ORBIT, Mode::TPS}},
        CycleCase{"SomeOff", {Mode::WHEEL, Mode::TOP}, Mode::TPS, {Mode::FPS, Mode::FIXED, Mode::CINEMATIC, Mode::ORBIT, Mode::TPS}},
        CycleCase{"AfterOrbitBackToTps", {Mode::ORBIT}, Mode::TOP, {Mode::TPS, Mode::FPS}},
        CycleCase{"FromADisabledView", {Mode::FPS}, Mode::FPS, {Mode::WHEEL}},
        CycleCase{"OnlyOne", {Mode::FPS, Mode::WHEEL, Mode::FIXED, Mode::CINEMATIC, Mode::TOP, Mode::ORBIT}, Mode::TPS, {Mode::TPS, Mode::TPS}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(CameraAndAI, ChasesBehindAndLooksAtTheCar) {
  CarController& car = SpawnRunningCar({}, 90);  // facing +x
  VehicleCamera& cam = Camera(car);
  car.gasInput = 0.5f;
  Run(3);
  const eng::Vec3 carPos = car.Owner().Position(), camPos = cam.Owner().Position();
  const eng::Vec3 back = camPos - carPos;
  EXPECT_LT(back.x, -3);  // behind
  EXPECT_LT(std::fabs(back.z), 2);
  EXPECT_GT(camPos.y, 1);
  const eng::Vec3 toCar = (carPos + eng::Vec3{0, cam.lookHeight, 0} - camPos).Normalized();
  EXPECT_GT(cam.Owner().Forward().Dot(toCar), 0.98f);
}

TEST_F(CameraAndAI, FirstPersonSitsOnTheDriversSeat) {
  CarController& car = SpawnRunningCar({}, 30);
  VehicleCamera& cam = Camera(car);
  cam.SetCameraMode(Mode::FPS);
  Steps(1);
  const eng::SceneObject* seat = car.Owner().FindChild("FpsCamera");
  EXPECT_LT((cam.Owner().Position() - seat->Position()).Length(), 0.01f);
  EXPECT_GT(cam.Owner().Forward().Dot(car.Owner().Forward()), 0.999f);
}

struct ObstacleCase {
  const char* name;
  eng::Vec3 size;
  float top, z;  // the box behind the car: its top and centre
};

class CameraClearance : public CameraAndAI, public ::testing::WithParamInterface<ObstacleCase> {};

TEST_P(CameraClearance, KeepsOutOfWhatIsBehindTheCar) {
  const ObstacleCase& c = GetParam();
  Box("Obstacle", c.size, c.top, 0, c.z);
  CarController& car = SpawnRunningCar();
  VehicleCamera& cam = Camera(car);
  Run(1);
  const eng::Vec3 p = cam.Owner().Position();
  const bool inside = std::fabs(p.x) < c.size.x * 0.5f && p.y < c.top && p.y > c.top - c.size.y &&
                      std::fabs(p.z - c.z) < c.size.z * 0.5f;
  EXPECT_FALSE(inside) << "camera at " << p.x << ", " << p.y << ", " << p.z;
  EXPECT_GT(p.y, 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Behind, CameraClearance,
                         ::testing::Values(ObstacleCase{"Wall", {10, 4, 0.5f}, 4, -4},
                                           ObstacleCase{"Hill", {10, 3, 20}, 2.5f, -14}),
                         [](const auto& c) { return std::string(c.param.name); });

/// Whether a camera there is clear of every solid collider, the car's included: the near plane
/// reaches about 0.3 m, so a little less than that must be free around it.
bool OutsideEverything(eng::PhysicsWorld& world, eng::Vec3 at) { return world.OverlapSphere(at, 0.2f, eng::kAllLayers, false).empty(); }

struct ReverseCase {
  const char* name;
  float wallYaw;   // degrees the wall behind the car is turned
  float wallTop;   // m; a low wall leaves the view over it free
};

class CameraReversing : public CameraAndAI, public ::testing::WithParamInterface<ReverseCase> {};

// The car backs into a wall 6 m behind it, stops against it, then pulls away and stops again: the
// camera never stands in the wall, the car or the ground, and stands behind the car at its chasing
// distance again within 2 s of each stop.
TEST_P(CameraReversing, StaysOutOfTheWallAndSettlesBehindTheCar) {
  const ReverseCase& c = GetParam();
  Box("Wall", {12, c.wallTop, 0.6f}, c.wallTop, 0, -6).SetEuler({0, c.wallYaw, 0});
  CarController& car = SpawnRunningCar();
  VehicleCamera& cam = Camera(car);
  int inside = 0;
  eng::Vec3 worst;
  auto drive = [&](float seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i) {
      Steps(1);
      if (!OutsideEverything(world(), cam.Owner().Position()) && inside++ == 0) worst = cam.Owner().Position();
    }
  };
  auto behind = [&] {
    const eng::Vec3 back = cam.Owner().Position() - car.Owner().Position();
    return back.Dot(car.Owner().Forward());  // negative behind the car
  };
  const float chase = std::hypot(cam.distance, cam.height - cam.pivotHeight);

  // Into the gear, throttle for a while, then brake and stand for 2 s.
  auto leg = [&](int gear, float gas, float seconds) {
    car.brakeInput = 0;
    car.ChangeGear(gear);
    drive(car.shiftDelay + 0.2f);
    car.gasInput = gas;
    drive(seconds);
    car.gasInput = 0;
    car.brakeInput = 1;
    drive(2);
  };
  leg(-1, 0.7f, 4);  // into the wall
  EXPECT_LT(car.Owner().Position().z, -2.5f) << "the car never reached the wall";
  EXPECT_LT(behind(), 0);
  leg(0, 0.6f, 2.5f);  // away from it
  EXPECT_EQ(inside, 0) << "the camera stood inside a collider at " << worst.x << ", " << worst.y << ", " << worst.z;
  const eng::Vec3 pivot = car.Owner().Position() + eng::Vec3{0, cam.pivotHeight, 0};
  EXPECT_NEAR((cam.Owner().Position() - pivot).Length(), chase, 0.1f * chase) << "not back out to its distance";
  EXPECT_LT(behind(), -0.9f * cam.distance);
}

INSTANTIATE_TEST_SUITE_P(Walls, CameraReversing,
                         ::testing::Values(ReverseCase{"Square", 0, 4}, ReverseCase{"Slanted", 30, 4},
                                           ReverseCase{"HighAndSlanted", -25, 12}, ReverseCase{"Low", 0, 1.2f}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(CameraAndAI, CameraKeepsAboveDeepWater) {
  // Deep water behind the car: its volume's top at 1 m, the surface half a metre above that.
  eng::SceneObject& water = rt().CreateObject("DeepWater");
  water.SetPosition({0, -1, -20});
  auto& volume = water.Add<eng::BoxCollider>();
  volume.size = {20, 4, 30};
  volume.isTrigger = true;
  water.Add<DrownController>().collisionMask = 0;  // the car on the bank is not drowning
  CarController& car = SpawnRunningCar();
  VehicleCamera& cam = Camera(car);
  cam.height = 0.6f;  // it would chase below the surface
  Run(1);
  EXPECT_GE(cam.Owner().Position().y, 1.5f + cam.waterClearance - 1e-3f);
}

// ---- computer driver ----------------------------------------------------------------------------------

TEST_F(CameraAndAI, DriverCompletesALapOfASmallClosedRoute) {
  eng::SceneObject& route = Circle(8, 35);
  CarController& car = SpawnCar({-8, 0, 0}, 90);
  AIDriver& ai = Driver(car, route);
  float wander = 0;
  const float t = RunUntil(
      [&] {
        const eng::Vec3 p = car.Owner().Position();
        wander = std::max(wander, std::fabs((p - eng::Vec3{0, p.y, 35}).Length() - 35));
        return ai.Lap() >= 1;
      },
      40);
  ASSERT_GT(t, 0) << "passed " << ai.PassedWaypoints() << " waypoints";
  EXPECT_EQ(ai.PassedWaypoints(), 8);
  EXPECT_EQ(ai.CurrentWaypoint(), 0);
  EXPECT_LT(t, 25);
  EXPECT_LT(wander, 10);  // on the route, from the start point's 8 m away
  EXPECT_TRUE(car.externalInput);
  ASSERT_GT(RunUntil([&] { return ai.Lap() >= 2; }, 25), 0);
  EXPECT_EQ(ai.PassedWaypoints(), 16);
}

TEST_F(CameraAndAI, DriverResetStartsTheRouteOver) {
  eng::SceneObject& route = Circle(8, 35);
  CarController& car = SpawnCar({-8, 0, 0}, 90);
  AIDriver& ai = Driver(car, route);
  ASSERT_GT(RunUntil([&] { return ai.PassedWaypoints() >= 3; }, 20), 0);
  ai.waypointPassRadius = 5;
  ai.ignoreWaypoints = true;
  ai.lap = 2;
  ai.Reset();
  EXPECT_EQ(ai.CurrentWaypoint(), 0);
  EXPECT_EQ(ai.PassedWaypoints(), 0);
  EXPECT_EQ(ai.Lap(), 0);
  EXPECT_EQ(ai.waypointPassRadius, 40);
  EXPECT_FALSE(ai.ignoreWaypoints);
  // It heads back for the first waypoint and counts from there.
  ASSERT_GT(RunUntil([&] { return ai.PassedWaypoints() >= 1; }, 30), 0);
  EXPECT_EQ(ai.CurrentWaypoint(), 1);
}

struct StopCase {
  const char* name;
  bool parkedCar;  // a car stands on the route at z = 60
  float least, most;  // where the driver's car comes to rest
};

class DriverStops : public CameraAndAI, public ::testing::WithParamInterface<StopCase> {};

TEST_P(DriverStops, ForWhatIsInFrontAndAtTheEndOfAnOpenRoute) {
  const StopCase& c = GetParam();
  eng::SceneObject& route = Line({20, 60, 100});
  CarController* parked = c.parkedCar ? &SpawnCar({0, 0, 60}) : nullptr;
  CarController& car = SpawnCar({0, 0, 0});
  AIDriver& ai = Driver(car, route);
  ai.loop = false;
  ai.maxSpeed = 60;
  Run(20);
  EXPECT_LT(car.Speed(), 1);
  EXPECT_GT(car.Owner().Position().z, c.least);
  EXPECT_LT(car.Owner().Position().z, c.most);
  if (parked) {
    EXPECT_NEAR(parked->Owner().Position().z, 60, 0.1f);  // never touched
    EXPECT_GE(ai.ObstacleDistance(), 0);
  } else {
    EXPECT_EQ(ai.Lap(), 1);  // it passed the last waypoint
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverStops,
                         ::testing::Values(StopCase{"CarAhead", true, 45, 55}, StopCase{"RouteEnd", false, 95, 106}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(CameraAndAI, ADisabledDriverBrakesItsCarToAStop) {
  eng::SceneObject& route = Line({50, 100, 400});
  CarController& car = SpawnCar();
  AIDriver& ai = Driver(car, route);
  ai.loop = false;
  ASSERT_GT(RunUntil([&] { return car.Speed() > 40; }, 15), 0);
  ai.SetEnabled(false);
  EXPECT_EQ(car.gasInput, 0);
  EXPECT_EQ(car.brakeInput, 1);
  EXPECT_GT(RunUntil([&] { return car.Speed() < 0.5f; }, 5), 0);
  Run(1);
  EXPECT_LT(car.Speed(), 0.05f);
}

}  // namespace
}  // namespace vehicletest
