// Shared fixture of the vehicle tests: a runtime with physics over the game's content, a flat
// ground, the test car prefab, and helpers to run simulated time.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "GameTypes.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/raycast_vehicle.h"
#include "engine/runtime.h"
#include "vehicle/AIDriver.h"
#include "vehicle/CarController.h"
#include "vehicle/VehicleCamera.h"
#include "vehicle/VehicleSettings.h"
#include "support/test_support.h"

namespace vehicletest {

inline constexpr float kStep = 0.02f;

class VehicleTest : public ::testing::Test {
protected:
  VehicleTest() {
    eng::log::SetEcho(false);
    RegisterGameTypes();
    runtime_ = std::make_unique<eng::Runtime>(eng::RuntimeConfig{testsupport::GameContentDir()});
    world_ = &eng::InstallPhysics(*runtime_);
  }
  ~VehicleTest() override { eng::log::SetEcho(true); }

  eng::Runtime& rt() { return *runtime_; }
  eng::PhysicsWorld& world() { return *world_; }
  eng::Input& input() { return rt().Single<eng::Input>(); }
  VehicleSettings& settings() { return VehicleSettings::Instance(); }

  /// A static box whose top face is at height `top`, centred at (x, z).
  eng::SceneObject& Box(const std::string& name, eng::Vec3 size, float top = 0, float x = 0, float z = 0) {
    eng::SceneObject& o = rt().CreateObject(name);
    o.SetPosition({x, top - size.y * 0.5f, z});
    o.Add<eng::BoxCollider>().size = size;
    return o;
  }
  /// Flat ground reaching `half` metres every way from the origin, its top at 0.
  eng::SceneObject& Ground(float half = 2000) { return Box("Ground", {2 * half, 1, 2 * half}); }

  /// A copy of the test car standing at `position` facing `yawDegrees`, driven by code unless
  /// `devices` is set.
  CarController& SpawnCar(eng::Vec3 position = {}, float yawDegrees = 0, bool devices = false) {
    eng::SceneObject* prefab = rt().LoadTemplate("Cars/TestCar");
    EXPECT_NE(prefab, nullptr);
    eng::SceneObject* car = rt().Clone(*prefab, position, eng::Quat::FromEuler({0, yawDegrees, 0}));
    CarController* c = car->Get<CarController>();
    EXPECT_NE(c, nullptr);
    c->externalInput = !devices;
    return *c;
  }
  CarController& SpawnRunningCar(eng::Vec3 position = {}, float yawDegrees = 0) {
    CarController& c = SpawnCar(position, yawDegrees);
    c.StartEngine();
    Run(1.0f);
    return c;
  }

  /// Runs whole fixed steps, one per frame.
  void Steps(int count) {
    for (int i = 0; i < count; ++i) {
      input().BeginFrame();
      rt().Frame(kStep);
    }
  }
  void Run(float seconds) { Steps(static_cast<int>(std::lround(seconds / kStep))); }
  /// Runs until `done` holds or `limit` seconds pass; the seconds it took, or a negative number.
  float RunUntil(const std::function<bool()>& done, float limit) {
    const int steps = static_cast<int>(std::lround(limit / kStep));
    for (int i = 0; i < steps; ++i) {
      if (done()) return static_cast<float>(i) * kStep;
      Steps(1);
    }
    return done() ? limit : -1.0f;
  }

  /// How far the car's up axis leans from the world's, degrees.
  static float Lean(const CarController& car) {
    const float d = std::clamp(car.Owner().Up().Dot(eng::Vec3::Up()), -1.0f, 1.0f);
    return std::acos(d) * eng::kRadToDeg;
  }
  static float ForwardSpeed(const CarController& car) { return car.Vehicle()->ForwardSpeed(); }

private:
  std::unique_ptr<eng::Runtime> runtime_;
  eng::PhysicsWorld* world_ = nullptr;
};

}  // namespace vehicletest
