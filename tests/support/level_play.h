// A driving level played headless as a player would: entered past the controls dialog, the car put
// down or handed to the computer driver, a race's gates taken one by one. Shared by the levels'
// mission and race scenarios so each level's test says only where things are.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics.h"
#include "engine/runtime.h"
#include "flow/GameController3.h"
#include "missions/Checkpoints.h"
#include "support/game_fixture.h"
#include "vehicle/AIDriver.h"

namespace testsupport {

class LevelPlay : public GameFixture {
protected:
  static constexpr uint32_t kRoadLayer = 1u << 10;

  /// Loads `level` with 40 l in the tank and closes the controls dialog; `session` is its owner.
  void EnterLevel(const std::string& level) {
    host.Store().SetFloat("gasoline", 40);
    Run("scene load " + level);
    Run("step 2");
    Run("click /Canvas/SelectControls/Box/BtnOk");
    Run("step 1");
    session = host.World().FindFirst<GameController3>();
    ASSERT_NE(session, nullptr);
    ASSERT_NE(session->GetPlayerCar(), nullptr);
  }
  eng::SceneObject& Car() { return *session->GetPlayerCar(); }
  eng::SceneObject* Find(const std::string& path) { return host.World().FindByPath(path); }
  bool Shown(const std::string& path) {
    eng::SceneObject* o = Find(path);
    return o && o->ActiveInHierarchy();
  }
  /// Whether a road surface lies under the point (x, z of `p`), within 1 m of the ground.
  bool OnRoad(eng::Vec3 p) {
    eng::PhysicsWorld* physics = eng::PhysicsWorld::Of(host.World());
    return physics && physics->Raycast({p.x, 0.5f, p.z}, {0, -1, 0}, 1.5f, kRoadLayer).has_value();
  }
  /// Puts the car down at (x, z) facing `heading` (degrees), at rest, and lets the physics see it.
  void Place(float x, float z, float heading) {
    Car().SetPosition({x, 0.6f, z});
    Car().SetEuler({0, heading, 0});
    if (auto* body = Car().Get<eng::RigidBody>()) {
      body->SetVelocity({});
      body->SetAngularVelocity({});
    }
    host.Step(2);
  }
  /// The computer driver takes the player's car along `points` (x, z) and stops at the last.
  void DriveAlong(const std::vector<eng::Vec2>& points) {
    eng::SceneObject& route = host.World().CreateObject("TestRoute");
    for (size_t i = 0; i < points.size(); ++i)
      host.World().CreateObject("P" + std::to_string(i), &route).SetPosition({points[i].x, 0.02f, points[i].y});
    AIDriver& ai = Car().Add<AIDriver>();
    ai.waypointsContainer = &route;
    ai.loop = false;
    ai.waypointPassRadius = 8;
    ai.maxSpeed = 60;
  }
  /// Steps frames until `done` holds or `seconds` of game time pass; whether it held.
  template <class F>
  bool RunUntil(F done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (done()) return true;
      host.Step(1);
    }
    return done();
  }
  /// Holds the car on `place` (at rest, turned as it is), as a driver keeping station behind a
  /// motorcade would, until `done` holds; false after `seconds` of game time.
  template <class F>
  bool HoldOn(const eng::SceneObject& place, F done, double seconds) {
    eng::RigidBody* body = Car().Get<eng::RigidBody>();
    return RunUntil([&] {
      Car().SetPosition(place.Position() + eng::Vec3{0, 0.6f, 0});
      Car().SetRotation(place.Rotation());
      if (body) body->SetVelocity({});
      return done();
    }, seconds);
  }
  /// The car set down standing in the layout's live gate, facing through it, until the gate is
  /// taken; false when there is no live gate or it is not taken within 30 frames.
  bool TakeLiveGate(const Checkpoints* layout) {
    eng::SceneObject* gate = layout ? layout->LiveGate() : nullptr;
    if (!gate) return false;
    for (int i = 0; i < 30 && gate->ActiveSelf(); ++i) {
      if (eng::RigidBody* body = Car().Get<eng::RigidBody>()) {
        body->SetVelocity({});
        body->SetAngularVelocity({});
      }
      Car().SetPosition(gate->Position() + eng::Vec3{0, 0.3f, 0});
      Car().SetRotation(gate->Rotation());
      host.Step(1);
    }
    return !gate->ActiveSelf();
  }

  GameController3* session = nullptr;
};

}  // namespace testsupport
