// The camera rig that follows the player's car in one of seven views.
#pragma once

#include <cstdint>

#include "engine/scene_object.h"

/// Sits on the object that carries the scene's Camera and moves that object only, after every
/// frame's updates. Views, cycled by ChangeCamera in this order: TPS (chasing behind), FPS (the
/// driver's eyes), WHEEL (low by the front wheel), FIXED (rigidly behind, no smoothing), CINEMATIC
/// (from the roadside ahead, moving on once the car has passed), TOP (high above) and ORBIT
/// (around the car, turned by dragging). When physics is installed the chasing views keep out of
/// the car, walls, the ground and water: a sphere the size of the camera's near plane is swept from
/// a pivot above the car towards the wanted spot and the camera stops where it first touches
/// something, easing back out once the way clears; it stays above the ground and above the
/// surface of any deep-water volume (DrownController). Distances in metres, angles in degrees.
class VehicleCamera : public eng::Component {
  ENG_TYPE(VehicleCamera, eng::Component)
public:
  enum class CameraMode : int32_t { TPS = 0, FPS = 1, WHEEL = 2, FIXED = 3, CINEMATIC = 4, TOP = 5, ORBIT = 6 };
  static constexpr int kModeCount = 7;

  /// The car it follows (the car's root object); nothing moves while it is null.
  eng::Ref<eng::SceneObject> playerCar;
  CameraMode cameraMode = CameraMode::TPS;
  /// Which views ChangeCamera may pick, by mode number.
  bool useTPS = true, useFPS = true, useWHEEL = true, useFIXED = true, useCINEMATIC = true, useTOP = true, useORBIT = true;

  float distance = 6.5f;      // TPS and ORBIT: behind the car
  float height = 2.2f;        // TPS: above the car's origin
  float lookHeight = 1.0f;    // the point looked at, above the car's origin
  float followSharpness = 6;  // 1/s: how fast TPS closes on where it should be
  float turnSharpness = 4;    // 1/s: how fast TPS swings round behind a turning car
  float groundClearance = 0.4f;  // m kept above the ground
  float pivotHeight = 1.8f;    // TPS: the sweep starts this far above the car's origin (over its roof)
  float clipRadius = 0.3f;     // the swept sphere: the near plane's reach, so no wall is cut open
  float clearSharpness = 3;    // 1/s: how fast TPS eases back out once the way behind clears
  float waterClearance = 0.4f; // m kept above a water surface
  /// FPS and WHEEL points in the car's space; a child of the car named "FpsCamera" or
  /// "WheelCamera" is used instead when there is one.
  eng::Vec3 fpsOffset{-0.35f, 1.15f, 0.1f};
  eng::Vec3 wheelOffset{1.0f, 0.5f, 1.0f};
  eng::Vec3 fixedOffset{0, 2.4f, -6.0f};
  float topHeight = 22;
  float cinematicLead = 35;    // m ahead of the car a roadside shot is set up
  float cinematicSide = 7;
  float cinematicRange = 45;   // a shot this far from the car gives way to the next
  float orbitSpeed = 0.3f;     // degrees per pixel dragged
  /// Layers the chasing views keep out of: all but the player's car (8) and its tuning parts (9),
  /// which are passed over anyway, and traffic (12), which passes by too quickly to be worth a jump.
  uint32_t obstacleMask = ~((1u << 8) | (1u << 9) | (1u << 12));

  /// The next enabled view after the current one (after ORBIT, TPS); stays when none is enabled.
  void ChangeCamera();
  void SetCameraMode(CameraMode mode);
  CameraMode GetCameraMode() const { return cameraMode; }
  bool ModeEnabled(CameraMode mode) const;
  void SetPlayerCar(eng::Ref<eng::SceneObject> car);
  eng::SceneObject* GetPlayerCar() const { return playerCar.get(); }
  /// Puts the camera where it belongs at once, without smoothing (after a teleport, a mode change).
  void Snap();

  void OnEnable() override;
  void OnAfterFrame() override;

  static void Describe(eng::TypeBuilder<VehicleCamera>& t);

private:
  struct Pose {
    eng::Vec3 position;
    eng::Quat rotation;
  };
  void Follow(float dt, bool snap);
  /// The car as drawn (between physics steps when its body interpolates).
  Pose CarPose(const eng::SceneObject& car) const;
  /// `to`, pulled towards `from` to where the swept sphere first touches something, then lifted
  /// clear of the ground and water.
  eng::Vec3 KeepClear(eng::Vec3 from, eng::Vec3 to) const;
  /// How far (m) the sphere goes from `from` towards `to` before it touches a collider.
  float FreeLength(eng::Vec3 from, eng::Vec3 to) const;
  /// `at` raised to groundClearance above the ground under it and waterClearance above water.
  eng::Vec3 KeepAbove(eng::Vec3 at) const;

  bool snapNext_ = true;
  float yaw_ = 0;  // TPS: degrees of the chasing direction
  eng::Vec3 chase_;  // TPS: the smoothed spot it wants, before anything is in the way
  float boom_ = 0;   // TPS: metres from the pivot the camera stands now
  float orbitYaw_ = 0, orbitPitch_ = 15;
  eng::Vec3 shot_;  // CINEMATIC: where the current shot stands
  bool hasShot_ = false;
};
