// The raycast wheels under the car: with and without physics, wheel visuals, surfaces, a chassis
// rebuilt or moved by code, sleep, and the footprint rays.
#include <cmath>

#include "vehicle_fixture.h"
#include "support/test_support.h"

namespace vehicletest {
namespace {

// Spawns cars on flat ground, sets their inputs from code, advances time in 0.02 s steps and
// compares what the wheels report with numbers worked out from the scene. SetUp lays the ground
// before a test spawns a car, because SpawnRunningCar already runs one second and the car needs
// something to stand on. Inputs stay as set, so a later Run goes on driving. The first test keeps
// out of the fixture, whose constructor installs physics.
class Wheels : public VehicleTest {
protected:
  void SetUp() override { ground_ = &Ground(); }
  eng::RaycastVehicle& Vehicle(CarController& car) { return *car.Vehicle(); }
  eng::SceneObject* ground_ = nullptr;
};

TEST(WheelsWithoutPhysics, StayInertAtTheirRestLength) {
  eng::log::SetEcho(false);
  RegisterGameTypes();
  eng::Runtime rt(eng::RuntimeConfig{testsupport::GameContentDir()});
  eng::SceneObject* prefab = rt.LoadTemplate("Cars/TestCar");
  ASSERT_NE(prefab, nullptr);
  eng::SceneObject* car = rt.Clone(*prefab, {0, 1, 0}, eng::Quat::Identity());
  auto* v = car->Get<eng::RaycastVehicle>();
  auto* c = car->Get<CarController>();
  c->externalInput = true;
  c->StartEngine();
  c->gasInput = 1;
  for (int i = 0; i < 100; ++i) rt.Frame(kStep);
  EXPECT_FALSE(v->Simulated());
  EXPECT_EQ(v->GroundedCount(), 0);
  EXPECT_EQ(car->Position().y, 1);
  const eng::WheelSettings& w = v->wheels[0];
  // With no ray to shorten the suspension, the wheel hangs its whole rest length straight below
  // its connection point.
  EXPECT_EQ(v->WheelLocalPosition(0), (w.connection - eng::Vec3{0, w.restLength, 0}));
  EXPECT_EQ(c->Speed(), 0);
  EXPECT_TRUE(c->EngineRunning());
  eng::log::SetEcho(true);
}

TEST_F(Wheels, VisualsSitAtTheWheelsAndTurnWithTheSteering) {
  CarController& car = SpawnRunningCar();
  eng::RaycastVehicle& v = Vehicle(car);
  eng::SceneObject* fl = car.Owner().FindChild("Wheels/FL");
  ASSERT_EQ(v.wheels[0].visual.get(), fl);  // the prefab's reference points at the copy's own wheel
  car.steerInput = 1;
  Run(0.5f);
  EXPECT_LT((fl->Position() - v.WheelPosition(0)).Length(), 1e-4f);
  // The ground's top is at 0, so a wheel resting on it has its centre one radius up.
  EXPECT_NEAR(fl->Position().y, v.wheels[0].radius, 0.03f);
  const eng::Vec3 ahead = fl->Rotation() * eng::Vec3::Forward();
  // Yaw measured from +Z towards +X, so steering right comes out positive.
  const float steer = std::atan2(ahead.x, ahead.z) * eng::kRadToDeg;
  EXPECT_NEAR(steer, car.SteerAngle(), 0.5f);
  EXPECT_GT(steer, 20);
  // The rear wheels do not steer.
  const eng::Vec3 rear = car.Owner().FindChild("Wheels/RL")->Rotation() * eng::Vec3::Forward();
  EXPECT_NEAR(std::atan2(rear.x, rear.z), 0, 0.01f);
}

TEST_F(Wheels, ContactsNameTheSurfaceAndCarryTheLoad) {
  CarController& car = SpawnRunningCar();
  eng::RaycastVehicle& v = Vehicle(car);
  float load = 0;
  for (int i = 0; i < v.WheelCount(); ++i) {
    const eng::WheelContact& c = v.Contact(i);
    EXPECT_TRUE(c.grounded);
    EXPECT_EQ(c.surface.get(), ground_->Get<eng::Collider>());
    EXPECT_NEAR(c.point.y, 0, 1e-3f);
    EXPECT_NEAR(c.normal.y, 1, 1e-4f);
    load += c.load;
  }
  // The car has stood for a second, so the wheels together must carry its weight. Single shares
  // are not checked, as they depend on where the mass lies.
  const float weight = car.Owner().Get<eng::RigidBody>()->mass * 9.81f;
  EXPECT_NEAR(load, weight, weight * 0.02f);
  // An index past the last wheel must give an ungrounded contact.
  EXPECT_FALSE(v.Contact(99).grounded);
}

TEST_F(Wheels, KeepDrivingWhenTheChassisIsRebuilt) {
  CarController& car = SpawnRunningCar();
  car.gasInput = 1;
  Run(1);
  car.Owner().Get<eng::RigidBody>()->mass = 1500;  // the physics world makes a new body for it
  Run(2);
  EXPECT_EQ(Vehicle(car).GroundedCount(), 4);
  EXPECT_NEAR(car.Owner().Position().y, 0, 0.05f);
  EXPECT_GT(car.Speed(), 40);
  // A car going away mid-run leaves the others driving.
  CarController& other = SpawnRunningCar({10, 0, 0});
  rt().Destroy(&car.Owner());
  other.gasInput = 1;
  Run(1);
  EXPECT_GT(other.Speed(), 10);
}

TEST_F(Wheels, SettleWhereCodePutsTheCar) {
  CarController& car = SpawnRunningCar();
  car.Owner().SetPosition({100, 0.5f, -40});
  car.Owner().SetEuler({0, 45, 0});
  Run(2);
  const eng::Vec3 p = car.Owner().Position();
  EXPECT_NEAR(p.x, 100, 0.05f);
  EXPECT_NEAR(p.z, -40, 0.05f);
  EXPECT_NEAR(p.y, 0, 0.02f);
  EXPECT_LT(Lean(car), 0.5f);
  EXPECT_EQ(Vehicle(car).GroundedCount(), 4);
}

TEST_F(Wheels, ASleepingCarWakesWhenDriven) {
  CarController& car = SpawnRunningCar();
  eng::RigidBody& body = *car.Owner().Get<eng::RigidBody>();
  Run(4);
  // An ASSERT, since waking proves nothing about a car that never slept.
  ASSERT_TRUE(body.IsSleeping());
  EXPECT_EQ(Vehicle(car).GroundedCount(), 4);  // asleep, still standing on its wheels
  car.gasInput = 1;
  Run(1);
  EXPECT_FALSE(body.IsSleeping());
  EXPECT_GT(car.Speed(), 5);
}

TEST_F(Wheels, FootprintRaysMeetAKerbBeforeTheWheelCentreDoes) {
  // Where along the approach each setting first feels a 0.1 m step.
  auto firstRise = [&](bool footprint, float x) {
    // The step spans z from 5 to 15. Running at x = -20 and then x = 20 keeps the second car clear
    // of the first and its step.
    Box("Step", {4, 0.1f, 10}, 0.1f, x, 10);
    CarController& car = SpawnRunningCar({x, 0, 0});
    eng::RaycastVehicle& v = Vehicle(car);
    v.footprintRays = footprint;
    // Rolls without gas at 3 m/s, 0.06 m per step; 250 steps allow up to 15 m.
    car.Owner().Get<eng::RigidBody>()->SetVelocity({0, 0, 3});
    for (int i = 0; i < 250; ++i) {
      Steps(1);
      if (v.Contact(0).point.y > 0.05f) return v.WheelPosition(0).z;
    }
    // A car that never feels the step returns a value that fails the checks below for either
    // setting.
    return 1e9f;
  };
  const float centre = firstRise(false, -20);
  const float footprint = firstRise(true, 20);
  const float kerb = 10 - 5;  // the step's near edge
  // The tolerance covers the 0.06 m travelled between two samples.
  EXPECT_NEAR(centre, kerb, 0.1f);
  EXPECT_LT(footprint, kerb - 0.1f);
  // So the footprint must feel the kerb with the wheel centre between z = 4.66 and 4.9.
  EXPECT_GT(footprint, kerb - 0.34f);
}

}  // namespace
}  // namespace vehicletest
