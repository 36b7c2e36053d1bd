// The physics components' own operations, their descriptions, and installing the world.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/log.h"
#include "engine/raycast_vehicle.h"
#include "engine/reflect_codec.h"
#include "physics_internal.h"
#include "physics_registry.h"

namespace eng {

using physics_detail::Access;
using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {

/// Every installed world, by runtime. Tests make several runtimes; a world leaves with its own.
struct Installed {
  // Plain pointers that own nothing, so an entry has to be taken out before its world or runtime
  // goes.
  const Runtime* runtime;
  PhysicsWorld* world;
  PhysicsWorld::Impl* impl;
};
std::vector<Installed>& InstalledWorlds() {
  // Built on first use, so it does not depend on the order in which other statics are set up.
  static std::vector<Installed> list;
  return list;
}

// Null both without a state and with a state whose Bullet body is not built yet. Callers then fall
// back on the component's own stored values.
btRigidBody* Simulated(physics_detail::BodyState* s) { return s && s->body ? s->body.get() : nullptr; }

// A factor of 0 removes that axis, which is how frozen axes stay out of velocities set by code.
Vec3 Masked(Vec3 v, const btVector3& factor) { return {v.x * factor.x(), v.y * factor.y(), v.z * factor.z()}; }

Vec3 ClampLength(Vec3 v, float limit) {
  const float l = v.Length();
  return l > limit && l > 0 ? v * (limit / l) : v;
}

}  // namespace

namespace physics_detail {

void Register(const Runtime& runtime, PhysicsWorld& world, PhysicsWorld::Impl& impl) {
  InstalledWorlds().push_back({&runtime, &world, &impl});
}

void Unregister(const PhysicsWorld& world) {
  auto& list = InstalledWorlds();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Installed& i) { return i.world == &world; }), list.end());
}

PhysicsWorld* WorldOf(const Runtime& runtime) {
  for (const Installed& i : InstalledWorlds())
    if (i.runtime == &runtime) return i.world;
  return nullptr;
}

PhysicsWorld::Impl* ImplOf(const Runtime& runtime) {
  for (const Installed& i : InstalledWorlds())
    if (i.runtime == &runtime) return i.impl;
  return nullptr;
}

}  // namespace physics_detail

// ---- RigidBody -------------------------------------------------------------------------------------

void RigidBody::OnEnable() {
  // With no world installed this does nothing; InstallPhysics later adds the bodies that are
  // already enabled.
  if (auto* impl = physics_detail::ImplOf(World())) impl->AddBody(*this);
}

void RigidBody::OnDisable() {
  if (state_) state_->world->RemoveBody(*this);
}

RigidBody::~RigidBody() {
  // Covers a body that is destroyed while still registered, so the world does not keep a pointer
  // to it.
  if (state_) state_->world->RemoveBody(*this);
}

Vec3 RigidBody::Velocity() const {
  const btRigidBody* b = Simulated(state_);
  return b ? FromBt(b->getLinearVelocity()) : velocity_;
}

void RigidBody::SetVelocity(Vec3 v) {
  btRigidBody* b = Simulated(state_);
  if (!b) {
    // No Bullet body yet: the value is kept here, and Velocity() reads it back meanwhile.
    velocity_ = v;
    return;
  }
  if (b->isStaticOrKinematicObject()) return;
  b->setLinearVelocity(ToBt(Masked(v, b->getLinearFactor())));
  // Setting a velocity does not wake a sleeping Bullet body, so without this it would stay where
  // it is.
  b->activate(true);
}

Vec3 RigidBody::AngularVelocity() const {
  const btRigidBody* b = Simulated(state_);
  return b ? FromBt(b->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::SetAngularVelocity(Vec3 w) {
  // Limited before either branch, so the stored value obeys the limit too. A negative maximum
  // counts as 0 and stops the spin.
  w = ClampLength(w, std::max(0.0f, maxAngularVelocity));
  btRigidBody* b = Simulated(state_);
  if (!b) {
    angularVelocity_ = w;
    return;
  }
  if (b->isStaticOrKinematicObject()) return;
  b->setAngularVelocity(ToBt(Masked(w, b->getAngularFactor())));
  b->activate(true);
}

Vec3 RigidBody::WorldCenterOfMass() const {
  if (const btRigidBody* b = Simulated(state_)) return FromBt(b->getCenterOfMassPosition());
  // Without an explicit centre of mass the object's origin stands in until the Bullet body exists.
  const Vec3 local = centerOfMass.value_or(Vec3{});
  return Owner().Position() + Owner().Rotation() * local;
}

Vec3 RigidBody::PointVelocity(Vec3 worldPoint) const {
  // Linear velocity plus spin cross arm: a spin of (0, 2, 0) at an arm of (1, 0, 0) adds (0, 0,
  // -2).
  return Velocity() + AngularVelocity().Cross(worldPoint - WorldCenterOfMass());
}

// Force and Acceleration act over time, so they are summed until the next step. Impulse and
// VelocityChange reach a dynamic Bullet body at once, so Velocity() shows them straight away.
// Without a state, or on a kinematic body, the call is dropped.
void RigidBody::AddForce(Vec3 force, ForceMode mode) {
  if (!state_ || isKinematic) return;
  btRigidBody* b = Simulated(state_);
  switch (mode) {
    case ForceMode::Force: force_ += force; break;
    case ForceMode::Acceleration: acceleration_ += force; break;
    case ForceMode::Impulse:
      if (b && !b->isStaticOrKinematicObject()) {
        b->applyCentralImpulse(ToBt(force));
        b->activate(true);
      } else {
        // Reached when the Bullet body is not built, or is still static or kinematic although the
        // component no longer is. The impulse waits instead of being lost.
        impulse_ += force;
      }
      break;
    case ForceMode::VelocityChange:
      if (b && !b->isStaticOrKinematicObject()) {
        // Mass plays no part in this mode; the linear factor still keeps frozen axes out.
        b->setLinearVelocity(b->getLinearVelocity() + ToBt(force) * b->getLinearFactor());
        b->activate(true);
      } else {
        velocityChange_ += force;
      }
      break;
  }
}

void RigidBody::AddTorque(Vec3 torque, ForceMode mode) {
  if (!state_ || isKinematic) return;
  btRigidBody* b = Simulated(state_);
  switch (mode) {
    case ForceMode::Force: torque_ += torque; break;
    case ForceMode::Acceleration: angularAcceleration_ += torque; break;
    case ForceMode::Impulse:
      if (b && !b->isStaticOrKinematicObject()) {
        // The impulse is turned into spin through the world-space inertia, which depends on the
        // rotation. Refreshing it first keeps a rotation changed since the last step from giving
        // the wrong axis.
        b->updateInertiaTensor();
        b->applyTorqueImpulse(ToBt(torque));
        b->activate(true);
      } else {
        torqueImpulse_ += torque;
      }
      break;
    case ForceMode::VelocityChange:
      if (b && !b->isStaticOrKinematicObject()) {
        b->setAngularVelocity(b->getAngularVelocity() + ToBt(torque) * b->getAngularFactor());
        b->activate(true);
      } else {
        angularVelocityChange_ += torque;
      }
      break;
  }
}

void RigidBody::AddForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode) {
  if (!state_ || isKinematic) return;
  AddForce(force, mode);
  // The torque is arm cross force, measured from the centre of mass: (0, 0, 10) at an arm of (1,
  // 0, 0) gives (0, -10, 0). A force through the centre adds no torque.
  AddTorque((worldPosition - WorldCenterOfMass()).Cross(force), mode);
}

void RigidBody::MovePosition(Vec3 worldPosition) {
  if (!state_) {
    Owner().SetPosition(worldPosition);
    return;
  }
  // Only noted here and carried out before the next step; a second call before then replaces the
  // first. Without a state the object is moved directly above.
  movePosition_ = worldPosition;
}

void RigidBody::MoveRotation(Quat worldRotation) {
  if (!state_) {
    Owner().SetRotation(worldRotation);
    return;
  }
  moveRotation_ = worldRotation.Normalized();
}

void RigidBody::Sleep() {
  btRigidBody* b = Simulated(state_);
  if (!b) {
    sleepRequested_ = true;
    return;
  }
  if (b->isStaticOrKinematicObject()) return;
  // Velocities are cleared first, or the body would carry on with its old motion when something
  // wakes it.
  b->setLinearVelocity(btVector3(0, 0, 0));
  b->setAngularVelocity(btVector3(0, 0, 0));
  b->forceActivationState(ISLAND_SLEEPING);
}

void RigidBody::WakeUp() {
  // Cleared in both cases, so a Sleep asked for before the body was built no longer holds.
  sleepRequested_ = false;
  if (btRigidBody* b = Simulated(state_); b && !b->isStaticOrKinematicObject()) b->activate(true);
}

bool RigidBody::IsSleeping() const {
  const btRigidBody* b = Simulated(state_);
  if (!b) return sleepRequested_;
  return b->getActivationState() == ISLAND_SLEEPING;
}

Vec3 RigidBody::InterpolatedPosition(float alpha) const {
  if (!state_ || !state_->body) return Owner().Position();
  const Vec3 now = Owner().Position();
  // The object is no longer where the step left it, so code has moved it. Blending would smear
  // that jump, so the new place is returned as it is.
  if (!(now == state_->current.position)) return now;
  if (alpha <= 0) return state_->previous.position;
  if (alpha >= 1) return now;
  const Vec3 a = state_->previous.position, b = state_->current.position;
  // From x = 2 before the step to x = 4 after it, an alpha of 0.25 gives 2.5.
  return a + (b - a) * alpha;
}

Quat RigidBody::InterpolatedRotation(float alpha) const {
  if (!state_ || !state_->body) return Owner().Rotation();
  const Quat now = Owner().Rotation();
  // As for the position: a rotation set by code since the step is shown at once.
  if (!(now == state_->current.rotation)) return now;
  if (alpha <= 0) return state_->previous.rotation;
  if (alpha >= 1) return now;
  const btQuaternion a = ToBt(state_->previous.rotation), b = ToBt(state_->current.rotation);
  return FromBt(a.slerp(b, alpha).normalized());
}

void RigidBody::Describe(TypeBuilder<RigidBody>& t) {
  t.Field("mass", &RigidBody::mass).Field("drag", &RigidBody::drag).Field("angularDrag", &RigidBody::angularDrag);
  t.Field("useGravity", &RigidBody::useGravity).Field("isKinematic", &RigidBody::isKinematic);
  t.Field("maxAngularVelocity", &RigidBody::maxAngularVelocity).Field("constraints", &RigidBody::constraints);
  t.Field("centerOfMass", &RigidBody::centerOfMass).Field("continuous", &RigidBody::continuous);
  t.Field("interpolate", &RigidBody::interpolate);
  t.Method("Velocity", &RigidBody::Velocity).Method("SetVelocity", &RigidBody::SetVelocity);
  t.Method("AngularVelocity", &RigidBody::AngularVelocity).Method("SetAngularVelocity", &RigidBody::SetAngularVelocity);
  t.Method("Sleep", &RigidBody::Sleep).Method("WakeUp", &RigidBody::WakeUp).Method("IsSleeping", &RigidBody::IsSleeping);
}

// ---- Colliders -------------------------------------------------------------------------------------

void Collider::OnEnable() {
  if (auto* impl = physics_detail::ImplOf(World())) impl->AddCollider(*this);
}

void Collider::OnDisable() {
  // The component still exists here, so the Exit and End events of its pairs are delivered at
  // once.
  if (state_) state_->world->RemoveCollider(*this, true);
}

Collider::~Collider() {
  // The component is being destroyed, so its events must not be delivered from here.
  if (state_) state_->world->RemoveCollider(*this, false);
}

RigidBody* Collider::AttachedRigidBody() const {
  // The search starts at the collider's own object and climbs, so the nearest body wins. Disabled
  // bodies and those about to be destroyed are passed over, and a parent further up may take their
  // place.
  for (const SceneObject* o = &Owner(); o; o = o->Parent())
    for (const auto& c : o->Components())
      if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && rb->Enabled() && !rb->PendingDestroy()) return rb;
  return nullptr;
}

Bounds Collider::WorldBounds() const {
  const ColliderShape s = Shape();
  const SceneObject& o = Owner();
  const Vec3 scale = o.LossyScale();
  // Sizes use the scale without its sign, as a mirrored object is no smaller. Centres keep the
  // sign, because mirroring moves them to the other side.
  const Vec3 k{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  const Vec3 origin = o.Position();
  const Quat rot = o.Rotation();
  const float inf = std::numeric_limits<float>::infinity();
  // Starts inside out, so the first point added sets both corners.
  Bounds b{{inf, inf, inf}, {-inf, -inf, -inf}};
  auto add = [&](Vec3 local) {  // a point in the object's scaled space
    const Vec3 w = origin + rot * local;
    b.min = {std::min(b.min.x, w.x), std::min(b.min.y, w.y), std::min(b.min.z, w.z)};
    b.max = {std::max(b.max.x, w.x), std::max(b.max.y, w.y), std::max(b.max.z, w.z)};
  };
  auto addBox = [&](Vec3 centre, Vec3 half) {
    // The three low bits of i pick the signs: 5 (binary 101) is the corner +x, -y, +z.
    for (int i = 0; i < 8; ++i)
      add(centre + Vec3{i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z});
  };
  const Vec3 centre = s.center.Scale(scale);
  switch (s.kind) {
    case ColliderShape::Kind::None:
      return {origin, origin};
    case ColliderShape::Kind::Box:
      addBox(centre, s.size.Scale(k) * 0.5f);
      break;
    case ColliderShape::Kind::Sphere: {
      // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5 at scale
      // (1, 2, 3) becomes 1.5. Rotation does not change its extent, so the bounds are returned
      // directly.
      const float r = std::fabs(s.radius) * std::max({k.x, k.y, k.z});
      const Vec3 c = origin + rot * centre;
      return {c - Vec3{r, r, r}, c + Vec3{r, r, r}};
    }
    case ColliderShape::Kind::Capsule: {
      const int axis = std::clamp(s.direction, 0, 2);
      const float along = axis == 0 ? k.x : axis == 1 ? k.y : k.z;
      // The radius follows the larger of the two axes across the capsule, so its section stays
      // round.
      const float across = axis == 0 ? std::max(k.y, k.z) : axis == 1 ? std::max(k.x, k.z) : std::max(k.x, k.y);
      const float r = std::fabs(s.radius) * across;
      // The height includes both caps. At scale 1, height 2 and radius 0.5 leave 0.5 from the
      // centre to each cap's centre; a height below twice the radius leaves 0, a plain sphere.
      const float halfLine = std::max(0.0f, 0.5f * std::fabs(s.height) * along - r);
      Vec3 dir;
      (axis == 0 ? dir.x : axis == 1 ? dir.y : dir.z) = halfLine;
      // The bounds of the two end spheres enclose the whole capsule, as the part between them is
      // no wider.
      for (const Vec3 end : {centre + dir, centre - dir}) {
        const Vec3 c = origin + rot * end;
        b.min = {std::min(b.min.x, c.x - r), std::min(b.min.y, c.y - r), std::min(b.min.z, c.z - r)};
        b.max = {std::max(b.max.x, c.x + r), std::max(b.max.y, c.y + r), std::max(b.max.z, c.z + r)};
      }
      break;
    }
    case ColliderShape::Kind::Mesh: {
      if (!s.mesh || s.mesh->positions.empty()) return {origin, origin};
      const Bounds m = s.mesh->ComputeBounds();
      // Rotates the corners of the mesh's own box rather than every vertex: cheaper, but the
      // result can be larger than the mesh needs.
      addBox(m.Center().Scale(scale), m.Size().Scale(k) * 0.5f);
      break;
    }
  }
  return b;
}

void Collider::Describe(TypeBuilder<Collider>& t) {
  t.Field("isTrigger", &Collider::isTrigger).Field("friction", &Collider::friction).Field("bounciness", &Collider::bounciness);
}

ColliderShape BoxCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.center = center;
  s.size = size;
  return s;
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) { t.Field("center", &BoxCollider::center).Field("size", &BoxCollider::size); }

ColliderShape SphereCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
  t.Field("center", &SphereCollider::center).Field("radius", &SphereCollider::radius);
}

ColliderShape CapsuleCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.center = center;
  s.radius = radius;
  s.height = height;
  s.direction = direction;
  return s;
}

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
  t.Field("center", &CapsuleCollider::center).Field("radius", &CapsuleCollider::radius);
  t.Field("height", &CapsuleCollider::height).Field("direction", &CapsuleCollider::direction);
}

ColliderShape MeshCollider::Shape() const {
  ColliderShape s;
  // The collider's own mesh comes first; the object's MeshFilter is used only when none is set.
  const Mesh* m = mesh.get();
  if (!m)
    if (const MeshFilter* filter = Owner().Get<MeshFilter>()) m = filter->mesh.get();
  // Nothing to collide with: the kind was not set to Mesh, and the mesh pointer is not filled in.
  if (!m) return s;
  s.kind = ColliderShape::Kind::Mesh;
  s.mesh = m;
  // The version lets a mesh edited in place be told from the one the Bullet shape was built from,
  // though the pointer is the same.
  s.meshVersion = m->Version();
  s.convex = convex;
  return s;
}

void MeshCollider::Describe(TypeBuilder<MeshCollider>& t) { t.Field("mesh", &MeshCollider::mesh).Field("convex", &MeshCollider::convex); }

// ---- installing ------------------------------------------------------------------------------------

void RegisterPhysicsTypes() {
  RegisterType<RigidBody>();
  RegisterType<Collider>();
  RegisterType<BoxCollider>();
  RegisterType<SphereCollider>();
  RegisterType<CapsuleCollider>();
  RegisterType<MeshCollider>();
  RegisterVehiclePhysicsTypes();
}

PhysicsWorld& InstallPhysics(Runtime& runtime) {
  RegisterPhysicsTypes();
  PhysicsWorld& world = runtime.Single<PhysicsWorld>();
  // A set runtime marks the world as installed, so a repeated call neither registers it twice nor
  // adds the system and components again.
  if (world.impl_->runtime) return world;
  world.impl_->runtime = &runtime;
  // From here on, components that get enabled find the world through ImplOf and add themselves.
  physics_detail::Register(runtime, world, *world.impl_);
  runtime.AddSystem(&world);
  // Components enabled before this call found no world in OnEnable, so they are added now.
  // Inactive ones are left to their own OnEnable.
  for (RigidBody* b : runtime.FindAll<RigidBody>())
    if (b->ActiveAndEnabled()) world.impl_->AddBody(*b);
  for (Collider* c : runtime.FindAll<Collider>())
    if (c->ActiveAndEnabled()) world.impl_->AddCollider(*c);
  return world;
}

}  // namespace eng
