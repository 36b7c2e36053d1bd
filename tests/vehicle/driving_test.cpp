// The driving model on a flat test track: pace, brakes, gears, engine, stability and handling presets.
#include <algorithm>
#include <cmath>

#include "vehicle_fixture.h"

namespace vehicletest {
namespace {

using Behavior = VehicleSettings::BehaviorType;

class Driving : public VehicleTest {
protected:
  void SetUp() override { Ground(); }
  eng::RigidBody& Body(CarController& car) { return *car.Owner().Get<eng::RigidBody>(); }
  /// Seconds of full throttle from rest until `kmh`, or a negative number within `limit`.
  float TimeTo(CarController& car, float kmh, float limit = 30) {
    car.gasInput = 1;
    return RunUntil([&] { return car.Speed() >= kmh; }, limit);
  }
};

struct PaceCase {
  Behavior behavior;
  float least, most;  // seconds from 0 to 100 km/h
};

class Pace : public Driving, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(Pace, ReachesHundredFromRestInAMidCarsTime) {
  settings().behaviorType = GetParam().behavior;
  CarController& car = SpawnRunningCar();
  const float t = TimeTo(car, 100);
  EXPECT_GE(t, GetParam().least);
  EXPECT_LE(t, GetParam().most);
  // Straight on, up through the gears, on all four wheels.
  EXPECT_NEAR(car.Owner().Position().x, 0, 1.0f);
  EXPECT_GE(car.CurrentGear(), 1);
  EXPECT_EQ(car.Vehicle()->GroundedCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(Behaviors, Pace,
                         ::testing::Values(PaceCase{Behavior::Simulator, 6, 14}, PaceCase{Behavior::SemiArcade, 6, 14},
                                           PaceCase{Behavior::Fun, 3, 10}));

TEST_F(Driving, BrakesToAStopAndStaysThere) {
  CarController& car = SpawnRunningCar();
  ASSERT_GT(TimeTo(car, 100), 0);
  car.gasInput = 0;
  car.brakeInput = 1;
  const float z = car.Owner().Position().z;
  const float t = RunUntil([&] { return car.Speed() < 0.5f; }, 10);
  ASSERT_GT(t, 0);
  const float distance = car.Owner().Position().z - z;
  // About 0.9 g: roughly 45 m from 100 km/h, not a wall and not a slide.
  EXPECT_GT(distance, 30);
  EXPECT_LT(distance, 60);
  EXPECT_TRUE(car.Owner().FindChild("Lamps/BrakeLightLeft")->ActiveSelf());
  Run(2);
  EXPECT_LT(car.Speed(), 0.05f);
}

TEST_F(Driving, ChangesIntoReverseAfterTheShiftDelayAndBacks) {
  CarController& car = SpawnRunningCar();
  car.ChangeGear(-1);
  Run(car.shiftDelay * 0.5f);
  EXPECT_TRUE(car.Shifting());
  EXPECT_EQ(car.CurrentGear(), 0);
  Run(car.shiftDelay);
  EXPECT_FALSE(car.Shifting());
  EXPECT_EQ(car.CurrentGear(), -1);
  EXPECT_EQ(car.Direction(), -1);

  car.gasInput = 0.6f;
  Run(3);
  EXPECT_LT(ForwardSpeed(car), -2.0f);
  EXPECT_GT(car.Speed(), 7.0f);  // reported without a sign
  EXPECT_LE(car.Speed(), car.maxReverseSpeed + 1);

  car.gasInput = 0;
  car.brakeInput = 1;
  ASSERT_GT(RunUntil([&] { return car.Speed() < 0.5f; }, 5), 0);
  car.brakeInput = 0;
  car.ChangeGear(0);
  Run(car.shiftDelay + 0.1f);
  EXPECT_EQ(car.Direction(), 1);
  car.gasInput = 1;
  Run(2);
  EXPECT_GT(ForwardSpeed(car), 5.0f);
}

TEST_F(Driving, StartingTakesUnderASecondWithTheEngineSoundRising) {
  CarController& car = SpawnCar();
  Run(0.5f);
  car.gasInput = 1;
  car.StartEngine();
  EXPECT_TRUE(car.EngineStarting());
  Run(0.3f);
  ASSERT_TRUE(car.engineSound);
  EXPECT_TRUE(car.engineSound->IsPlaying());
  const float early = car.engineSound->pitch;
  EXPECT_LT(car.Speed(), 0.5f);  // no drive while it starts
  const float t = RunUntil([&] { return car.EngineRunning(); }, 2);
  EXPECT_GT(t, 0);
  EXPECT_LE(t + 0.3f, 1.05f);
  EXPECT_GT(car.engineSound->pitch, early);
  EXPECT_GE(car.EngineRpm(), car.idleRpm * 0.9f);
  EXPECT_LE(car.EngineRpm(), car.MaxEngineRpm());
  Run(2);
  EXPECT_GT(car.Speed(), 10);
}

TEST_F(Driving, AKilledEngineDrivesNoMore) {
  CarController& car = SpawnRunningCar();
  ASSERT_GT(TimeTo(car, 50), 0);
  car.KillEngine();
  EXPECT_FALSE(car.EngineRunning());
  const float before = car.Speed();
  Run(3);
  EXPECT_LT(car.Speed(), before);
  EXPECT_FALSE(car.engineSound->IsPlaying());
  EXPECT_LT(car.EngineRpm(), 1);
  car.brakeInput = 1;
  RunUntil([&] { return car.Speed() < 0.1f; }, 10);
  car.brakeInput = 0;
  Run(3);
  EXPECT_LT(car.Speed(), 0.1f);  // the throttle is still held
}

TEST_F(Driving, WithoutControlTheCarIsFrozenInPlace) {
  CarController& car = SpawnRunningCar();
  car.canControl = false;
  car.gasInput = 1;
  car.steerInput = 1;
  Run(3);
  EXPECT_LT(car.Speed(), 0.1f);
  EXPECT_EQ(car.SteerAngle(), 0);
  car.canControl = true;
  Run(1);
  EXPECT_GT(car.Speed(), 5);
  EXPECT_GT(car.SteerAngle(), 5);
}

TEST_F(Driving, ComesToRestWithoutCreepOrJitter) {
  // Dropped from a little height, left alone, then watched for a second.
  CarController& car = SpawnCar({0, 0.1f, 0});
  Run(3);
  float most = 0;
  for (int i = 0; i < 50; ++i) {
    Steps(1);
    most = std::max(most, car.Speed());
  }
  EXPECT_LT(most, 0.05f);
  EXPECT_NEAR(car.Owner().Position().z, 0, 0.05f);
  EXPECT_EQ(car.Vehicle()->GroundedCount(), 4);
  // The wheels sit on the ground, the body on its springs.
  EXPECT_NEAR(car.Vehicle()->WheelPosition(0).y, car.Vehicle()->wheels[0].radius, 0.02f);
}

struct KerbCase {
  const char* name;
  float angle;  // degrees the kerb's line turns from square to the car's path
  Behavior behavior;
};

class Kerb : public Driving, public ::testing::WithParamInterface<KerbCase> {};

TEST_P(Kerb, AtFortyTheCarClimbsAndLeavesAKerbUpright) {
  settings().behaviorType = GetParam().behavior;
  // Up a 0.15 m kerb onto a pavement 6 m deep, and down its far side.
  Box("Kerb", {40, 0.15f, 6}, 0.15f, 0, 33).SetEuler({0, GetParam().angle, 0});
  CarController& car = SpawnRunningCar();
  Body(car).SetVelocity({0, 0, 40 / 3.6f});
  car.gasInput = 0.3f;
  float lean = 0, top = 0;
  for (int i = 0; i < 250; ++i) {
    Steps(1);
    lean = std::max(lean, Lean(car));
    top = std::max(top, car.Owner().Position().y);
  }
  EXPECT_GT(top, 0.1f);  // it did go up
  EXPECT_LT(lean, 20);
  EXPECT_LT(Lean(car), 2);
  EXPECT_GT(car.Owner().Position().z, 60);
  EXPECT_EQ(car.Vehicle()->GroundedCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(Angles, Kerb,
                         ::testing::Values(KerbCase{"Square", 0, Behavior::SemiArcade},
                                           KerbCase{"Glancing", 70, Behavior::SemiArcade},
                                           KerbCase{"GlancingNoAids", 70, Behavior::Simulator}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(Driving, AtTwoHundredFiftyItStaysOnTheRoad) {
  CarController& car = SpawnRunningCar();
  car.maxSpeed = 300;
  Body(car).SetVelocity({0, 0, 250 / 3.6f});
  car.gasInput = 1;
  float low = 1, high = -1;
  int airborne = 0;
  for (int i = 0; i < 250; ++i) {
    Steps(1);
    low = std::min(low, car.Owner().Position().y);
    high = std::max(high, car.Owner().Position().y);
    if (car.Vehicle()->GroundedCount() < 4) ++airborne;
  }
  EXPECT_GT(low, -0.1f);
  EXPECT_LT(high, 0.2f);
  EXPECT_EQ(airborne, 0);
  EXPECT_GT(car.Owner().Position().z, 300);
  EXPECT_GT(car.Speed(), 200);
  EXPECT_LT(Lean(car), 1);
}

struct SteerCase {
  float speedKmh, limit;
};

class SteerLimit : public Driving, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(SteerLimit, FallsWithSpeed) {
  CarController& car = SpawnCar();
  EXPECT_NEAR(car.SteerLimit(GetParam().speedKmh), GetParam().limit, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SteerLimit,
                         ::testing::Values(SteerCase{0, 35}, SteerCase{40, 19.5f}, SteerCase{90, 9.114f},
                                           SteerCase{150, 6.058f}, SteerCase{250, 4.774f}));

TEST_F(Driving, FullLockAtSpeedTurnsOnlyAsFarAsTheLimit) {
  settings().behaviorType = Behavior::Simulator;  // no steering help to add its own angle
  CarController& car = SpawnRunningCar();
  Body(car).SetVelocity({0, 0, 100 / 3.6f});
  car.steerInput = 1;
  Run(0.5f);
  EXPECT_GT(car.SteerAngle(), 0);
  EXPECT_NEAR(car.SteerAngle(), car.SteerLimit(car.Speed()), 1.5f);
  EXPECT_LT(car.SteerAngle(), car.maxSteerAngle * 0.6f);
  EXPECT_GT(car.Owner().Get<eng::RigidBody>()->AngularVelocity().y, 0.1f);  // turning right
}

/// The car held at a speed on full lock for six seconds: what it does in the last three.
struct Skidpad {
  float lateral = 0;  // m/s² towards the inside of the turn
  float slip = 0;     // degrees between where the car points and where it goes
};

class Presets : public Driving {
protected:
  Skidpad Circle(Behavior behavior, float kmh) {
    settings().behaviorType = behavior;
    CarController& car = SpawnRunningCar({}, 0);
    eng::RigidBody& body = Body(car);
    body.SetVelocity({0, 0, kmh / 3.6f});
    car.steerInput = 1;
    Skidpad out;
    int n = 0;
    for (int i = 0; i < 300; ++i) {
      car.gasInput = std::clamp((kmh - car.Speed()) * 0.2f, 0.0f, 1.0f);
      Steps(1);
      if (i < 150) continue;
      const eng::Vec3 v = body.Velocity();
      out.lateral += v.Length() * body.AngularVelocity().Dot(car.Owner().Up());
      out.slip += std::fabs(std::atan2(v.Dot(car.Owner().Right()), v.Dot(car.Owner().Forward()))) * eng::kRadToDeg;
      ++n;
    }
    out.lateral /= static_cast<float>(n);
    out.slip /= static_cast<float>(n);
    rt().Destroy(&car.Owner());
    Steps(1);
    return out;
  }
};

TEST_F(Presets, ChangeHowHardTheCarCanCorner) {
  const Skidpad simulator = Circle(Behavior::Simulator, 50);
  const Skidpad arcade = Circle(Behavior::SemiArcade, 50);
  const Skidpad fun = Circle(Behavior::Fun, 50);
  const Skidpad drift = Circle(Behavior::Drift, 80);
  const Skidpad simulatorFast = Circle(Behavior::Simulator, 80);
  // More grip, more cornering: about 0.75 g, 1.05 g and 1.4 g.
  EXPECT_GT(simulator.lateral, 5);
  EXPECT_GT(arcade.lateral, simulator.lateral * 1.2f);
  EXPECT_GT(fun.lateral, arcade.lateral * 1.15f);
  // The drift setting lets the tail go wide where the simulator's stays in line.
  EXPECT_GT(drift.slip, 15);
  EXPECT_LT(simulatorFast.slip, 5);
}

TEST_F(Presets, FollowTheSharedSettingsAndLeaveCustomCarsAsAuthored) {
  CarController& car = SpawnCar();
  const float authored = car.Vehicle()->wheels[2].frictionSlip;
  settings().behaviorType = Behavior::Fun;
  Steps(1);
  EXPECT_EQ(car.Behavior(), Behavior::Fun);
  EXPECT_FLOAT_EQ(car.Vehicle()->wheels[2].frictionSlip, authored * DrivingPreset::For(Behavior::Fun).rearGrip);
  settings().behaviorType = Behavior::Custom;
  Steps(1);
  EXPECT_FLOAT_EQ(car.Vehicle()->wheels[2].frictionSlip, authored * car.customHandling.rearGrip);
  EXPECT_FLOAT_EQ(car.Handling().tractionControl, car.customHandling.tractionControl);
}

}  // namespace
}  // namespace vehicletest
