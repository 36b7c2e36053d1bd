// World hazards around the player's car: deep water, path traffic, loose poles and trigger sensors.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/path_follower.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "engine/signal.h"
#include "vehicle/VehicleCamera.h"

namespace hazard {

/// Critically damped smoothing of `current` towards `target`: the usual spring that neither
/// overshoots nor stops short. `velocity` carries the rate between calls (units per second);
/// `smoothTime` is roughly the seconds it takes to get there, `maxSpeed` caps the rate, `dt` is the
/// step in seconds (0 or less changes nothing).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt);

/// True when the bit of the collider's object's layer is set in `mask`.
bool LayerCounts(uint32_t mask, const eng::Collider& collider);

}  // namespace hazard

/// On a deep-water trigger volume. A car that drives in sees the wasted overlay while the picture
/// drains of colour and game time slows to a stop, leaving the restart panel; driving out before
/// the stop puts everything back. Times in seconds.
class DrownController : public eng::Component {
  ENG_TYPE(DrownController, eng::Component)
public:
  eng::Ref<VehicleCamera> cameraController;
  eng::Ref<eng::PostEffect> colorCorrection;  // only its saturation is used
  float time = 5;              // smoothing time of the fade and the slow-down
  float timeTreshold = 0.05f;  // global time scale below which the game stops
  uint32_t collisionMask = eng::kAllLayers;
  float surfaceHeight = 0.5f;  // m from the volume's top up to the water's visible surface
  eng::Ref<eng::SceneObject> wastedGUI, restartGui;

  float defaultSaturation = 1, currentSaturation = 1;
  float saturationVelocity = 0, timeScaleVelocity = 0;
  VehicleCamera::CameraMode savedCameraMode = VehicleCamera::CameraMode::TPS;

  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerStay(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;
  static void Describe(eng::TypeBuilder<DrownController>& t);

private:
  std::vector<eng::Ref<eng::Collider>> inside_;  // counting colliders in the water now
  int64_t lastSinkStep_ = -1;                    // the fixed step that last moved the fade
  double lastSinkTime_ = -1;                     // real seconds at that step; -1 before the first
};

/// On a trigger sensor in front of a traffic car (a child of the car's object, which carries the
/// PathFollower). The car stands while anything on `collisionMask` is in the sensor and drives on
/// 2.1 s of game time after the last of them has left.
class TrafficCollision : public eng::Component {
  ENG_TYPE(TrafficCollision, eng::Component)
public:
  static constexpr float kResumeDelay = 2.1f;
  uint32_t collisionMask = 0;
  eng::Ref<eng::PathFollower> follower;  // the parent object's, found at start

  void OnStart() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerStay(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;
  static void Describe(eng::TypeBuilder<TrafficCollision>& t);

private:
  void Hold();
  eng::RoutineId resume_ = 0;
};

/// On each wheel of a traffic car: spins it while the car's path follower moves. It switches itself
/// on when the wheel's renderer becomes visible and off when it becomes invisible, so hidden wheels
/// cost nothing.
class TrafficWheel : public eng::Component {
  ENG_TYPE(TrafficWheel, eng::Component)
public:
  eng::Vec3 wheelDirection{1, 0, 0};  // the spin axis in the wheel's local space
  float speed = 5;                    // taken from the path follower at start when there is one
  eng::Ref<eng::PathFollower> follower;  // found on the wheel or its parents at start

  void OnBecameVisible() { SetEnabled(true); }
  void OnBecameInvisible() { SetEnabled(false); }
  void OnStart() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<TrafficWheel>& t);
};

/// A traffic-light pole: the first time the player's car touches it, it gets a rigid body of its
/// own and physics takes it over for good.
class svetofor : public eng::Component {
  ENG_TYPE(svetofor, eng::Component)
public:
  bool triggered = false;
  void OnContactBegin(const eng::Contact& contact) override;
  static void Describe(eng::TypeBuilder<svetofor>& t);
};

/// Shows `triggeredObjects` while a collider whose object is tagged `tagName` is in its trigger
/// volume; they are hidden at start and whenever the component is disabled.
class TriggeredObject : public eng::Component {
  ENG_TYPE(TriggeredObject, eng::Component)
public:
  std::vector<eng::Ref<eng::SceneObject>> triggeredObjects;
  std::string tagName = "Player";

  void OnStart() override;
  void OnDisable() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;
  static void Describe(eng::TypeBuilder<TriggeredObject>& t);

private:
  void ShowAll(bool shown);
};

/// A generic trigger sensor: raises `onCollide` when a collider on `collisionMask` enters, reads
/// collided while one stays, and clears as soon as one leaves (even if another is still inside;
/// the next physics step's stay sets it again).
class CollisionDetector : public eng::Component {
  ENG_TYPE(CollisionDetector, eng::Component)
public:
  uint32_t collisionMask = eng::kAllLayers;
  eng::Signal<eng::Collider&> onCollide;

  bool IsCollided() const { return isCollided_; }

  void OnDisable() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerStay(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;
  static void Describe(eng::TypeBuilder<CollisionDetector>& t);

private:
  bool isCollided_ = false;
};

/// Every CollisionDetector on its object and its (active) children, collected when enabled; the
/// group is collided when all of them are (an empty group always is).
class ColliderGroup : public eng::Component {
  ENG_TYPE(ColliderGroup, eng::Component)
public:
  std::vector<eng::Ref<CollisionDetector>> detectors;

  bool IsCollided() const;
  void OnEnable() override;
  static void Describe(eng::TypeBuilder<ColliderGroup>& t);
};
