/// A car chassis on raycast wheels: suspension, tyre grip, drive and brakes per wheel, on the
/// RigidBody of the same object.
///
/// The chassis is the object's RigidBody with its colliders; the wheels are rays cast down from
/// their suspension tops each fixed step, so a wheel never passes through the ground whatever the
/// speed. Each wheel pushes the chassis up by a spring and damper and carries the tyre forces at
/// its contact: drive and brake along the tyre, grip across it, both within one friction circle of
/// `frictionSlip` × the wheel's load. A tyre asked for more slides (its contact's `slip` rises
/// towards 1) and then carries less grip both ways.
///
/// The wheels act in this component's OnFixedStep, just before the world steps, so their impulses
/// go in with gravity and a car standing still reads no speed. Drive, brake and steering set by
/// components before it on the object act in that same step, by those after it in the next.
///
/// Units: metres, kilograms, seconds, newtons; steer angles in degrees, positive to the right.
/// Chassis axes are its object's: x right, y up, z forward; keep that object's scale at 1.
///
/// Settings edited at run time (wheels, anti-roll) are read again before every step. Without
/// physics installed the component is inert: wheels rest at their rest length, contacts read as
/// in the air. A sleeping chassis stays asleep until a wheel is driven or steered.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/math.h"
#include "engine/physics.h"
#include "engine/scene_object.h"

namespace eng {

/// One wheel as authored.
struct WheelSettings {
  ENG_STRUCT(WheelSettings)
  /// Top of the suspension (where the wheel's ray starts), in the chassis object's space, m.
  Vec3 connection;
  float radius = 0.34f;       // m
  float restLength = 0.3f;    // suspension length with no load, from `connection` to the wheel centre, m
  /// Spring rate per kilogram of chassis (N/m per kg): a car on n wheels sags g / (n × stiffness).
  float stiffness = 30;
  float compressionDamping = 2.3f;  // N·s/m per kg of chassis, while the spring shortens
  float relaxationDamping = 3.4f;   // the same, while it lengthens
  float maxTravel = 0.2f;           // m the wheel may rise above its rest length
  float maxSuspensionForce = 60000;  // N
  /// Tyre friction coefficient: the contact carries at most frictionSlip × load (N) in all.
  float frictionSlip = 1.1f;
  /// 0..1: how much the tyre's side force rolls the chassis (0: as if at the centre of mass).
  float rollInfluence = 0.1f;
  bool front = false;    // on the front axle (anti-roll pairs wheels by axle and side)
  bool steered = false;  // turned by steering (the car controller's choice; kept here for it)
  bool driven = false;   // driven by the engine (likewise)
  /// The wheel's visual object: placed at the wheel centre each frame, turned by steering and
  /// rolled about the axle, on top of the rotation it had when the vehicle was enabled.
  Ref<SceneObject> visual;

  static void Describe(TypeBuilder<WheelSettings>& t);
};

/// What one wheel met in the latest step.
struct WheelContact {
  bool grounded = false;
  Vec3 point;                  // world, m (the ray's end when in the air)
  Vec3 normal{0, 1, 0};        // of the surface, world
  Ref<Collider> surface;       // what the tyre stands on; null in the air
  float suspensionLength = 0;  // m, from the connection to the wheel centre
  float load = 0;              // N the spring pushes with
  /// 0 while the tyre grips, up to 1 when what it was asked for is far beyond its grip.
  float slip = 0;
  float forwardSpeed = 0;  // m/s of the contact along the tyre
  float sideSpeed = 0;     // m/s of the contact across the tyre (skidding), positive to the right
  float forwardForce = 0;  // N the tyre pushed the car with along itself (negative: braking forwards travel)
  float sideForce = 0;     // N it pushed the car with across itself, positive to the right
};

class RaycastVehicle final : public Component {
  ENG_TYPE(RaycastVehicle, Component)
public:
  std::vector<WheelSettings> wheels;
  /// Anti-roll bars: N per metre of difference in suspension length between the left and right
  /// wheel of one axle, pushing the longer side down and the shorter up.
  float antiRollFront = 12000;
  float antiRollRear = 8000;
  /// Layers the wheels stand on (bit n: layer n), besides what the chassis layer collides with.
  uint32_t groundMask = kAllLayers;
  /// Two more rays per wheel, ahead and behind its centre, so a tyre climbs onto a kerb when its
  /// edge meets it rather than when its centre does. Costs three rays a wheel instead of one.
  bool footprintRays = false;
  /// Share of its grip (0..1) a tyre keeps once it skids at 3 m/s or more; between 0.5 and 3 m/s
  /// of skid it fades from full grip to this.
  float slidingGrip = 0.85f;

  RaycastVehicle();
  ~RaycastVehicle() override;

  int WheelCount() const { return static_cast<int>(wheels.size()); }
  /// Degrees, positive to the right; kept until changed. Out-of-range wheels are ignored.
  void SetSteerAngle(int wheel, float degrees);
  float SteerAngle(int wheel) const;
  /// N along the tyre at its contact (negative drives backwards); kept until changed.
  void SetEngineForce(int wheel, float newtons);
  float EngineForce(int wheel) const;
  /// The most braking force (N, ≥ 0) the wheel may put against its rolling; kept until changed.
  void SetBrake(int wheel, float newtons);
  float Brake(int wheel) const;

  /// The wheel centre and turn as of the latest step (the rest pose before any), world.
  Vec3 WheelPosition(int wheel) const;
  Quat WheelRotation(int wheel) const;
  /// The wheel centre and turn in the chassis object's space.
  Vec3 WheelLocalPosition(int wheel) const;
  Quat WheelLocalRotation(int wheel) const;
  /// rad/s the wheel turns about its axle, positive rolling forwards.
  float WheelSpinRate(int wheel) const;
  /// The wheel's contact of the latest step (in the air when out of range).
  const WheelContact& Contact(int wheel) const;
  int GroundedCount() const;

  /// m/s along the chassis forward, negative when going backwards.
  float ForwardSpeed() const;
  /// |velocity| of the chassis, m/s.
  float Speed() const;
  /// The body this vehicle rides on; null when the object has none.
  RigidBody* Chassis() const;
  /// Whether the wheels took part in the latest physics step.
  bool Simulated() const;
  /// The nearest solid hit along a ray that passes through this car's own colliders, for sensors
  /// that look out from the car (AI drivers, cameras). Cheaper than PhysicsWorld::Raycast: it
  /// takes the world as the latest step left it, without reading back what code moved since.
  /// Nothing without physics.
  std::optional<RaycastHit> SensorRay(Vec3 origin, Vec3 direction, float maxDistance,
                                      uint32_t layerMask = kAllLayers) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnFixedStep() override;
  void OnFrame() override;
  /// Each wheel's inputs (steer, drive, brake), turn and spin, suspension and what its contact met.
  void HashState(StateHasher& out) const override;

  static void Describe(TypeBuilder<RaycastVehicle>& t);

  struct Impl;  // the Bullet side, made while physics is installed and the vehicle enabled

private:
  void PlaceVisuals();
  std::unique_ptr<Impl> impl_;
  struct WheelState {
    float steerDegrees = 0, engineForce = 0, brake = 0;
    float rotation = 0, spinRate = 0;  // radians, rad/s
    float suspensionLength = -1;       // m; below 0 until the first step
    WheelContact contact;
    Ref<SceneObject> visualSeen;       // the visual whose rest rotation is kept below
    Quat visualRest;
  };
  std::vector<WheelState> state_;
  bool simulated_ = false;
  WheelState& StateOf(size_t wheel);
};

/// Enters WheelSettings and RaycastVehicle in the type table (RegisterPhysicsTypes calls it).
void RegisterVehiclePhysicsTypes();

}  // namespace eng
