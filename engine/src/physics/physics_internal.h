// The physics world's private state: what each registered body and collider has in Bullet, and the
// world that owns it all. Shared by the world and the components' own code.
#pragma once

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/physics.h"

namespace eng::physics_detail {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

/// A rigid placement without scale: world, or relative to another object.
struct Pose {
  Vec3 position;
  Quat rotation;
  bool operator==(const Pose&) const = default;
  btTransform ToTransform() const { return btTransform(ToBt(rotation), ToBt(position)); }
};

struct BodyState;
struct ColliderState;

/// The user pointer of every collision object of ours.
struct Proxy {
  BodyState* body = nullptr;          // the body it moves with; null when static
  ColliderState* collider = nullptr;  // its one collider; null on a body's own object
  bool trigger = false;
};

struct ColliderState {
  Collider* component = nullptr;
  PhysicsWorld::Impl* world = nullptr;
  uint64_t order = 0;  // registration order: a body's children keep it
  size_t slot = 0;     // its place in the world's list
  int pairCount = 0;   // pairs of the latest step it is in

  // What the Bullet side was built from; a difference before a step rebuilds it.
  bool built = false;
  ColliderShape shape;
  Vec3 scale;
  int layer = 0;
  bool trigger = false;
  BodyState* body = nullptr;
  Pose inBody;  // its object's pose in the body object's frame (when attached)
  float friction = 0, bounciness = 0;

  std::unique_ptr<btCollisionShape> btShape;  // null when there is nothing to collide with
  std::vector<btScalar> vertices;             // triangle-mesh data the shape reads
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> triangles;
  float volume = 0;             // m³, for the body's mass distribution
  btVector3 centroid{0, 0, 0};  // of the shape, in the collider's frame

  // Static colliders and triggers have a collision object of their own.
  std::unique_ptr<btCollisionObject> object;
  Pose objectPose;  // the object's world pose it was placed at
  Proxy proxy;

  bool warnedConvex = false, warnedEmpty = false;
};

struct BodyState {
  RigidBody* component = nullptr;
  PhysicsWorld::Impl* world = nullptr;
  uint64_t order = 0;
  size_t slot = 0;

  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  std::vector<ColliderState*> solids;  // compound child i is solids[i]
  bool direct = false;                 // the one solid's shape is the body's shape itself
  btTransform localFrame = btTransform::getIdentity();  // centre of mass and principal axes in the object's frame
  float ccdThreshold = 0, ccdRadius = 0;
  Proxy proxy;

  // What it was built from.
  bool dirty = true;
  float mass = 0;
  bool kinematic = false;
  std::optional<Vec3> centerOfMass;

  Pose synced;       // the object's world pose as last read or written
  Pose previous;     // before the latest step
  Pose current;      // after it
  btTransform before;  // Bullet transform before the step (frozen axes are held to it)
  bool sent = false;   // MovePosition / MoveRotation placed it for this step
  btVector3 linearBefore{0, 0, 0}, angularBefore{0, 0, 0};  // velocities before the step, for contacts

  Vec3 Velocity() const;
  Vec3 AngularVelocity() const;
  btVector3 PointVelocityBefore(const btVector3& point) const;
};

/// Reaches the components' private links to the world.
struct Access {
  static BodyState*& State(RigidBody& b) { return b.state_; }
  static ColliderState*& State(Collider& c) { return c.state_; }
  // The accumulators and shadow values of a body.
  struct Pending {
    Vec3 &velocity, &angularVelocity;
    Vec3 &force, &acceleration, &torque, &angularAcceleration;
    Vec3 &impulse, &velocityChange, &torqueImpulse, &angularVelocityChange;
    std::optional<Vec3>& movePosition;
    std::optional<Quat>& moveRotation;
    bool& sleepRequested;
  };
  static Pending Of(RigidBody& b) {
    return {b.velocity_,       b.angularVelocity_, b.force_,         b.acceleration_,        b.torque_,
            b.angularAcceleration_, b.impulse_,   b.velocityChange_, b.torqueImpulse_, b.angularVelocityChange_,
            b.movePosition_,   b.moveRotation_,    b.sleepRequested_};
  }
};

}  // namespace eng::physics_detail

namespace eng {

/// Everything behind PhysicsWorld.
struct PhysicsWorld::Impl {
  Impl();
  ~Impl();

  // registration (components' OnEnable / OnDisable)
  void AddBody(RigidBody& component);
  void AddCollider(Collider& component);
  /// `now`: deliver the Exit / End of its pairs at once (it is going away and still exists).
  void RemoveBody(RigidBody& component);
  void RemoveCollider(Collider& component, bool now);

  // the step
  void Step(float dt);
  void Sync(bool forStep, float dt);
  bool LayersCollide(int a, int b) const { return (matrix[a & 31] >> (b & 31)) & 1u; }
  bool PairAllowed(const btCollisionObject* a, const btCollisionObject* b) const;
  physics_detail::ColliderState* ColliderAt(const btCollisionObject* object, int childIndex) const;

  Runtime* runtime = nullptr;
  PhysicsWorld* owner = nullptr;
  Vec3 gravity{0, -9.81f, 0};
  uint32_t matrix[32];
  bool matrixChanged = false;

  struct Bullet;
  std::unique_ptr<Bullet> bt;
  /// Bullet's world itself, for engine parts that cast their own rays (raycast vehicles).
  btDiscreteDynamicsWorld& Dynamics();

  std::vector<std::unique_ptr<physics_detail::BodyState>> bodies;
  std::vector<std::unique_ptr<physics_detail::ColliderState>> colliders;
  uint64_t nextOrder = 1;

  // Overlapping pairs of the latest step, in the order they were found.
  struct PairKey {
    const physics_detail::ColliderState* a;
    const physics_detail::ColliderState* b;
    bool operator==(const PairKey&) const = default;
  };
  struct PairKeyHash {
    size_t operator()(const PairKey& k) const {
      return std::hash<const void*>()(k.a) * 31u ^ std::hash<const void*>()(k.b);
    }
  };
  struct Pair {
    PairKey key;
    Ref<Collider> a, b;
    bool trigger = false;
    uint64_t id = 0;
    Vec3 point, normal, relativeVelocity;  // as seen from a
    float depth = 0;
  };
  std::vector<Pair> pairs;
  uint64_t nextPairId = 1;
  // Scratch of each step, kept for its memory.
  std::vector<Pair> found;
  std::unordered_map<PairKey, size_t, PairKeyHash> pairsBefore, pairsFound;
  std::unordered_set<const btPersistentManifold*> predictive;

  enum class EventKind { Enter, Stay, Exit, Begin, Touching, End };
  struct Event {
    EventKind kind;
    Ref<Collider> a, b;
    Vec3 point, normal, relativeVelocity;  // as seen from a
    uint64_t pairId = 0;
  };
  std::vector<Event> queued;                // exits of colliders removed before a step
  std::unordered_set<uint64_t> endedPairs;  // pairs ended while the step's events are delivered
  int delivering = 0;

  void EndPairsOf(physics_detail::ColliderState* c, std::vector<Event>& out);
  template <class T>
  static void Unlink(std::vector<std::unique_ptr<T>>& list, T* item);
  void Deliver(std::vector<Event>& events);
  void DeliverOne(const Event& e);

  // The parts of Sync, in the order it runs them.
  /// Takes out colliders and bodies destroyed this frame (before a step only).
  void RemovePendingDestroy();
  /// Reads a collider's component and object; rebuilds its Bullet side when anything it was built
  /// from changed (marking its body for a rebuild too).
  void ReadCollider(physics_detail::ColliderState& c);
  /// Rebuilds a body whose settings or solids changed; else applies its settings and takes a
  /// transform moved by code as a teleport.
  void ReadBody(physics_detail::BodyState& b);
  /// Moves a static collider's or trigger's own collision object to where its scene object is.
  void PlaceColliderObject(physics_detail::ColliderState& c);
  /// Places a body where MovePosition / MoveRotation asked (before a step only).
  void ApplyMoves(physics_detail::BodyState& b);
  /// Turns the forces and impulses added since the last step into velocity (dynamic bodies).
  void ApplyPending(physics_detail::BodyState& b, float dt);
  /// Drag on both velocities and the angular speed limit (awake dynamic bodies).
  void ApplyDrag(physics_detail::BodyState& b, float dt);

  // The parts of Step after Sync, in the order it runs them.
  /// Keeps the pose and velocities of before the step, for frozen axes and contact speeds.
  void RecordBeforeStep(physics_detail::BodyState& b);
  /// The bodies, parents before their children (stable otherwise).
  std::vector<physics_detail::BodyState*> ParentsFirst() const;
  /// Holds frozen axes where they were and limits the angular speed (dynamic bodies).
  void Constrain(physics_detail::BodyState& b);
  /// Writes a body's new pose to its scene object and moves its interpolation poses on.
  void WritePose(physics_detail::BodyState& b);
  /// Fills `found` with the step's touching pairs from Bullet's manifolds, each with its deepest point.
  void FindPairs();
  void AddContactPoint(const btManifoldPoint& pt, const btCollisionObject* o0, const btCollisionObject* o1,
                       const physics_detail::Proxy& p0, const physics_detail::Proxy& p1);
  /// The step's events (exits queued before it first), against the pairs of the last step;
  /// `found` becomes the pairs.
  std::vector<Event> PairEvents();

  void BuildCollider(physics_detail::ColliderState& c);
  void DropColliderObjects(physics_detail::ColliderState& c);
  void RebuildBody(physics_detail::BodyState& b);
  void DetachSolids(physics_detail::BodyState& b);
  void ApplyBodySettings(physics_detail::BodyState& b);
  void ReinsertAll();
  int GroupOf(int layer) const { return static_cast<int>(1u << (layer & 31)); }
  int MaskOf(int layer) const { return static_cast<int>(matrix[layer & 31]); }
  physics_detail::BodyState* BodyFor(const Collider& c) const;
};

}  // namespace eng
