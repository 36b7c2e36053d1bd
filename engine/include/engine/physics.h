/// Rigid-body physics for scene objects: bodies, colliders, the world that steps them, their
/// trigger and contact callbacks, and ray and overlap queries.
///
/// Units: metres, kilograms, seconds, newtons; angular velocities in radians per second; world
/// axes are the scene's (y up). Gravity defaults to (0, -9.81, 0).
///
/// Setting up: `InstallPhysics(runtime)` makes the runtime's PhysicsWorld and adds it to the frame;
/// components found on active objects at that moment join it. Without it every physics component
/// is inert: fields keep their values, forces are dropped, queries have no world to ask.
///
/// What takes part:
///   - A Collider with no RigidBody on its object or a parent is static: it never moves by itself,
///     and moving its object by code moves it (it is re-read before each step).
///   - A RigidBody takes every collider on its object and on descendants up to the next body. The
///     body is dynamic (moved by forces, gravity and contacts) or kinematic (moved only by code,
///     through MovePosition / MoveRotation or its transform, and pushing dynamic bodies aside).
///   - Scale of the objects applies to the shapes (spheres take the largest axis).
///
/// The fixed step (Runtime::Frame, step 3), for each step of FrameTime::fixedDeltaTime:
///   1. OnFixedStep of the components.
///   2. The world reads back what code changed since the last step: added, removed or edited
///      colliders and bodies, layer changes, and transforms moved by code (a teleport: the body
///      keeps its velocity). Forces added since the last step are applied.
///   3. Bullet steps once by fixedDeltaTime.
///   4. Each body's pose is written to its scene object.
///   5. Trigger and contact callbacks of the step run, from a list made after the step, so a
///      callback may destroy, disable or move anything:
///        OnTriggerEnter / OnTriggerStay / OnTriggerExit (Collider& other) when either collider is
///          a trigger and at least one side has a body (kinematic counts).
///        OnContactBegin / OnContactStay / OnContactEnd (const Contact&) for two solid colliders of
///          which at least one belongs to a dynamic body.
///      Enter / Begin run on the first step a pair touches, Stay on every later step while it
///      does, Exit / End on the first step it does not.
///      Each goes to every active, enabled component of the collider's object and, when the
///      collider sits on a child of its body's object, of the body's object too; both sides of the
///      pair hear of it.
///      A Contact carries `other`, the other collider; `point`, the deepest touching point (world,
///      m); `normal`, unit, from the other collider towards this one; `relativeVelocity`, the other
///      side's velocity at the point minus this side's (m/s), as they were before the step: a
///      crate landing on the ground hears the ground coming up at it with the impact speed.
///   Exit / End also come when one side is disabled or destroyed, while that side still exists:
///   a collider destroyed during the fixed steps leaves before the next step of the frame and its
///   Exit / End come after that step (at the end of the frame when no step is left); one disabled,
///   deactivated or deleted at any other time (SetActive(false), end-of-frame destruction) has
///   them delivered at once, from its OnDisable.
///   Components that are no longer active and enabled hear nothing, so an object that went away
///   does not hear of its own leaving; one whose collider alone was disabled does.
///
/// Interpolation: bodies move in fixed steps while frames come at their own rate. For smooth
/// drawing a renderer places a body whose `interpolate` is set at
/// RigidBody::InterpolatedPosition / InterpolatedRotation(PhysicsWorld::InterpolationAlpha()),
/// which lie between the poses before and after the latest step (so drawing runs up to one step
/// behind the simulation), and its children relative to that.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/math.h"
#include "engine/mesh.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace eng {

class Collider;
class RigidBody;
class PhysicsWorld;

namespace physics_detail {
struct BodyState;
struct ColliderState;
struct Access;
}  // namespace physics_detail

/// How AddForce and AddTorque read their argument.
enum class ForceMode : int32_t {
  Force = 0,           // N (N·m for torque), applied over the next fixed step, scaled by mass
  Acceleration = 1,    // m/s² (rad/s²), over the next fixed step, whatever the mass
  Impulse = 2,         // N·s (N·m·s), at once
  VelocityChange = 3,  // m/s (rad/s), at once, whatever the mass
};

/// Per-axis freezes for RigidBody::constraints, in world axes; combine with |.
enum RigidBodyConstraint : uint32_t {
  kFreezeNone = 0,
  kFreezePositionX = 1u << 1,
  kFreezePositionY = 1u << 2,
  kFreezePositionZ = 1u << 3,
  kFreezeRotationX = 1u << 4,
  kFreezeRotationY = 1u << 5,
  kFreezeRotationZ = 1u << 6,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

/// Every layer, for queries' layer masks (bit n stands for layer n).
inline constexpr uint32_t kAllLayers = 0xffffffffu;

class RigidBody final : public Component {
  ENG_TYPE(RigidBody, Component)
  float mass = 1;                   // kg; dynamic bodies need more than 0 (smaller is raised to 1e-4)
  float drag = 0;                   // 1/s: each step the velocity is divided by (1 + drag·dt)
  float angularDrag = 0.05f;        // 1/s, the same for the angular velocity
  bool useGravity = true;
  bool isKinematic = false;
  float maxAngularVelocity = 7;     // rad/s: the angular velocity's length never exceeds it
  uint32_t constraints = kFreezeNone;  // RigidBodyConstraint flags
  /// In the object's local axes, metres from its origin; null: the volume-weighted centre of
  /// the body's colliders.
  std::optional<Vec3> centerOfMass;
  /// Sweeps fast motion so a body does not pass through thin geometry between two steps: a body
  /// moving more than half its inner radius (centre of mass to the nearest face of its box) in one
  /// step sweeps a sphere of 0.8 × that radius along the step and stops where the sphere first
  /// meets something solid it is moving into; the contact is then resolved by the next step.
  bool continuous = true;
  /// Whether renderers should draw it at its interpolated pose (see the top of this file).
  bool interpolate = false;

  /// The velocity of the centre of mass, m/s, world axes. Setting wakes the body; kinematic
  /// bodies ignore it (their velocity comes from how far code moves them).
  Vec3 Velocity() const;
  void SetVelocity(Vec3 velocity);
  /// rad/s about world axes.
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(Vec3 angularVelocity);
  /// The velocity of the body at a world point, m/s.
  Vec3 PointVelocity(Vec3 worldPoint) const;
  /// The centre of mass in world space, m.
  Vec3 WorldCenterOfMass() const;

  /// Forces wake the body; on a kinematic body they do nothing.
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  /// A force at a world point: the force through the centre of mass, plus its torque about it.
  void AddForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode = ForceMode::Force);

  /// Kinematic bodies: the pose to reach by the end of the next fixed step, at the speed that
  /// takes, pushing dynamic bodies on the way. Dynamic bodies: moved there before the next step.
  /// Without physics the object is moved at once.
  void MovePosition(Vec3 worldPosition);
  void MoveRotation(Quat worldRotation);

  /// Sleep stops the body until something touches it, a force or velocity is applied, or WakeUp;
  /// a body also falls asleep by itself after two seconds below 0.12 m/s and 0.12 rad/s.
  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  /// World pose between the last two steps: alpha 0 is the pose before the latest step, 1 the
  /// pose after it. A body moved by code since then reads as where code put it.
  Vec3 InterpolatedPosition(float alpha) const;
  Quat InterpolatedRotation(float alpha) const;

  void OnEnable() override;
  void OnDisable() override;
  ~RigidBody() override;

  static void Describe(TypeBuilder<RigidBody>& t);

private:
  friend struct physics_detail::Access;
  physics_detail::BodyState* state_ = nullptr;  // owned by the world while it is registered
  // Values kept while the body has no simulation behind it (not yet stepped, or no physics).
  Vec3 velocity_, angularVelocity_;
  // Accumulated until the next step, in the units of each mode.
  Vec3 force_, acceleration_, torque_, angularAcceleration_;
  Vec3 impulse_, velocityChange_, torqueImpulse_, angularVelocityChange_;
  std::optional<Vec3> movePosition_;
  std::optional<Quat> moveRotation_;
  bool sleepRequested_ = false;
};

/// A collider's shape in its object's space, before the object's scale.
struct ColliderShape {
  enum class Kind { None, Box, Sphere, Capsule, Mesh };
  Kind kind = Kind::None;
  Vec3 center;
  Vec3 size;            // box: edge lengths
  float radius = 0;     // sphere and capsule
  float height = 0;     // capsule: end to end, caps included
  int direction = 1;    // capsule axis: 0 x, 1 y, 2 z
  const Mesh* mesh = nullptr;
  uint64_t meshVersion = 0;
  bool convex = false;  // mesh: its convex hull
  bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
  ENG_TYPE(Collider, Component)
  /// A trigger reports overlaps (OnTrigger…) and pushes nothing.
  bool isTrigger = false;
  /// Of two touching colliders, the average of each value is used.
  float friction = 0.6f;
  float bounciness = 0;  // 0: no bounce, 1: keeps all of its speed

  /// The first enabled RigidBody on this object or a parent, null when static.
  RigidBody* AttachedRigidBody() const;
  /// The world-space box around the shape as its object stands now.
  Bounds WorldBounds() const;
  /// Null kind when there is nothing to collide with (a mesh collider without a mesh).
  virtual ColliderShape Shape() const = 0;

  void OnEnable() override;
  void OnDisable() override;
  ~Collider() override;

  static void Describe(TypeBuilder<Collider>& t);

private:
  friend struct physics_detail::Access;
  physics_detail::ColliderState* state_ = nullptr;  // owned by the world while it is registered
};

class BoxCollider final : public Collider {
  ENG_TYPE(BoxCollider, Collider)
  Vec3 center;               // in the object's space, m
  Vec3 size = Vec3::One();   // edge lengths, m
  ColliderShape Shape() const override;
  static void Describe(TypeBuilder<BoxCollider>& t);
};

class SphereCollider final : public Collider {
  ENG_TYPE(SphereCollider, Collider)
  Vec3 center;
  float radius = 0.5f;
  ColliderShape Shape() const override;
  static void Describe(TypeBuilder<SphereCollider>& t);
};

class CapsuleCollider final : public Collider {
  ENG_TYPE(CapsuleCollider, Collider)
  Vec3 center;
  float radius = 0.5f;
  float height = 2;   // end to end, caps included; at least 2·radius
  int direction = 1;  // 0 x, 1 y, 2 z
  ColliderShape Shape() const override;
  static void Describe(TypeBuilder<CapsuleCollider>& t);
};

/// Triangles from `mesh`, or from the object's MeshFilter when it is null. Not convex: a static
/// triangle mesh (on a body it is taken as its convex hull, with a warning). Changing the mesh
/// data (Mesh::MarkChanged) rebuilds the shape before the next step.
class MeshCollider final : public Collider {
  ENG_TYPE(MeshCollider, Collider)
  Ref<Mesh> mesh;
  bool convex = false;
  ColliderShape Shape() const override;
  static void Describe(TypeBuilder<MeshCollider>& t);
};

struct RaycastHit {
  Ref<Collider> collider;
  Ref<RigidBody> rigidBody;  // the collider's body, null when static
  Vec3 point;                // world, m
  Vec3 normal;               // unit, out of the surface hit
  float distance = 0;        // from the ray's origin, m
  bool isTrigger = false;
};

/// The runtime's physics; see the top of this file. Made and added to the frame by InstallPhysics.
class PhysicsWorld final : public RuntimeSystem {
public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// The world installed in `runtime`; null when physics is not installed there.
  static PhysicsWorld* Of(const Runtime& runtime);

  Vec3 Gravity() const;
  void SetGravity(Vec3 gravity);  // m/s²

  /// Whether colliders on layers a and b (0..31) touch at all: no contacts, triggers, or pushes.
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool LayersCollide(int a, int b) const;

  /// The nearest hit along the ray within maxDistance (m). `direction` need not be unit.
  /// Only colliders whose layer is in `layerMask`; triggers only with queryTriggers. A ray that
  /// starts inside a convex shape does not hit that shape; triangle meshes are hit from either side.
  std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = kNoLimit,
                                    uint32_t layerMask = kAllLayers, bool queryTriggers = true);
  /// One hit per collider, nearest first.
  std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = kNoLimit,
                                     uint32_t layerMask = kAllLayers, bool queryTriggers = true);
  /// The first collider a sphere of `radius` (m) meets when swept from `origin` along `direction`
  /// (need not be unit) for up to maxDistance (m). The hit's `distance` is how far the centre
  /// travelled before touching, `point` the touching point on the collider's surface and
  /// `normal` the surface's, out of it. Masks and triggers as for Raycast; colliders of `ignore`
  /// (the caster's own body) are passed through. A collider the sphere already overlaps at the
  /// start is hit at distance 0. Bullet's sweep closes in by steps: distances are good to a few
  /// centimetres.
  std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance = kNoLimit,
                                       uint32_t layerMask = kAllLayers, bool queryTriggers = true,
                                       const RigidBody* ignore = nullptr);
  /// Colliders overlapping the sphere, each once.
  std::vector<Ref<Collider>> OverlapSphere(Vec3 center, float radius, uint32_t layerMask = kAllLayers,
                                           bool queryTriggers = true);

  /// How far the frame has run into the next fixed step, 0..1: the alpha for interpolated poses.
  float InterpolationAlpha() const;

  /// Reads back what code changed (as before a step) without stepping; queries do it themselves.
  void SyncTransforms();

  /// Bodies simulated and awake; for tools and tests.
  int BodyCount() const;
  int AwakeBodyCount() const;

  void FixedStep(float dt) override;
  /// Every body by its object's path (registration order among equal paths): its object's path,
  /// whether it is kinematic, and as simulated: pose of its centre of mass, linear and angular
  /// velocity, and how long it has been still towards falling asleep.
  void HashState(StateHasher& out) const override;

  static constexpr float kNoLimit = std::numeric_limits<float>::infinity();

  struct Impl;

private:
  friend PhysicsWorld& InstallPhysics(Runtime& runtime);
  std::unique_ptr<Impl> impl_;
};

/// Enters the physics components in the type table (InstallPhysics does it too).
void RegisterPhysicsTypes();
/// Makes the runtime's PhysicsWorld (its Single) and adds it to the frame; later calls return the
/// same world. Active physics components already in the scene join it.
PhysicsWorld& InstallPhysics(Runtime& runtime);

}  // namespace eng
