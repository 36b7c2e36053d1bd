// Raycast wheels on Bullet's vehicle: its rays and suspension, our own tyre friction and anti-roll bars.
#include "engine/raycast_vehicle.h"
#include "engine/reflect_codec.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

#include "engine/state_hash.h"
#include "physics_internal.h"
#include "physics_registry.h"

namespace eng {

using physics_detail::Access;
using physics_detail::BodyState;
using physics_detail::ColliderState;
using physics_detail::FromBt;
using physics_detail::Proxy;
using physics_detail::ToBt;

namespace {

// Each wheel takes out this share of the sideways speed at its contact per step, as if it carried
// the car alone; four of them together settle a sideways slide in a few steps without ringing.
constexpr float kSideRelaxation = 0.2f;
// Footprint rays sit this share of the radius ahead of and behind the wheel centre.
constexpr float kFootprintReach = 0.6f;
// A tyre skidding slower than this (m/s) keeps its full grip; at kFullSlide and above, slidingGrip.
constexpr float kSlideStart = 0.5f;
constexpr float kFullSlide = 3.0f;

// Contact returns a reference, so an index with no state needs a contact that outlives the call.
const WheelContact kInTheAir{};

// Rises from 0 at `a` to 1 at `b` with level ends and is clamped outside them; `a` and `b` must
// differ. With 0.5 and 3, x = 1.125 gives t = 0.25 and a result of about 0.16.
float Smoothstep(float a, float b, float x) {
  const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

/// Mass the body shows to an impulse along `dir` at `rel` from its centre of mass.
btScalar EffectiveMass(const btRigidBody& body, const btVector3& rel, const btVector3& dir) {
  const btVector3 arm = rel.cross(dir);
  // This is the speed gained at `rel` along `dir` per unit of impulse: the inverse mass plus what
  // the turning of the body adds. Its reciprocal is the mass felt there.
  const btScalar k = body.getInvMass() + dir.dot((body.getInvInertiaTensorWorld() * arm).cross(rel));
  // A body with no inverse mass or inertia gives 0, so impulses scaled by the result vanish
  // instead of dividing by zero.
  return k > SIMD_EPSILON ? 1 / k : 0;
}

/// Where a segment (0..1 from `from` to `to`) enters a box of half extents `half` centred on the
/// origin, in the box's frame; false when it misses or starts inside.
bool SegmentEntersBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar& t, btVector3& normal) {
  const btVector3 d = to - from;
  // The segment is cut down slab by slab to the stretch that lies inside the box on all axes.
  // Starting from 0 and 1 ties that stretch to the segment itself, so a box behind its start or
  // beyond its end is a miss.
  btScalar enter = 0, leave = 1;
  int axis = -1;
  btScalar side = 0;
  for (int i = 0; i < 3; ++i) {
    // Parallel to this pair of faces: the segment is either outside them for its whole length or
    // not limited by them, and dividing by d[i] would be meaningless.
    if (std::fabs(d[i]) < SIMD_EPSILON) {
      if (from[i] < -half[i] || from[i] > half[i]) return false;
      continue;
    }
    // From y = 2 to y = -2 with a half extent of 0.5, t1 is 0.625 and t2 is 0.375. The swap makes
    // 0.375 the entry and turns the side to +1, the top face.
    btScalar t1 = (-half[i] - from[i]) / d[i], t2 = (half[i] - from[i]) / d[i];
    btScalar s = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    if (t1 > enter) {
      enter = t1;
      axis = i;
      side = s;
    }
    leave = std::min(leave, t2);
    if (enter > leave) return false;
  }
  // No face raised the entry above 0, so the segment began inside the box or on its surface and
  // there is no normal to report.
  if (axis < 0) return false;
  t = enter;
  normal = btVector3(0, 0, 0);
  normal[axis] = side;
  return true;
}

/// The nearest solid hit that is not part of the chassis, with the compound child it came from.
/// Boxes are met exactly here: Bullet's iterative ray against convex shapes is off by decimetres,
/// and sometimes gives the normal backwards, on a large ground box.
struct WheelRay final : btCollisionWorld::ClosestRayResultCallback {
  WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* self, const BodyState* body)
      : ClosestRayResultCallback(from, to), self_(self), body_(body) {
    // Makes Bullet use its GJK convex cast for the convex shapes that still reach it; plain boxes
    // are settled in needsCollision.
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  // Filters out the chassis, objects without contact response and whatever the group and mask
  // exclude, then settles plain boxes on the spot. Returning false for a box keeps Bullet from
  // casting it again. A box inside a compound has the compound's shape type, so it takes the
  // ordinary route through addSingleResult.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == self_ || !o->hasContactResponse()) return false;
    // Another collision object can belong to the same body, so comparing with self_ alone would
    // let a wheel stand on its own car.
    if (const auto* p = static_cast<const Proxy*>(o->getUserPointer()); p && p->body == body_) return false;
    if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
    if (o->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
    const auto* box = static_cast<const btBoxShape*>(o->getCollisionShape());
    const btTransform inv = o->getWorldTransform().inverse();
    btScalar t = 0;
    btVector3 normal;
    if (SegmentEntersBox(inv * m_rayFromWorld, inv * m_rayToWorld, box->getHalfExtentsWithMargin(), t, normal) &&
        t < m_closestHitFraction) {
      // Bullet asks this while it walks the broadphase; the hit is kept as if it had reported it.
      auto& self = const_cast<WheelRay&>(*this);
      // Lowering the fraction makes later candidates beat this hit, whether they are boxes tested
      // here or shapes cast by Bullet.
      self.m_closestHitFraction = t;
      self.m_collisionObject = o;
      // The normal was found in the box's frame; only the rotation applies to a direction.
      self.m_hitNormalWorld = o->getWorldTransform().getBasis() * normal;
      self.m_hitPointWorld.setInterpolate3(m_rayFromWorld, m_rayToWorld, t);
      self.part = -1;
    }
    return false;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // For a compound, Bullet passes the child's index in m_triangleIndex. Without shape info the
    // part is -1, and ColliderAt is asked about the object as a whole.
    part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    const btScalar f = ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    // A normal pointing along the ray is turned to face its start; otherwise the suspension would
    // be given a ground facing away from the wheel.
    if (m_hitNormalWorld.dot(m_rayToWorld - m_rayFromWorld) > 0) m_hitNormalWorld = -m_hitNormalWorld;
    return f;
  }
  int part = -1;

private:
  const btCollisionObject* self_;
  const BodyState* body_;
};

}  // namespace

void WheelSettings::Describe(TypeBuilder<WheelSettings>& t) {
  t.Field("connection", &WheelSettings::connection).Field("radius", &WheelSettings::radius);
  t.Field("restLength", &WheelSettings::restLength).Field("stiffness", &WheelSettings::stiffness);
  t.Field("compressionDamping", &WheelSettings::compressionDamping);
  t.Field("relaxationDamping", &WheelSettings::relaxationDamping).Field("maxTravel", &WheelSettings::maxTravel);
  t.Field("maxSuspensionForce", &WheelSettings::maxSuspensionForce).Field("frictionSlip", &WheelSettings::frictionSlip);
  t.Field("rollInfluence", &WheelSettings::rollInfluence).Field("front", &WheelSettings::front);
  t.Field("steered", &WheelSettings::steered).Field("driven", &WheelSettings::driven).Field("visual", &WheelSettings::visual);
}

// ---- the Bullet side --------------------------------------------------------------------------------

struct RaycastVehicle::Impl final : btVehicleRaycaster {
  /// Bullet's vehicle with our tyre model in place of its friction.
  class Vehicle final : public btRaycastVehicle {
  public:
    Vehicle(const btVehicleTuning& tuning, btRigidBody* chassis, Impl& impl)
        : btRaycastVehicle(tuning, chassis, &impl), impl_(impl) {}
    // Bullet calls this from inside updateVehicle, after the rays are cast and the suspension
    // impulses applied, so the wheel loads of this step are ready.
    void updateFriction(btScalar dt) override { impl_.Friction(dt); }

  private:
    Impl& impl_;
  };

  explicit Impl(RaycastVehicle& owner) : owner_(owner) {}

  /// One step of the wheels, before the world steps: their impulses go in with gravity.
  bool Step(float dt);
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

private:
  struct Hit {
    const btCollisionObject* object = nullptr;
    int part = -1;
  };
  struct Axle {
    int left = -1, right = -1;
    bool front = false;
  };

  void Build(btRigidBody& body, const btTransform& frame);
  void ApplySettings();
  void Friction(btScalar dt);
  void AntiRoll(btScalar dt);
  void ReadBack(float dt);

  RaycastVehicle& owner_;
  btRaycastVehicle::btVehicleTuning tuning_;
  std::unique_ptr<Vehicle> vehicle_;
  // Not owned; it is compared with the current body to notice that the vehicle must be built
  // again.
  btRigidBody* builtFor_ = nullptr;
  btTransform frame_ = btTransform::getIdentity();  // centre of mass and axes in the object's frame
  size_t builtWheels = 0;
  std::vector<Axle> axles_;
  // The steering seen at the last awake step, used to tell whether a sleeping car is being turned.
  std::vector<float> appliedSteer_;

  // The step's ray casting.
  PhysicsWorld::Impl* world_ = nullptr;
  const BodyState* body_ = nullptr;
  int group_ = 0, mask_ = 0;
  btVector3 forward_{0, 0, 1};
  // castRay is not told which wheel it serves, so it counts calls; Step must reset this before
  // each update.
  size_t nextRay_ = 0;
  std::vector<Hit> hits_;
  struct Push {  // a tyre's impulses of this step and where they act (from the centre of mass)
    btVector3 along{0, 0, 0}, side{0, 0, 0}, at{0, 0, 0}, sideAt{0, 0, 0};
  };
  std::vector<Push> pushes_;
};

// Builds Bullet's vehicle and the per-wheel arrays from the current wheel list. `frame` leads from
// the body's centre of mass to the object's frame, so its inverse carries the wheel settings,
// given in object space, into the body's.
void RaycastVehicle::Impl::Build(btRigidBody& body, const btTransform& frame) {
  vehicle_ = std::make_unique<Vehicle>(tuning_, &body, *this);
  // Right, up and forward are x, y and z.
  vehicle_->setCoordinateSystem(0, 1, 2);
  builtFor_ = &body;
  frame_ = frame;
  const btTransform inv = frame.inverse();
  const btMatrix3x3 axes = inv.getBasis();
  for (const WheelSettings& w : owner_.wheels)
    vehicle_->addWheel(inv * ToBt(w.connection), axes * btVector3(0, -1, 0), axes * btVector3(-1, 0, 0), w.restLength,
                       w.radius, tuning_, w.front);
  vehicle_->resetSuspension();
  builtWheels = owner_.wheels.size();
  hits_.assign(builtWheels, {});
  // After a rebuild, any steering other than zero counts as new and wakes a sleeping body.
  appliedSteer_.assign(builtWheels, 0);

  // An axle is the first wheel on each side among the front, or the rear, wheels.
  axles_.clear();
  for (bool front : {true, false}) {
    Axle a;
    a.front = front;
    for (size_t i = 0; i < owner_.wheels.size(); ++i) {
      const WheelSettings& w = owner_.wheels[i];
      if (w.front != front) continue;
      // A wheel at x = 0 belongs to neither side. A three-wheeler with its front wheel in the
      // middle therefore gets a rear axle only, and no front anti-roll bar.
      if (w.connection.x < 0 && a.left < 0) a.left = static_cast<int>(i);
      if (w.connection.x > 0 && a.right < 0) a.right = static_cast<int>(i);
    }
    if (a.left >= 0 && a.right >= 0) axles_.push_back(a);
  }
}

// Copies the settings in on each step, so tuning a wheel takes effect without rebuilding the
// vehicle and losing Bullet's state.
void RaycastVehicle::Impl::ApplySettings() {
  const btTransform inv = frame_.inverse();
  for (size_t i = 0; i < builtWheels; ++i) {
    const WheelSettings& s = owner_.wheels[i];
    btWheelInfo& w = vehicle_->getWheelInfo(static_cast<int>(i));
    w.m_chassisConnectionPointCS = inv * ToBt(s.connection);
    w.m_suspensionRestLength1 = std::max(0.0f, s.restLength);
    // Bullet wants this one in centimetres: 0.3 m becomes 30.
    w.m_maxSuspensionTravelCm = std::max(0.0f, s.maxTravel) * 100;
    // The same floor is used in castRay and ReadBack; the three must agree, and ReadBack divides
    // by the radius.
    w.m_wheelsRadius = std::max(0.01f, s.radius);
    w.m_suspensionStiffness = s.stiffness;
    w.m_wheelsDampingCompression = s.compressionDamping;
    w.m_wheelsDampingRelaxation = s.relaxationDamping;
    w.m_frictionSlip = std::max(0.0f, s.frictionSlip);
    w.m_rollInfluence = std::clamp(s.rollInfluence, 0.0f, 1.0f);
    w.m_maxSuspensionForce = s.maxSuspensionForce;
    w.m_bIsFrontWheel = s.front;
    w.m_steering = owner_.StateOf(i).steerDegrees * kDegToRad;
  }
}

// False means the wheels were not simulated, and OnFixedStep then clears their contacts. True also
// covers a sleeping car, which keeps the contacts of its last awake step.
bool RaycastVehicle::Impl::Step(float dt) {
  PhysicsWorld::Impl* world = physics_detail::ImplOf(owner_.World());
  RigidBody* rb = owner_.Chassis();
  if (!world || !rb || !rb->ActiveAndEnabled()) return false;
  BodyState* state = Access::State(*rb);
  if (!state || !state->body || state->kinematic) return false;
  // Moved by code since the last step: the world places it first, the wheels follow next step.
  const physics_detail::Pose now{owner_.Owner().Position(), owner_.Owner().Rotation()};
  if (!(now == state->synced)) return false;

  btRigidBody& body = *state->body;
  // A replaced body, a shifted centre of mass or a different number of wheels invalidates the
  // built vehicle; other settings go through ApplySettings. Both must come before the loops below,
  // which index wheels up to builtWheels.
  if (&body != builtFor_ || !(state->localFrame == frame_) || owner_.wheels.size() != builtWheels) Build(body, state->localFrame);
  ApplySettings();

  if (!body.isActive()) {
    // Asleep: a wheel being driven or turned wakes it; otherwise nothing moves.
    bool wake = false;
    for (size_t i = 0; i < builtWheels; ++i) {
      const WheelState& s = owner_.StateOf(i);
      if (s.engineForce != 0 || s.steerDegrees != appliedSteer_[i]) wake = true;
    }
    if (!wake) return true;
    body.activate(true);
  }
  // Recorded only once the car is awake, so a turn made during sleep is still seen as a change by
  // the check above.
  for (size_t i = 0; i < builtWheels; ++i) appliedSteer_[i] = owner_.StateOf(i).steerDegrees;

  world_ = world;
  body_ = state;
  const btBroadphaseProxy* proxy = body.getBroadphaseHandle();
  group_ = proxy ? proxy->m_collisionFilterGroup : btBroadphaseProxy::DefaultFilter;
  // groundMask can only narrow what the body itself collides with, never add to it.
  mask_ = (proxy ? proxy->m_collisionFilterMask : btBroadphaseProxy::AllFilter) & static_cast<int>(owner_.groundMask);
  // The transpose of a rotation is its inverse, so this takes the object's +z into the body's axes
  // and from there into the world.
  forward_ = body.getWorldTransform().getBasis() * (frame_.getBasis().transpose() * btVector3(0, 0, 1));
  nextRay_ = 0;
  for (Hit& h : hits_) h = {};

  // This call runs castRay for each wheel, then the suspension, then Friction. AntiRoll needs the
  // suspension lengths it leaves behind, and ReadBack needs the hits, the tyre results and world_,
  // so it comes before the pointers are cleared.
  vehicle_->updateVehicle(dt);
  AntiRoll(dt);
  ReadBack(dt);
  world_ = nullptr;
  body_ = nullptr;
  return true;
}

// Finds how far down the wheel can drop before the tyre touches something, using up to three rays.
// Bullet takes a non-null return as contact and reads the point, normal and fraction from
// `result`.
void* RaycastVehicle::Impl::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
  // Bullet casts the wheels' rays in order, once each per step.
  const size_t wheel = nextRay_++;
  if (!world_ || wheel >= builtWheels) return nullptr;
  const btScalar r = std::max(0.01f, owner_.wheels[wheel].radius);
  const btVector3 span = to - from;
  const btScalar length = span.length();
  if (length <= r) return nullptr;
  const btVector3 down = span / length;

  btCollisionWorld& world = world_->Dynamics();
  // With a rest length of 0.3 and a radius of 0.35 the ray is 0.65 long and this starts at 0.3,
  // the fully extended wheel.
  btScalar best = length - r;  // the wheel centre's distance down the ray; more than this is the air
  bool found = false;
  auto cast = [&](const btVector3& offset, btScalar reach) {
    WheelRay ray(from + offset, to + offset, builtFor_, body_);
    ray.m_collisionFilterGroup = group_;
    ray.m_collisionFilterMask = mask_;
    world.rayTest(from + offset, to + offset, ray);
    if (!ray.hasHit()) return;
    // `reach` is how far the tyre extends below the wheel centre at this ray's offset, so the
    // three rays compare as positions of the centre, not as raw distances.
    const btScalar centre = ray.m_closestHitFraction * length - reach;
    // The highest wheel centre wins and a tie keeps the earlier ray. Equality is accepted while
    // nothing is found, so a wheel just touching at full extension counts as grounded.
    if (centre > best || (found && centre == best)) return;
    best = centre;
    found = true;
    result.m_hitPointInWorld = ray.m_hitPointWorld;
    result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
    hits_[wheel] = {ray.m_collisionObject, ray.part};
  };
  cast(btVector3(0, 0, 0), r);
  if (owner_.footprintRays) {
    // Forward is flattened to lie square to the ray, so the offsets move along the ground and not
    // up or down the suspension. If the two are parallel there is no such direction and the centre
    // ray stands alone.
    btVector3 along = forward_ - down * forward_.dot(down);
    if (along.length2() > 1e-6f) {
      along.normalize();
      const btScalar dx = kFootprintReach * r;
      // With a radius of 0.35, dx is 0.21 and the reach 0.28. On flat ground 0.55 down, the centre
      // ray puts the wheel at 0.20 and these at 0.27, so they win only over a bump or kerb.
      const btScalar reach = std::sqrt(r * r - dx * dx);
      cast(along * dx, reach);
      cast(-along * dx, reach);
    }
  }
  if (!found) {
    result.m_distFraction = -1;
    return nullptr;
  }
  // Bullet multiplies this by the ray length and subtracts the radius to get the suspension
  // length, so the radius is added back to `best` here, whichever ray won.
  result.m_distFraction = (best + r) / length;
  return const_cast<btCollisionObject*>(hits_[wheel].object);
}

// For each grounded wheel, finds the impulse that would slow its sideways motion and the one that
// drives or brakes it, limits both by the grip its load allows, and stores the result for the
// second loop to apply.
void RaycastVehicle::Impl::Friction(btScalar dt) {
  btRigidBody& body = *vehicle_->getRigidBody();
  const int n = vehicle_->getNumWheels();
  int grounded = 0;
  for (int i = 0; i < n; ++i)
    if (vehicle_->getWheelInfo(i).m_raycastInfo.m_isInContact) ++grounded;
  const btVector3 com = body.getCenterOfMassPosition();
  const btVector3 up = body.getWorldTransform().getBasis() * (frame_.getBasis().transpose() * btVector3(0, 1, 0));
  const float slidingGrip = std::clamp(owner_.slidingGrip, 0.0f, 1.0f);

  // Every tyre's impulses come from the motion at the start of the step and go in together, so
  // the first wheel's push does not colour what the others see.
  pushes_.assign(static_cast<size_t>(n), Push{});
  for (int i = 0; i < n; ++i) {
    btWheelInfo& w = vehicle_->getWheelInfo(i);
    WheelState& st = owner_.StateOf(static_cast<size_t>(i));
    WheelContact& c = st.contact;
    // Cleared before the early exits below, so a wheel in the air reports no slip or force from an
    // earlier step.
    c.slip = c.forwardSpeed = c.sideSpeed = c.forwardForce = c.sideForce = 0;
    w.m_skidInfo = 1;
    if (!w.m_raycastInfo.m_isInContact) continue;

    const btVector3 normal = w.m_raycastInfo.m_contactNormalWS;
    // Bullet keeps the wheel's axle, turned by steering, negated in the first column.
    btVector3 axle = -w.m_worldTransform.getBasis().getColumn(0);
    // Only the part of the axle lying in the contact plane matters. When nothing is left, the
    // wheel lies flat on the surface, has no rolling direction and gets no tyre force.
    axle -= normal * normal.dot(axle);
    if (axle.length2() < 1e-8f) continue;
    axle.normalize();
    // On level ground the normal is +y and the axle -x, so this gives +z, the car's forward.
    const btVector3 fwd = normal.cross(axle).normalized();
    const btVector3 rel = w.m_raycastInfo.m_contactPointWS - com;
    const btVector3 v = body.getVelocityInLocalPoint(rel);
    const btScalar vLong = v.dot(fwd), vLat = v.dot(axle);

    // For an effective mass of 1000 kg sliding at 1 m/s, this is 200 N s against the slide.
    btScalar side = -vLat * EffectiveMass(body, rel, axle) * kSideRelaxation;
    // Drive and brake share the wheel: whichever is stronger wins by the difference.
    const btScalar drive = st.engineForce, brake = std::max(0.0f, st.brake);
    btScalar along = 0;
    const bool driving = drive != 0 && std::fabs(drive) > brake;
    if (driving) {
      // copysign makes the brake oppose the drive in reverse too: -3000 N with a brake of 500
      // gives -2500 N.
      along = (drive - std::copysign(brake, drive)) * dt;
    } else {
      const btScalar hold = (brake - std::fabs(drive)) * dt;
      // The brake may stop the contact but not push it backwards, so the impulse is at most this
      // wheel's share of what brings it to rest. With neither drive nor brake, `hold` is 0 and the
      // wheel rolls freely.
      along = std::clamp(-vLong * EffectiveMass(body, rel, fwd) / std::max(1, grounded), -hold, hold);
    }

    // One friction circle for both directions; a skidding tyre grips less.
    const btScalar load = std::min(w.m_wheelsSuspensionForce, w.m_maxSuspensionForce);
    // With a load of 3000 N, a frictionSlip of 1 and a step of 0.02 s, the grip is 60 N s. A pure
    // drive of 80 exceeds it and adds 2.5 to the skid; with slidingGrip at 0.75 the grip drops to
    // about 46.6 and the share to 0.58.
    const btScalar wanted = std::sqrt(along * along + side * side);
    btScalar skid = std::fabs(vLat);
    btScalar grip = w.m_frictionSlip * load * dt;
    if (wanted > grip) {
      // Beyond the grip the wheel spins (driving) or locks (braking) as well as sliding sideways.
      if (driving) skid += (1 - grip / wanted) * 10;
      else if (brake > 0) skid = std::sqrt(vLat * vLat + vLong * vLong);
    }
    grip *= 1 - (1 - slidingGrip) * Smoothstep(kSlideStart, kFullSlide, skid);
    btScalar share = 1;
    // Scaling both directions by one share keeps the direction of the total force: hard braking
    // leaves less grip for cornering.
    if (wanted > grip) share = wanted > 0 ? grip / wanted : 0;
    w.m_skidInfo = share;
    c.slip = static_cast<float>(1 - share);
    c.forwardSpeed = static_cast<float>(vLong);
    // The axle points to -x, so the sign is turned to report sideways speed and force as positive
    // towards +x, the right side.
    c.sideSpeed = static_cast<float>(-vLat);
    c.forwardForce = static_cast<float>(along * share / dt);
    c.sideForce = static_cast<float>(-side * share / dt);
    // Side forces act nearer the centre of mass's height as rollInfluence falls.
    pushes_[static_cast<size_t>(i)] = {fwd * (along * share), axle * (side * share), rel,
                                       rel - up * (up.dot(rel) * (1 - w.m_rollInfluence))};
  }
  for (const Push& p : pushes_) {
    if (!p.along.fuzzyZero()) body.applyImpulse(p.along, p.at);
    if (!p.side.fuzzyZero()) body.applyImpulse(p.side, p.sideAt);
  }
}

// Links the two wheels of each axle with a spring on the difference of their suspension lengths.
// With both grounded the forces cancel and only the rolling torque remains.
void RaycastVehicle::Impl::AntiRoll(btScalar dt) {
  btRigidBody& body = *vehicle_->getRigidBody();
  const btVector3 com = body.getCenterOfMassPosition();
  const btVector3 up = body.getWorldTransform().getBasis() * (frame_.getBasis().transpose() * btVector3(0, 1, 0));
  for (const Axle& a : axles_) {
    const btWheelInfo& l = vehicle_->getWheelInfo(a.left);
    const btWheelInfo& r = vehicle_->getWheelInfo(a.right);
    if (!l.m_raycastInfo.m_isInContact && !r.m_raycastInfo.m_isInContact) continue;
    const float k = a.front ? owner_.antiRollFront : owner_.antiRollRear;
    // The shorter (more compressed) side is pushed up, the other pulled down.
    const btScalar force = (r.m_raycastInfo.m_suspensionLength - l.m_raycastInfo.m_suspensionLength) * k;
    if (force == 0) continue;
    // A wheel in the air has nothing to push against, so its side gets no impulse.
    if (l.m_raycastInfo.m_isInContact) body.applyImpulse(up * (force * dt), l.m_raycastInfo.m_hardPointWS - com);
    if (r.m_raycastInfo.m_isInContact) body.applyImpulse(up * (-force * dt), r.m_raycastInfo.m_hardPointWS - com);
  }
}

// Copies Bullet's results into the wheel states that the public queries and visuals read. Friction
// has already filled in the slip, speeds and forces, and the spin below uses them.
void RaycastVehicle::Impl::ReadBack(float dt) {
  for (size_t i = 0; i < builtWheels; ++i) {
    const btWheelInfo& w = vehicle_->getWheelInfo(static_cast<int>(i));
    WheelState& st = owner_.StateOf(i);
    WheelContact& c = st.contact;
    const float radius = std::max(0.01f, owner_.wheels[i].radius);
    c.grounded = w.m_raycastInfo.m_isInContact;
    c.point = FromBt(w.m_raycastInfo.m_contactPointWS);
    c.normal = FromBt(w.m_raycastInfo.m_contactNormalWS);
    c.suspensionLength = static_cast<float>(w.m_raycastInfo.m_suspensionLength);
    c.load = c.grounded ? static_cast<float>(std::min(w.m_wheelsSuspensionForce, w.m_maxSuspensionForce)) : 0.0f;
    // Stays null when the wheel is in the air or the world knows no collider for the hit.
    c.surface = nullptr;
    if (c.grounded && hits_[i].object)
      if (ColliderState* hit = world_->ColliderAt(hits_[i].object, hits_[i].part)) c.surface = hit->component;
    st.suspensionLength = c.suspensionLength;

    // How the wheel turns is for the eye and the instruments: rolling with the ground, spinning
    // up when the drive overpowers the tyre, stopping when the brake locks it.
    if (c.grounded) {
      // Rolling without slip: 10 m/s on a 0.4 m wheel is 25 rad/s. A driven wheel with a slip of
      // 0.5 spins 30 rad/s faster; a braked one with a slip of 0.8 keeps a fifth of its rate.
      float spin = c.forwardSpeed / radius;
      if (st.engineForce != 0 && std::fabs(st.engineForce) > st.brake) spin += std::copysign(c.slip * 60.0f, st.engineForce);
      else if (st.brake > 0) spin *= 1 - c.slip;
      st.spinRate = spin;
    } else {
      // These factors apply per step, not per second, so changing the fixed step changes how fast
      // a free wheel slows.
      if (st.brake > 0) st.spinRate *= 0.8f;
      else st.spinRate = st.spinRate * 0.99f + st.engineForce * 0.002f * dt / radius;
    }
    // Wrapping keeps the angle small enough for float precision on long drives; it stays negative
    // when rolling backwards.
    st.rotation = std::fmod(st.rotation + st.spinRate * dt, 2 * kPi);
  }
}

// ---- the component ---------------------------------------------------------------------------------

RaycastVehicle::RaycastVehicle() = default;
RaycastVehicle::~RaycastVehicle() = default;

// Grows the states to match the wheel list, so controls can be set on a newly added wheel before
// the next step. `wheel` must be below wheels.size(), and growth invalidates references taken
// earlier.
RaycastVehicle::WheelState& RaycastVehicle::StateOf(size_t wheel) {
  if (state_.size() < wheels.size()) state_.resize(wheels.size());
  return state_[wheel];
}

void RaycastVehicle::SetSteerAngle(int wheel, float degrees) {
  if (wheel >= 0 && wheel < WheelCount()) StateOf(static_cast<size_t>(wheel)).steerDegrees = degrees;
}
// The const readers cannot grow state_, so a wheel without a state yet reads as 0, like an index
// out of range.
float RaycastVehicle::SteerAngle(int wheel) const {
  return wheel >= 0 && static_cast<size_t>(wheel) < state_.size() ? state_[static_cast<size_t>(wheel)].steerDegrees : 0.0f;
}
void RaycastVehicle::SetEngineForce(int wheel, float newtons) {
  if (wheel >= 0 && wheel < WheelCount()) StateOf(static_cast<size_t>(wheel)).engineForce = newtons;
}
float RaycastVehicle::EngineForce(int wheel) const {
  return wheel >= 0 && static_cast<size_t>(wheel) < state_.size() ? state_[static_cast<size_t>(wheel)].engineForce : 0.0f;
}
void RaycastVehicle::SetBrake(int wheel, float newtons) {
  // Friction uses the brake as a magnitude against either direction, so a negative one is stored
  // as 0.
  if (wheel >= 0 && wheel < WheelCount()) StateOf(static_cast<size_t>(wheel)).brake = std::max(0.0f, newtons);
}
float RaycastVehicle::Brake(int wheel) const {
  return wheel >= 0 && static_cast<size_t>(wheel) < state_.size() ? state_[static_cast<size_t>(wheel)].brake : 0.0f;
}

Vec3 RaycastVehicle::WheelLocalPosition(int wheel) const {
  if (wheel < 0 || wheel >= WheelCount()) return {};
  const WheelSettings& w = wheels[static_cast<size_t>(wheel)];
  float length = w.restLength;
  // A negative length marks a wheel not yet measured since it was enabled; it is shown at its rest
  // length.
  if (static_cast<size_t>(wheel) < state_.size() && state_[static_cast<size_t>(wheel)].suspensionLength >= 0)
    length = state_[static_cast<size_t>(wheel)].suspensionLength;
  return w.connection + Vec3{0, -length, 0};
}

Quat RaycastVehicle::WheelLocalRotation(int wheel) const {
  if (wheel < 0 || static_cast<size_t>(wheel) >= state_.size()) return Quat::Identity();
  const WheelState& s = state_[static_cast<size_t>(wheel)];
  // The right-hand turn applies first: the wheel rolls about its own axle, then steering swings
  // the rolled wheel about the vertical.
  return Quat::AngleAxis(s.steerDegrees, Vec3::Up()) * Quat::AngleAxis(s.rotation * kRadToDeg, Vec3::Right());
}

Vec3 RaycastVehicle::WheelPosition(int wheel) const { return Owner().Position() + Owner().Rotation() * WheelLocalPosition(wheel); }
Quat RaycastVehicle::WheelRotation(int wheel) const { return Owner().Rotation() * WheelLocalRotation(wheel); }

float RaycastVehicle::WheelSpinRate(int wheel) const {
  return wheel >= 0 && static_cast<size_t>(wheel) < state_.size() ? state_[static_cast<size_t>(wheel)].spinRate : 0.0f;
}

// The reference points into state_, so it must not be kept across a change in the number of
// wheels.
const WheelContact& RaycastVehicle::Contact(int wheel) const {
  return wheel >= 0 && static_cast<size_t>(wheel) < state_.size() ? state_[static_cast<size_t>(wheel)].contact : kInTheAir;
}

int RaycastVehicle::GroundedCount() const {
  int n = 0;
  // The two lists can differ in length until the next fixed step, so both bounds are checked.
  for (size_t i = 0; i < state_.size() && i < wheels.size(); ++i)
    if (state_[i].contact.grounded) ++n;
  return n;
}

RigidBody* RaycastVehicle::Chassis() const { return Owner().Get<RigidBody>(); }

float RaycastVehicle::Speed() const {
  const RigidBody* rb = Chassis();
  return rb ? rb->Velocity().Length() : 0.0f;
}

float RaycastVehicle::ForwardSpeed() const {
  const RigidBody* rb = Chassis();
  return rb ? rb->Velocity().Dot(Owner().Forward()) : 0.0f;
}

bool RaycastVehicle::Simulated() const { return simulated_; }

// Casts a ray from the car that ignores its own body, through the same WheelRay as the wheels, so
// it meets boxes just as exactly.
std::optional<RaycastHit> RaycastVehicle::SensorRay(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask) const {
  PhysicsWorld::Impl* world = physics_detail::ImplOf(World());
  const Vec3 unit = direction.Normalized();
  // Written as a negation so that a NaN distance is refused as well.
  if (!world || !(maxDistance > 0) || unit == Vec3{}) return std::nullopt;
  const float length = std::min(maxDistance, 1e5f);
  const RigidBody* rb = Chassis();
  const BodyState* state = rb ? Access::State(const_cast<RigidBody&>(*rb)) : nullptr;
  const btVector3 from = ToBt(origin), to = ToBt(origin + unit * length);
  WheelRay ray(from, to, state && state->body ? state->body.get() : nullptr, state);
  // The ray claims all groups so that an object's own mask does not hide it; layerMask alone
  // chooses among the layers.
  ray.m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
  ray.m_collisionFilterMask = static_cast<int>(layerMask);
  world->Dynamics().rayTest(from, to, ray);
  if (!ray.hasHit()) return std::nullopt;
  const ColliderState* c = world->ColliderAt(ray.m_collisionObject, ray.part);
  // A collider about to be destroyed counts as a miss; the ray is not continued to what lies
  // behind it.
  if (!c || c->component->PendingDestroy()) return std::nullopt;
  RaycastHit hit;
  hit.collider = c->component;
  hit.rigidBody = c->body ? c->body->component : nullptr;
  hit.distance = ray.m_closestHitFraction * length;
  hit.point = origin + unit * hit.distance;
  hit.normal = FromBt(ray.m_hitNormalWorld.normalized());
  return hit;
}

// Steering, drive and brake values survive a disable and enable; contacts and suspension lengths
// start over. The new Impl holds no vehicle until its first successful Step builds one.
void RaycastVehicle::OnEnable() {
  state_.resize(wheels.size());
  for (WheelState& s : state_) {
    s.contact = {};
    s.suspensionLength = -1;
  }
  impl_ = std::make_unique<Impl>(*this);
  simulated_ = false;
}

void RaycastVehicle::OnDisable() {
  impl_.reset();
  simulated_ = false;
}

void RaycastVehicle::OnFixedStep() {
  if (state_.size() != wheels.size()) state_.resize(wheels.size());
  simulated_ = impl_ && impl_->Step(World().Time().fixedDeltaTime);
  // Only the contacts are cleared: the suspension length and rotation remain, so the visible
  // wheels keep their pose.
  if (!simulated_)
    for (WheelState& s : state_) s.contact = {};
}

void RaycastVehicle::OnFrame() { PlaceVisuals(); }

// Values are added in a fixed order, and reordering them changes the hash. The surface pointer is
// left out, as an address can differ between runs.
void RaycastVehicle::HashState(StateHasher& out) const {
  out.Add(simulated_);
  for (const WheelState& w : state_) {
    out.Add(w.steerDegrees).Add(w.engineForce).Add(w.brake).Add(w.rotation).Add(w.spinRate).Add(w.suspensionLength);
    const WheelContact& c = w.contact;
    out.Add(c.grounded).Add(c.point).Add(c.normal).Add(c.suspensionLength).Add(c.load).Add(c.slip);
    out.Add(c.forwardSpeed).Add(c.sideSpeed).Add(c.forwardForce).Add(c.sideForce);
  }
}

// Moves the visual objects to where the simulated wheels are, in local space for direct children
// of the car and in world space for the others.
void RaycastVehicle::PlaceVisuals() {
  SceneObject& self = Owner();
  for (size_t i = 0; i < wheels.size(); ++i) {
    SceneObject* visual = wheels[i].visual.get();
    // A wheel whose visual is the car itself would drag the whole car to the wheel's position.
    if (!visual || visual == &self) continue;
    WheelState& s = StateOf(i);
    const bool child = visual->Parent() == &self;
    // The rest rotation is taken once for each new visual, before it is first turned. Reading it
    // again later would pick up the steering and roll already applied and add them up frame by
    // frame.
    if (!(s.visualSeen == visual)) {
      s.visualSeen = visual;
      s.visualRest = child ? visual->LocalRotation() : self.Rotation().Inverse() * visual->Rotation();
    }
    const Vec3 p = WheelLocalPosition(static_cast<int>(i));
    // The rest rotation applies first, so a model built facing another way still rolls and steers
    // about the car's axes.
    const Quat q = WheelLocalRotation(static_cast<int>(i)) * s.visualRest;
    if (child) {
      visual->SetLocalPosition(p);
      visual->SetLocalRotation(q);
    } else {
      visual->SetPosition(self.Position() + self.Rotation() * p);
      visual->SetRotation(self.Rotation() * q);
    }
  }
}

void RaycastVehicle::Describe(TypeBuilder<RaycastVehicle>& t) {
  t.Field("wheels", &RaycastVehicle::wheels).Field("antiRollFront", &RaycastVehicle::antiRollFront);
  t.Field("antiRollRear", &RaycastVehicle::antiRollRear).Field("groundMask", &RaycastVehicle::groundMask);
  t.Field("footprintRays", &RaycastVehicle::footprintRays).Field("slidingGrip", &RaycastVehicle::slidingGrip);
  t.Method("WheelCount", &RaycastVehicle::WheelCount).Method("GroundedCount", &RaycastVehicle::GroundedCount);
  t.Method("Speed", &RaycastVehicle::Speed).Method("ForwardSpeed", &RaycastVehicle::ForwardSpeed);
  t.Method("Simulated", &RaycastVehicle::Simulated);
}

void RegisterVehiclePhysicsTypes() {
  RegisterType<WheelSettings>();
  RegisterType<RaycastVehicle>();
}

}  // namespace eng
