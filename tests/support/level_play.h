// Playing a driving level headless as a player would: enter it, set the car down, let the computer
// driver take it along a route, take a race's gates, run until something happens. For test
// programs that link the app and the game's flow, missions and vehicles.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics.h"
#include "engine/runtime.h"
#include "flow/GameController3.h"
#include "missions/Checkpoints.h"
#include "missions/RaceSession.h"
#include "missions/TupleMissionController.h"
#include "support/game_fixture.h"
#include "vehicle/AIDriver.h"

namespace testsupport {

class LevelPlayFixture : public GameFixture {
protected:
  /// Loads the level `scene`, closes the controls dialog and finds the session and its car; a
  /// failure is reported by gtest (check HasFatalFailure in a caller that goes on).
  void EnterLevel(const std::string& scene) {
    Run("scene load " + scene);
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
  /// Puts the car down at (x, z) (world metres) facing `heading` (degrees), at rest, and lets the physics see it.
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
  /// Steps 60 frames a second until `done` holds or `seconds` have passed; whether it held.
  template <class F>
  bool RunUntil(F done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (done()) return true;
      host.Step(1);
    }
    return done();
  }
  /// Holds the player's car on the place behind the motorcade (`place`, the rear car's "Position")
  /// each frame, as a driver keeping station would, until the escort ends; whether it ended within
  /// `seconds`.
  bool KeepBehindMotorcade(const TupleMissionController& escort, eng::SceneObject& place, double seconds) {
    auto* body = Car().Get<eng::RigidBody>();
    return RunUntil([&] {
      Car().SetPosition(place.Position() + eng::Vec3{0, 0.6f, 0});
      Car().SetRotation(place.Rotation());
      if (body) body->SetVelocity({});
      return !escort.isStarted;
    }, seconds);
  }
  /// The car set down standing in the running race's live gate, facing through it, until the gate
  /// is taken; false when there is no live gate or it was not taken in 30 frames.
  bool TakeLiveGate(RaceSession& races) {
    Checkpoints* layout = races.Layout();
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
  /// Takes every gate of every lap of the running race in order (TakeLiveGate each), then lets the
  /// finish settle; a gate not taken fails the test (check HasFatalFailure in a caller that goes on).
  void TakeEveryGate(RaceSession& races, const RaceInfo& race) {
    const auto gates = static_cast<int>(races.Layout()->checkpoints.size());
    for (int lap = 0; lap < race.laps; ++lap)
      for (int k = 0; k < gates; ++k) ASSERT_TRUE(TakeLiveGate(races)) << "lap " << lap + 1 << ", gate " << k;
    Run("step 2");
  }
  /// Calls check(race, layout) for each of the level's races with that race's gate layout switched on.
  template <class F>
  void ForEachRaceLayout(RaceSession& races, F check) {
    for (size_t i = 0; i < races.races.size(); ++i) {
      RaceInfo* race = races.races[i].get();
      ASSERT_NE(race, nullptr);
      races.selector->SetLevel(static_cast<int32_t>(i));
      Checkpoints* layout = races.Layout();
      ASSERT_NE(layout, nullptr);
      check(*race, *layout);
    }
  }

  GameController3* session = nullptr;
};

}  // namespace testsupport
