// The physics world on Bullet: registration of bodies and colliders, reading back what code changed,
// the fixed step with its swept motion, writing poses back, and the trigger and contact lists.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/state_hash.h"
#include "physics_internal.h"
#include "physics_registry.h"
#include "physics_shapes.h"

namespace eng {

using physics_detail::Access;
using physics_detail::BodyState;
using physics_detail::ColliderState;
using physics_detail::FromBt;
using physics_detail::Pose;
using physics_detail::Proxy;
using physics_detail::ToBt;

namespace {

// Two solids count as touching up to this gap (m): resting contacts hover around zero, and a
// hair's breadth must not make them end and begin again every other step.
constexpr float kContactSlop = 0.01f;
// Bodies fall asleep when both speeds stay below these (m/s, rad/s) for Bullet's deactivation time.
constexpr float kSleepLinear = 0.12f;
constexpr float kSleepAngular = 0.12f;

// An object's user pointer holds a Proxy, while a shape's holds a ColliderState (see
// ColliderOfShape). Both are cast from void*, so code that sets one must keep to that split.
Proxy* ProxyOf(const btCollisionObject* o) { return o ? static_cast<Proxy*>(o->getUserPointer()) : nullptr; }

ColliderState* ColliderOfShape(const btCollisionShape* s) {
  return s ? static_cast<ColliderState*>(s->getUserPointer()) : nullptr;
}

// The collider of a wrapper met during collision: a child shape of a compound carries its own,
// a triangle of a mesh does not (its object does).
ColliderState* ColliderOfWrapper(const btCollisionObjectWrapper* w, int index) {
  if (ColliderState* c = ColliderOfShape(w->getCollisionShape())) return c;
  const Proxy* p = ProxyOf(w->getCollisionObject());
  if (!p) return nullptr;
  if (p->collider) return p->collider;
  // The object belongs to a body whose shape carries no collider of its own, so the child index
  // has to pick one out of the body's solids.
  return p->body ? p->body->world->ColliderAt(w->getCollisionObject(), index) : nullptr;
}

// Friction and bounciness of two colliders are averaged, whichever shapes of a body touch.
bool OnContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                    const btCollisionObjectWrapper* w1, int, int index1) {
  const ColliderState* a = ColliderOfWrapper(w0, index0);
  const ColliderState* b = ColliderOfWrapper(w1, index1);
  if (a && b) {
    // Friction 0.2 against 0.6 gives 0.4 here, where Bullet's default of multiplying them would
    // give 0.12. The values are read from the collider states, so a changed friction needs no
    // rebuilt shape.
    cp.m_combinedFriction = 0.5f * (a->friction + b->friction);
    cp.m_combinedRestitution = 0.5f * (a->bounciness + b->bounciness);
  }
  return true;
}

// Shapes of one body sit on their own objects' layers.
bool ChildShapesCollide(const btCollisionShape* s0, const btCollisionShape* s1) {
  const ColliderState* a = ColliderOfShape(s0);
  const ColliderState* b = ColliderOfShape(s1);
  // A shape without a collider behind it has no layer to judge by, so the pair passes.
  if (!a || !b) return true;
  return a->world->LayersCollide(a->layer, b->layer);
}

// These hooks are global to Bullet, not part of a world, so they are set once per process however
// many worlds are made. They find their world through the collider states they meet.
void InstallBulletCallbacks() {
  static const bool once = [] {
    gContactAddedCallback = &OnContactAdded;
    gCompoundChildShapePairCallback = &ChildShapesCollide;
    gCompoundCompoundChildShapePairCallback = &ChildShapesCollide;
    return true;
  }();
  (void)once;
}

// Counts ancestors: a root object has depth 0. ParentsFirst sorts by it.
int Depth(const SceneObject& o) {
  int d = 0;
  for (const SceneObject* p = o.Parent(); p; p = p->Parent()) ++d;
  return d;
}

/// The pose of `o` in the frame of its ancestor `ancestor`: ancestor's scale applies to the
/// offsets, its own placement does not. Made from local values only, so it stays bit-identical
/// while nothing between them changes.
Pose RelativePose(const SceneObject& o, const SceneObject& ancestor) {
  // Walks upward from `o`, applying each object's scale, rotation and offset in turn. A child at
  // (1, 0, 0) directly under an ancestor scaled by 2 ends at (2, 0, 0). When `o` is the ancestor
  // itself, the loop does not run and the pose is the default one.
  Pose p;
  for (const SceneObject* x = &o; x && x != &ancestor; x = x->Parent()) {
    p.position = x->LocalRotation() * p.position.Scale(x->LocalScale()) + x->LocalPosition();
    p.rotation = x->LocalRotation() * p.rotation;
  }
  p.position = p.position.Scale(ancestor.LocalScale());
  return p;
}

Pose WorldPose(const SceneObject& o) { return {o.Position(), o.Rotation()}; }

// The collider's centre offset, stretched by its scale but not rotated. It is multiplied in after
// the object's pose, so a bare pose is not yet where the shape sits.
btTransform Offset(const ColliderState& c) {
  return btTransform(btQuaternion::getIdentity(), ToBt(c.shape.center.Scale(c.scale)));
}

// The origin limit is squared, so it means 1e-6 m. A quaternion and its negative are the same
// rotation, so w near -1 counts as identity too.
bool NearIdentity(const btTransform& t) {
  const btQuaternion q = t.getRotation();
  return t.getOrigin().length2() < 1e-12f && std::fabs(std::fabs(q.w()) - 1.0f) < 1e-7f;
}

}  // namespace

// ---- Bullet objects --------------------------------------------------------------------------------

/// Steps bodies like Bullet does, but sweeps every fast body, compound ones included (Bullet's own
/// sweep skips shapes that are not convex, and a body with an offset centre of mass is a compound).
class SteppedWorld final : public btDiscreteDynamicsWorld {
public:
  SteppedWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c,
               const PhysicsWorld::Impl& impl)
      : btDiscreteDynamicsWorld(d, b, s, c), impl_(impl) {}

  /// Bullet's predictive manifolds of the last step: their touching is yet to come.
  void Predictive(std::unordered_set<const btPersistentManifold*>& out) const {
    out.clear();
    for (int i = 0; i < m_predictiveManifolds.size(); ++i) out.insert(m_predictiveManifolds[i]);
  }

protected:
  // Runs in place of Bullet's own integration, after the solver has set the velocities. The hit
  // fraction is reset first, or a body stopped short in one step would carry that value into the
  // next.
  void integrateTransforms(btScalar dt) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      body->setHitFraction(1);
      if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
      btTransform next;
      body->predictIntegratedTransform(dt, next);
      const btScalar threshold = body->getCcdSquareMotionThreshold();
      const btVector3 motion = next.getOrigin() - body->getWorldTransform().getOrigin();
      // Both sides are squared lengths. A threshold of zero means no sweep, which is how
      // ApplyBodySettings switches it off.
      if (getDispatchInfo().m_useContinuous && threshold > 0 && motion.length2() > threshold) {
        const btScalar fraction = SweepFraction(*body, next.getOrigin());
        if (fraction < 1) {
          // The body is predicted again for just the part of the step before the hit, so it stops
          // at the surface with its rotation cut short to match. With dt 0.02 and fraction 0.25 it
          // moves for 0.005 s. Its velocity is left as it is.
          body->predictIntegratedTransform(dt * fraction, next);
          body->setHitFraction(fraction);
        }
      }
      body->proceedToTransform(next);
    }
  }

private:
  /// Sweeps the body's inner sphere from where it is to `to`; the fraction of the way it gets
  /// before meeting something solid it is moving into (1: nothing).
  btScalar SweepFraction(btRigidBody& body, const btVector3& to) {
    struct Sweep final : btCollisionWorld::ClosestConvexResultCallback {
      Sweep(const btVector3& from, const btVector3& target, const btCollisionObject* me, const PhysicsWorld::Impl& impl,
            btScalar allowed)
          : ClosestConvexResultCallback(from, target), me_(me), impl_(impl), allowed_(allowed) {}
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Objects without contact response, such as triggers, must not stop a moving body.
        if (other == me_ || !other->hasContactResponse()) return false;
        if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
        // The layer bits alone would let through pairs that PairAllowed refuses, so the sweep asks
        // it as well and stops at nothing the body could not collide with.
        return impl_.PairAllowed(me_, other);
      }
      btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        const btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Sliding along or leaving a surface is the solver's business, not the sweep's.
        if (n.dot(m_convexToWorld - m_convexFromWorld) >= -allowed_) return 1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
      }
      const btCollisionObject* me_;
      const PhysicsWorld::Impl& impl_;
      btScalar allowed_;
    };
    const btVector3 from = body.getWorldTransform().getOrigin();
    Sweep sweep(from, to, &body, impl_, getDispatchInfo().m_allowedCcdPenetration);
    // The callback starts with Bullet's default group and mask; the body's own replace them so
    // that the sweep respects its layers.
    sweep.m_collisionFilterGroup = body.getBroadphaseProxy()->m_collisionFilterGroup;
    sweep.m_collisionFilterMask = body.getBroadphaseProxy()->m_collisionFilterMask;
    // This sphere lies inside the shape, so a body can graze things with its outer parts without
    // being stopped. SetSweepSphere chooses the radius.
    btSphereShape sphere(body.getCcdSweptSphereRadius());
    const btTransform start(btQuaternion::getIdentity(), from), end(btQuaternion::getIdentity(), to);
    convexSweepTest(&sphere, start, end, sweep);
    return sweep.hasHit() ? sweep.m_closestHitFraction : btScalar(1);
  }

  const PhysicsWorld::Impl& impl_;
};

/// Layer matrix and the pairing rules, asked whenever two boxes start to overlap.
struct PairFilter final : btOverlapFilterCallback {
  explicit PairFilter(const PhysicsWorld::Impl& impl) : impl_(impl) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    // Both objects must accept each other. For a body with several solids these bits are unions
    // over its layers, so a pair that passes here may still be refused per collider later.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    return impl_.PairAllowed(static_cast<const btCollisionObject*>(p0->m_clientObject),
                             static_cast<const btCollisionObject*>(p1->m_clientObject));
  }
  const PhysicsWorld::Impl& impl_;
};

/// The collision pools sized for our scenes: a level touches a few hundred pairs, and the
/// library's own 4096 of each stay resident (4.4 MB) in every scene. Past the pools it allocates
/// from the heap, so a busier scene still works.
btDefaultCollisionConstructionInfo CollisionPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 1024;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
  return info;
}

// Member order matters: the world is built from the addresses of the members before it, so it
// comes after them and is destroyed before them. A member the world depends on must be declared
// above it.
struct PhysicsWorld::Impl::Bullet {
  explicit Bullet(const Impl& impl)
      : config(CollisionPools()), dispatcher(&config), filter(impl), world(&dispatcher, &broadphase, &solver, &config, impl) {
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, 0, 0));  // each body gets its own (useGravity)
    world.setForceUpdateAllAabbs(false);   // static boxes are placed once, and when code moves them
  }
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  PairFilter filter;
  SteppedWorld world;
  // Shapes replaced since the last read-back: a body's compound may still point at them until
  // the body is rebuilt there.
  std::vector<std::unique_ptr<btCollisionShape>> retired;
  // Set by Step and cleared by SyncTransforms. Bullet moves bodies after it has updated their
  // boxes, so after a step a query would search with boxes from before the motion.
  bool aabbsStale = false;
};

// ---- the world -------------------------------------------------------------------------------------

btDiscreteDynamicsWorld& PhysicsWorld::Impl::Dynamics() { return bt->world; }

PhysicsWorld::Impl::Impl() : bt(std::make_unique<Bullet>(*this)) {
  InstallBulletCallbacks();
  // At first each layer collides with every layer; IgnoreLayerCollision clears single bits.
  for (uint32_t& row : matrix) row = kAllLayers;
}

PhysicsWorld::Impl::~Impl() {
  // Components outlive nothing of ours: cut their links, then take Bullet apart.
  for (auto& b : bodies) {
    if (b->body) bt->world.removeRigidBody(b->body.get());
    Access::State(*b->component) = nullptr;
  }
  for (auto& c : colliders) {
    if (c->object) bt->world.removeCollisionObject(c->object.get());
    Access::State(*c->component) = nullptr;
  }
  // Bodies go first because their collision shapes point at shapes the colliders own.
  bodies.clear();
  colliders.clear();
}

Vec3 BodyState::Velocity() const { return body ? FromBt(body->getLinearVelocity()) : Vec3{}; }
Vec3 BodyState::AngularVelocity() const { return body ? FromBt(body->getAngularVelocity()) : Vec3{}; }
// Speed of the body at a world point before the solver ran: the linear speed plus spin crossed
// with the arm from the centre of mass. Contacts report this, as the speed after the step no
// longer shows how hard things met.
btVector3 BodyState::PointVelocityBefore(const btVector3& point) const {
  return linearBefore + angularBefore.cross(point - before.getOrigin());
}

// Null both for a collider without a rigid body and for one whose body is not registered; in
// either case the collider is treated as static.
BodyState* PhysicsWorld::Impl::BodyFor(const Collider& c) const {
  RigidBody* rb = c.AttachedRigidBody();
  return rb ? Access::State(*rb) : nullptr;
}

// Bullet asks this for broadphase pairs, and the sweep uses it too. A trigger needs a body on at
// least one side; two solids need one that is dynamic. So a kinematic body meets triggers but not
// static walls or other kinematic bodies. An object without a proxy is let through.
bool PhysicsWorld::Impl::PairAllowed(const btCollisionObject* a, const btCollisionObject* b) const {
  const Proxy* pa = ProxyOf(a);
  const Proxy* pb = ProxyOf(b);
  if (!pa || !pb) return true;
  if (pa->body && pa->body == pb->body) return false;  // a body never meets itself
  if (!pa->body && !pb->body) return false;            // static things never meet
  if (pa->trigger || pb->trigger) return true;
  const bool dynamicA = pa->body && !pa->body->kinematic;
  const bool dynamicB = pb->body && !pb->body->kinematic;
  return dynamicA || dynamicB;
}

ColliderState* PhysicsWorld::Impl::ColliderAt(const btCollisionObject* object, int childIndex) const {
  const Proxy* p = ProxyOf(object);
  if (!p) return nullptr;
  if (p->collider) return p->collider;
  const BodyState* b = p->body;
  if (!b || b->solids.empty()) return nullptr;
  // A child index means something only for a compound, whose children were added in the order of
  // `solids`. With the shape used directly, or an index outside the list, the first solid answers.
  if (b->direct || childIndex < 0 || childIndex >= static_cast<int>(b->solids.size())) return b->solids.front();
  return b->solids[static_cast<size_t>(childIndex)];
}

// Registering twice does nothing. No Bullet body exists yet: `body` stays null until the next Sync
// reaches ReadBody, so code running in between has to check for that.
void PhysicsWorld::Impl::AddBody(RigidBody& component) {
  if (Access::State(component)) return;
  auto state = std::make_unique<BodyState>();
  state->component = &component;
  state->world = this;
  state->order = nextOrder++;
  state->proxy.body = state.get();
  Access::State(component) = state.get();
  state->slot = bodies.size();
  bodies.push_back(std::move(state));
}

void PhysicsWorld::Impl::AddCollider(Collider& component) {
  if (Access::State(component)) return;
  auto state = std::make_unique<ColliderState>();
  state->component = &component;
  state->world = this;
  // Bodies and colliders draw from one counter. The number stays with the state while its slot can
  // change, so sorting and pair order rely on it.
  state->order = nextOrder++;
  state->proxy.collider = state.get();
  Access::State(component) = state.get();
  state->slot = colliders.size();
  colliders.push_back(std::move(state));
}

// In a list of five, removing slot 1 moves the item from slot 4 there and updates its slot. The
// removed state is destroyed by pop_back, so no pointer to it may be used afterwards, and list
// order no longer follows registration.
template <class T>
void PhysicsWorld::Impl::Unlink(std::vector<std::unique_ptr<T>>& list, T* item) {
  // The last one takes its place: removal stays cheap when a whole scene goes.
  const size_t slot = item->slot;
  std::swap(list[slot], list.back());
  list[slot]->slot = slot;
  list.pop_back();
}

// Cuts each collider loose from a body that is about to go, triggers included. With `built`
// cleared, the next ReadCollider cannot take its shortcut and builds the collider anew for
// whatever body it then has.
void PhysicsWorld::Impl::DetachSolids(BodyState& b) {
  for (auto& c : colliders) {
    if (c->body != &b) continue;
    DropColliderObjects(*c);  // a trigger following the body
    c->body = nullptr;
    c->built = false;
  }
  b.solids.clear();
}

void PhysicsWorld::Impl::RemoveBody(RigidBody& component) {
  BodyState* b = Access::State(component);
  if (!b) return;
  // The velocities are read while the Bullet body still exists, since Velocity() returns zero
  // without one. The colliders are detached before Unlink destroys the state they point at.
  auto pending = Access::Of(component);
  pending.velocity = b->Velocity();
  pending.angularVelocity = b->AngularVelocity();
  DetachSolids(*b);
  if (b->body) bt->world.removeRigidBody(b->body.get());
  Access::State(component) = nullptr;
  Unlink(bodies, b);
}

void PhysicsWorld::Impl::DropColliderObjects(ColliderState& c) {
  if (c.object) {
    bt->world.removeCollisionObject(c.object.get());
    c.object.reset();
  }
}

// With `now` the end events reach the callbacks before this returns; otherwise they wait in
// `queued` for the next PairEvents. Sync uses the second way, so no callback runs in the middle of
// reading the scene back.
void PhysicsWorld::Impl::RemoveCollider(Collider& component, bool now) {
  ColliderState* c = Access::State(component);
  if (!c) return;
  std::vector<Event> ends;
  // Must come before Unlink, because the pairs are found and their counts lowered through the
  // collider's state.
  EndPairsOf(c, ends);
  if (c->body && c->built && !c->trigger) {
    auto& solids = c->body->solids;
    solids.erase(std::remove(solids.begin(), solids.end(), c), solids.end());
    c->body->dirty = true;
  }
  DropColliderObjects(*c);
  // The body's Bullet shape may still refer to this one, so it is kept until Sync has rebuilt the
  // body. Marking the body dirty above is what makes that happen.
  if (c->btShape) bt->retired.push_back(std::move(c->btShape));
  Access::State(component) = nullptr;
  Unlink(colliders, c);
  // Delivered after the collider is fully unlinked, so callbacks see a world without it and may
  // remove others. `c` is gone by this point; the events hold what they need.
  if (now) Deliver(ends);
  else queued.insert(queued.end(), ends.begin(), ends.end());
}

// Makes the shape from the values ReadCollider has just stored. A solid on a body ends with just a
// shape, which RebuildBody takes up; a static collider or a trigger also gets a Bullet object of
// its own.
void PhysicsWorld::Impl::BuildCollider(ColliderState& c) {
  DropColliderObjects(c);
  if (c.btShape) bt->retired.push_back(std::move(c.btShape));
  // A trigger on a body has its own object and is no part of the body's shape, so its mesh may
  // stay a triangle mesh.
  const bool onBody = c.body && !c.trigger;
  physics_detail::ShapeBuild made = physics_detail::BuildShape(c.shape, c.scale, onBody);
  // The flag stays set on the collider, so rebuilding it, for example on each change of scale,
  // does not repeat the warning.
  if (made.forcedConvex && !c.warnedConvex) {
    c.warnedConvex = true;
    log::Warning("Physics: the mesh collider on " + c.component->Owner().Path() +
                 " sits on a body, so it collides as its convex hull");
  }
  if (!made.shape && !c.warnedEmpty) {
    c.warnedEmpty = true;
    log::Warning("Physics: the collider on " + c.component->Owner().Path() + " has no shape to collide with");
  }
  c.btShape = std::move(made.shape);
  // The shape reads the vertex and index data in place, so the collider has to own these for as
  // long as it owns the shape.
  c.vertices = std::move(made.vertices);
  c.indices = std::move(made.indices);
  c.triangles = std::move(made.triangles);
  c.volume = made.volume;
  c.centroid = made.centroid;
  if (!c.btShape) return;
  // Child shapes are traced back to their collider through this pointer, in contact callbacks and
  // in the layer check between children.
  c.btShape->setUserPointer(&c);
  if (onBody) return;  // a child of the body's shape

  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(c.btShape.get());
  object->setUserPointer(&c.proxy);
  c.proxy.body = c.body;
  c.proxy.trigger = c.trigger;
  int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  // Without a body the object is static. A trigger riding on one is kinematic, since it changes
  // place while the world runs.
  flags |= c.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  object->setCollisionFlags(flags);
  // A trigger riding on a body is placed anew each step; static things only when code moves them.
  object->forceActivationState(c.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  object->setFriction(c.friction);
  object->setRestitution(c.bounciness);
  c.objectPose = WorldPose(c.component->Owner());
  object->setWorldTransform(c.objectPose.ToTransform() * Offset(c));
  object->setInterpolationWorldTransform(object->getWorldTransform());
  bt->world.addCollisionObject(object.get(), GroupOf(c.layer), MaskOf(c.layer));
  c.object = std::move(object);
}

namespace {

/// The body's solid colliders (built, not triggers, with a shape), in registration order.
void CollectSolids(const std::vector<std::unique_ptr<ColliderState>>& colliders, BodyState& b) {
  // Keeps the order of registration because Unlink shuffles the collider list. Compound child i
  // must be `solids[i]` for ColliderAt, and the first solid also sets the body's default friction,
  // so the order should not depend on earlier removals.
  b.solids.clear();
  for (auto& c : colliders)
    if (c->body == &b && c->built && !c->trigger && c->btShape) b.solids.push_back(c.get());
  std::sort(b.solids.begin(), b.solids.end(), [](const ColliderState* x, const ColliderState* y) { return x->order < y->order; });
}

/// The body's collision shape about its mass frame: empty without parts, the one part's own
/// shape when it already sits on that frame, else a compound of them all.
btCollisionShape* ChooseShape(BodyState& b, const std::vector<physics_detail::MassPart>& parts) {
  // `direct` tells ColliderAt whether child indices mean anything, so it is set anew with each
  // choice of shape.
  b.direct = false;
  if (parts.empty()) {
    if (!b.empty) b.empty = std::make_unique<btEmptyShape>();
    return b.empty.get();
  }
  if (parts.size() == 1 && NearIdentity(b.localFrame.inverse() * parts[0].transform)) {
    b.direct = true;
    return parts[0].shape;
  }
  // Bullet places a body by its centre of mass, so every child is moved into that frame with the
  // inverse of localFrame. The compound only points at the child shapes, which stay owned by their
  // colliders.
  b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(parts.size()));
  const btTransform inverse = b.localFrame.inverse();
  for (const auto& part : parts) b.compound->addChildShape(inverse * part.transform, part.shape);
  return b.compound.get();
}

/// Sweeps use a sphere inside the shape, around the centre of mass.
void SetSweepSphere(BodyState& b, const btCollisionShape& shape) {
  btVector3 lo, hi;
  shape.getAabb(btTransform::getIdentity(), lo, hi);
  // The distance from the centre of mass to the nearest side of the box. A centred unit cube gives
  // 0.5, so the sphere has radius 0.4 and sweeping starts at 0.25 m per step. With the centre only
  // 0.1 from one side, they shrink to 0.08 and 0.05.
  btScalar inner = std::min({-lo.x(), -lo.y(), -lo.z(), hi.x(), hi.y(), hi.z()});
  // A centre of mass outside the shape's box: half its thinnest side will do.
  if (inner <= 0) inner = 0.5f * std::min({hi.x() - lo.x(), hi.y() - lo.y(), hi.z() - lo.z()});
  b.ccdRadius = 0.8f * inner;
  b.ccdThreshold = 0.5f * inner;
}

}  // namespace

// Replaces the Bullet body with one made from the component and the current solids. ReadCollider
// must have run first, as the shapes and their poses in the body come from there. Velocity carries
// over, and the pose is taken from the scene object.
void PhysicsWorld::Impl::RebuildBody(BodyState& b) {
  RigidBody& rb = *b.component;
  auto pending = Access::Of(rb);
  // For a first build these are the velocities held for the component; if a Bullet body exists,
  // its own are newer and win.
  btVector3 linear = ToBt(pending.velocity), angular = ToBt(pending.angularVelocity);
  if (b.body) {
    linear = b.body->getLinearVelocity();
    angular = b.body->getAngularVelocity();
    bt->world.removeRigidBody(b.body.get());
    b.body.reset();
  }
  // Released only now that the old Bullet body, which used it as its shape, is gone.
  b.compound.reset();

  CollectSolids(colliders, b);

  b.kinematic = rb.isKinematic;
  // Bullet treats mass zero as immovable, so a dynamic body gets at least a tenth of a gram.
  b.mass = std::max(rb.mass, 1e-4f);
  b.centerOfMass = rb.centerOfMass;

  std::vector<physics_detail::MassPart> parts;
  parts.reserve(b.solids.size());
  // Parts follow the order of `solids`, which fixes the compound's child indices. The transform
  // includes the collider's centre offset, so centroids are measured from the shape's own origin.
  for (ColliderState* c : b.solids)
    parts.push_back({c->inBody.ToTransform() * Offset(*c), c->btShape.get(), c->volume, c->centroid});
  const physics_detail::MassFrame frame = physics_detail::ComputeMassFrame(parts, b.mass, b.centerOfMass);
  b.localFrame = frame.frame;

  btCollisionShape* shape = ChooseShape(b, parts);

  // Mass zero makes Bullet compute no forces for a kinematic body. `b.mass` keeps the real value,
  // against which ReadBody compares to notice changes.
  const btScalar bulletMass = b.kinematic ? 0 : b.mass;
  btRigidBody::btRigidBodyConstructionInfo info(bulletMass, nullptr, shape, b.kinematic ? btVector3(0, 0, 0) : frame.inertia);
  info.m_friction = b.solids.empty() ? 0.6f : b.solids.front()->friction;
  info.m_restitution = b.solids.empty() ? 0.0f : b.solids.front()->bounciness;
  info.m_linearSleepingThreshold = kSleepLinear;
  info.m_angularSleepingThreshold = kSleepAngular;
  b.body = std::make_unique<btRigidBody>(info);
  btRigidBody& body = *b.body;
  body.setUserPointer(&b.proxy);
  int flags = body.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body.setCollisionFlags(flags);
  // Otherwise adding the body to the world would overwrite its gravity with the world's, which is
  // zero here.
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);

  b.synced = WorldPose(rb.Owner());
  // All three poses start equal, so a rebuilt body is not blended from a place it held earlier.
  b.previous = b.current = b.synced;
  // The object's pose followed by the mass frame gives the centre of mass that Bullet works with.
  // WritePose undoes this with the inverse of localFrame.
  const btTransform placed = b.synced.ToTransform() * b.localFrame;
  body.setWorldTransform(placed);
  body.setInterpolationWorldTransform(placed);
  if (b.kinematic) {
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    // Woken: whatever changed may have left it unsupported.
    body.setLinearVelocity(linear);
    body.setAngularVelocity(angular);
    body.forceActivationState(ACTIVE_TAG);
  }

  // Zero until a shape is known, so a body without solids is never swept. ApplyBodySettings below
  // reads both values and therefore runs after this.
  b.ccdThreshold = b.ccdRadius = 0;
  if (!parts.empty()) SetSweepSphere(b, *shape);

  // One Bullet body can hold solids on several layers, so the filter takes the union of their
  // bits. A body with solids on layers 2 and 5 is found through either; which child really
  // collides is decided per collider.
  int group = 0, mask = 0;
  for (const ColliderState* c : b.solids) {
    group |= GroupOf(c->layer);
    mask |= MaskOf(c->layer);
  }
  bt->world.addRigidBody(&body, group, mask);
  ApplyBodySettings(b);
  // A requested sleep is applied last, since the rebuild has just woken the body. Speeds are
  // zeroed so it does not wake with old motion.
  if (pending.sleepRequested && !b.kinematic) {
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.forceActivationState(ISLAND_SLEEPING);
  }
  pending.sleepRequested = false;
  // Attached triggers name the body in their pairing data.
  for (auto& c : colliders)
    if (c->body == &b && c->trigger && c->object) c->proxy.body = &b;
  b.dirty = false;
}

// Runs for each body on every sync and again from SetGravity, so changes to constraints, gravity
// use or continuous motion take effect without a rebuild. The Bullet body must exist.
void PhysicsWorld::Impl::ApplyBodySettings(BodyState& b) {
  RigidBody& rb = *b.component;
  btRigidBody& body = *b.body;
  const uint32_t k = rb.constraints;
  // A factor of 0 stops the solver from changing speed along that world axis. Constrain later
  // removes whatever drift is left.
  body.setLinearFactor(btVector3(k & kFreezePositionX ? 0 : 1, k & kFreezePositionY ? 0 : 1, k & kFreezePositionZ ? 0 : 1));
  body.setAngularFactor(btVector3(k & kFreezeRotationX ? 0 : 1, k & kFreezeRotationY ? 0 : 1, k & kFreezeRotationZ ? 0 : 1));
  body.setGravity(rb.useGravity && !b.kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
  if (!b.kinematic && rb.continuous && b.ccdRadius > 0) {
    body.setCcdMotionThreshold(b.ccdThreshold);
    body.setCcdSweptSphereRadius(b.ccdRadius);
  } else {
    body.setCcdMotionThreshold(0);
  }
}

void PhysicsWorld::Impl::ReinsertAll() {
  // Pairs already found stay in Bullet's cache whatever the filter says now: start them afresh.
  for (auto& c : colliders) {
    if (!c->object) continue;
    bt->world.removeCollisionObject(c->object.get());
    // Adding the object again makes Bullet search for its pairs afresh, this time with the changed
    // matrix. Bodies get the same effect from the dirty flag, as RebuildBody removes and adds
    // them.
    bt->world.addCollisionObject(c->object.get(), GroupOf(c->layer), MaskOf(c->layer));
  }
  for (auto& b : bodies) b->dirty = true;
  for (auto& b : bodies)
    if (b->body && !b->kinematic) b->body->activate(true);
  matrixChanged = false;
}

// Brings Bullet in line with the scene. Colliders are read before bodies because a changed
// collider marks its body dirty, and the body is rebuilt from the new shapes. Queries call this
// with `forStep` false to see current poses without using up forces or moves.
void PhysicsWorld::Impl::Sync(bool forStep, float dt) {
  if (forStep) RemovePendingDestroy();
  if (matrixChanged) ReinsertAll();
  for (auto& cp : colliders) ReadCollider(*cp);
  for (auto& bp : bodies) ReadBody(*bp);
  // ReadBody has by now rebuilt the bodies whose solids changed, so nothing in the world refers to
  // the replaced shapes.
  bt->retired.clear();
  for (auto& cp : colliders) PlaceColliderObject(*cp);
  // Moves, forces and drag belong to a step. Applying them for a query would make the motion
  // depend on how often code casts rays.
  if (!forStep) return;
  for (auto& bp : bodies) {
    BodyState& b = *bp;
    ApplyMoves(b);
    if (b.kinematic) continue;
    ApplyPending(b, dt);
    // A sleeping body is left alone; if ApplyPending has just woken it, it counts as active here.
    if (b.body->isActive()) ApplyDrag(b, dt);
  }
}

// Goes from the back because Unlink fills the freed slot with the last item, which has already
// been looked at. Colliders leave before bodies, so their pairs end while both are still linked.
void PhysicsWorld::Impl::RemovePendingDestroy() {
  // Destroyed this frame but not yet deleted: they leave now, and their pairs end after the step.
  for (size_t i = colliders.size(); i-- > 0;)
    if (i < colliders.size() && colliders[i]->component->PendingDestroy()) RemoveCollider(*colliders[i]->component, false);
  for (size_t i = bodies.size(); i-- > 0;)
    if (i < bodies.size() && bodies[i]->component->PendingDestroy()) RemoveBody(*bodies[i]->component);
}

void PhysicsWorld::Impl::ReadCollider(ColliderState& c) {
  const Collider& comp = *c.component;
  const SceneObject& o = comp.Owner();
  BodyState* body = BodyFor(comp);
  const ColliderShape shape = comp.Shape();
  const Vec3 scale = o.LossyScale();
  const bool trigger = comp.isTrigger;
  Pose inBody;
  // A collider on the body's own object keeps the default pose. One on a child object stores its
  // pose relative to the body, so moving the whole body does not count as a change.
  if (body && &body->component->Owner() != &o) inBody = RelativePose(o, body->component->Owner());
  c.friction = comp.friction;
  c.bounciness = comp.bounciness;
  // The common case: nothing that shapes the collision has changed, so friction and bounciness are
  // passed on and nothing is rebuilt. Comparisons are exact, which works because inBody is
  // computed from local values and repeats to the bit.
  if (c.built && body == c.body && shape == c.shape && scale == c.scale && o.Layer() == c.layer &&
      trigger == c.trigger && inBody == c.inBody) {
    if (c.object) {
      c.object->setFriction(c.friction);
      c.object->setRestitution(c.bounciness);
    }
    return;
  }
  // `c.body` is still the previous body here. It loses this solid and must be rebuilt, also when
  // the collider moves to another body or becomes a trigger.
  if (c.built && c.body && !c.trigger) {
    auto& solids = c.body->solids;
    solids.erase(std::remove(solids.begin(), solids.end(), &c), solids.end());
    c.body->dirty = true;
  }
  c.body = body;
  c.shape = shape;
  c.scale = scale;
  c.layer = o.Layer();
  c.trigger = trigger;
  c.inBody = inBody;
  BuildCollider(c);
  c.built = true;
  // The new body is marked as well; when it differs from the old one, both are rebuilt in this
  // same sync.
  if (body && !trigger) body->dirty = true;
}

void PhysicsWorld::Impl::ReadBody(BodyState& b) {
  RigidBody& rb = *b.component;
  // Uses the same clamp as RebuildBody. Comparing the raw value would see a mass of 0 as changed
  // against the stored 1e-4 and rebuild the body on every sync.
  if (b.body && (std::max(rb.mass, 1e-4f) != b.mass || rb.isKinematic != b.kinematic || rb.centerOfMass != b.centerOfMass))
    b.dirty = true;
  if (b.dirty || !b.body) {
    RebuildBody(b);
    bt->world.updateSingleAabb(b.body.get());
    return;
  }
  ApplyBodySettings(b);
  const Pose now = WorldPose(rb.Owner());
  // WritePose stores the pose as the scene object reports it, so an exact match means nobody has
  // moved the object since.
  if (now == b.synced) return;
  // Moved by code: a teleport. The body keeps its velocity; a kinematic one gains none.
  const btTransform t = now.ToTransform() * b.localFrame;
  b.body->setWorldTransform(t);
  b.body->setInterpolationWorldTransform(t);
  if (!b.kinematic) b.body->activate(true);
  b.synced = now;
  // Both ends of the blend jump along, so a teleported body is not drawn sliding across the gap.
  b.previous = b.current = now;
  bt->world.updateSingleAabb(b.body.get());
}

// Concerns static colliders and triggers, as solids on a body have no object of their own. It runs
// after ReadBody and does nothing unless the owner's world pose has changed. Setting the
// interpolation transform too keeps the move from being read as speed.
void PhysicsWorld::Impl::PlaceColliderObject(ColliderState& c) {
  if (!c.object) return;
  const Pose now = WorldPose(c.component->Owner());
  if (now == c.objectPose) return;
  c.objectPose = now;
  c.object->setWorldTransform(now.ToTransform() * Offset(c));
  c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
  bt->world.updateSingleAabb(c.object.get());
}

void PhysicsWorld::Impl::ApplyMoves(BodyState& b) {
  auto p = Access::Of(*b.component);
  if (!p.movePosition && !p.moveRotation) return;
  btRigidBody& body = *b.body;
  // A part that was not asked for stays as it was: a move of position alone keeps the synced
  // rotation.
  const Pose target{p.movePosition.value_or(b.synced.position), p.moveRotation.value_or(b.synced.rotation).Normalized()};
  const btTransform t = target.ToTransform() * b.localFrame;
  body.setWorldTransform(t);
  // A kinematic body moves there through the step (Bullet takes its speed from the two
  // transforms); a dynamic one is put there.
  if (!b.kinematic) {
    body.setInterpolationWorldTransform(t);
    body.activate(true);
  }
  p.movePosition.reset();
  p.moveRotation.reset();
  // RecordBeforeStep runs after this and already sees the target as the starting transform.
  // Without the flag, WritePose would find a kinematic body unmoved and never write the new pose
  // to the scene.
  b.sent = true;
}

void PhysicsWorld::Impl::ApplyPending(BodyState& b, float dt) {
  btRigidBody& body = *b.body;
  auto p = Access::Of(*b.component);
  // The world-space inertia depends on the rotation, which a teleport or a move in this same sync
  // may have changed.
  body.updateInertiaTensor();
  // Forces act over the step, impulses at once, and both are divided by mass; the other two ignore
  // it. For mass 2 and dt 0.02, a force of 10 adds 0.1 m/s, while an impulse of 10 adds 5 m/s.
  const btVector3 dv = (ToBt(p.force) * dt + ToBt(p.impulse)) / b.mass + ToBt(p.acceleration) * dt + ToBt(p.velocityChange);
  const btVector3 dw = body.getInvInertiaTensorWorld() * (ToBt(p.torque) * dt + ToBt(p.torqueImpulse)) +
                       ToBt(p.angularAcceleration) * dt + ToBt(p.angularVelocityChange);
  p.force = p.acceleration = p.torque = p.angularAcceleration = Vec3{};
  p.impulse = p.velocityChange = p.torqueImpulse = p.angularVelocityChange = Vec3{};
  // With nothing to apply, the body is not activated, so a sleeping one can go on sleeping.
  if (dv.fuzzyZero() && dw.fuzzyZero()) return;
  body.activate(true);
  // Velocity set directly bypasses the solver's axis factors, so they are multiplied in here to
  // keep frozen axes still.
  body.setLinearVelocity(body.getLinearVelocity() + dv * body.getLinearFactor());
  body.setAngularVelocity(body.getAngularVelocity() + dw * body.getAngularFactor());
}

void PhysicsWorld::Impl::ApplyDrag(BodyState& b, float dt) {
  const RigidBody& rb = *b.component;
  btRigidBody& body = *b.body;
  btVector3 w = body.getAngularVelocity();
  // Dividing, rather than subtracting a share, slows the body without ever turning it around, even
  // for huge drag. Drag 1 with dt 0.02 divides the speed by 1.02.
  if (rb.drag > 0) body.setLinearVelocity(body.getLinearVelocity() / (1 + rb.drag * dt));
  if (rb.angularDrag > 0) w /= (1 + rb.angularDrag * dt);
  const btScalar limit = std::max(0.0f, rb.maxAngularVelocity);
  // The length is above the limit and so above zero, which makes the division valid. A limit of 0
  // stops the spin completely.
  if (w.length2() > limit * limit) w *= limit / w.length();
  body.setAngularVelocity(w);
}

// ---- the step --------------------------------------------------------------------------------------

void PhysicsWorld::Impl::Step(float dt) {
  // Written as a negation so that a NaN dt is turned away along with zero and negative ones.
  if (!(dt > 0)) return;
  // The order from here on matters: read the scene, note the state before the step, simulate,
  // write poses, then compare pairs. Callbacks come last, when poses and pair lists are complete,
  // so they may move or remove things freely.
  Sync(true, dt);
  for (auto& bp : bodies) RecordBeforeStep(*bp);
  // Zero substeps makes Bullet take a single step of exactly dt, with no accumulator of its own;
  // the caller already provides fixed steps.
  bt->world.stepSimulation(dt, 0, dt);
  bt->aabbsStale = true;
  for (BodyState* b : ParentsFirst()) {
    if (!b->kinematic) Constrain(*b);
    WritePose(*b);
  }
  FindPairs();
  std::vector<Event> events = PairEvents();
  Deliver(events);
}

// Taken after Sync, so it includes this step's moves, forces and drag. Constrain returns frozen
// axes to this transform, contacts take their speeds from it, and WritePose uses it to see whether
// anything moved.
void PhysicsWorld::Impl::RecordBeforeStep(BodyState& b) {
  b.before = b.body->getWorldTransform();
  b.linearBefore = b.body->getLinearVelocity();
  b.angularBefore = b.body->getAngularVelocity();
}

std::vector<BodyState*> PhysicsWorld::Impl::ParentsFirst() const {
  // Poses go back parents first, so a body under another body lands where it was computed.
  std::vector<BodyState*> order;
  order.reserve(bodies.size());
  for (auto& bp : bodies) order.push_back(bp.get());
  std::vector<int> depth(order.size());
  for (size_t i = 0; i < order.size(); ++i) depth[i] = Depth(order[i]->component->Owner());
  // Usual for scenes where no body sits under another: the list is already in order and the sort
  // is skipped.
  if (std::is_sorted(depth.begin(), depth.end())) return order;
  std::vector<size_t> idx(order.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  // A stable sort keeps the list order among bodies of equal depth, so the result depends on
  // nothing but the list itself.
  std::stable_sort(idx.begin(), idx.end(), [&](size_t x, size_t y) { return depth[x] < depth[y]; });
  std::vector<BodyState*> byDepth;
  for (size_t i : idx) byDepth.push_back(order[i]);
  return byDepth;
}

// Solver factors hold back speed, but small shifts can remain, so frozen axes are put back exactly
// where the step began. Runs before WritePose, so the scene never sees the drift.
void PhysicsWorld::Impl::Constrain(BodyState& b) {
  const RigidBody& rb = *b.component;
  btRigidBody& body = *b.body;
  const uint32_t k = rb.constraints;
  if (k != kFreezeNone) {
    btTransform t = body.getWorldTransform();
    btVector3 o = t.getOrigin();
    btVector3 v = body.getLinearVelocity(), w = body.getAngularVelocity();
    for (int axis = 0; axis < 3; ++axis) {
      // Shifting the X flag by 1 and 2 must give the Y and Z flags, so these have to stay
      // neighbouring bits.
      if (k & (kFreezePositionX << axis)) {
        o[axis] = b.before.getOrigin()[axis];
        v[axis] = 0;
      }
      if (k & (kFreezeRotationX << axis)) w[axis] = 0;
    }
    t.setOrigin(o);
    // The old rotation is restored only with all three axes frozen. With one or two, the others
    // may have turned the body, so just the spin about the frozen ones is cleared.
    if ((k & kFreezeRotation) == kFreezeRotation) t.setBasis(b.before.getBasis());
    body.setWorldTransform(t);
    body.setInterpolationWorldTransform(t);
    body.setLinearVelocity(v);
    body.setAngularVelocity(w);
  }
  // ApplyDrag capped the spin before the step, but contacts may have raised it since.
  const btScalar limit = std::max(0.0f, rb.maxAngularVelocity);
  const btVector3 w = body.getAngularVelocity();
  if (w.length2() > limit * limit) body.setAngularVelocity(w * (limit / w.length()));
}

void PhysicsWorld::Impl::WritePose(BodyState& b) {
  btRigidBody& body = *b.body;
  // The pose at the start of the step becomes `previous`, and the one written below becomes
  // `current`: the two ends to blend between.
  const Pose start = b.synced;
  const bool sent = b.sent;
  b.sent = false;
  if (!sent && body.getWorldTransform() == b.before) {  // asleep, or a kinematic body left alone
    b.previous = b.current = b.synced;
    return;
  }
  // Takes the mass frame out again, from Bullet's centre of mass back to the object's origin.
  const btTransform placed = body.getWorldTransform() * b.localFrame.inverse();
  SceneObject& o = b.component->Owner();
  o.SetPosition(FromBt(placed.getOrigin()));
  o.SetRotation(FromBt(placed.getRotation()));
  // Read back instead of reusing `placed`, because going through the parents can round the values.
  // ReadBody compares with this pose exactly and would take a difference for a teleport.
  b.synced = WorldPose(o);
  b.previous = start;
  b.current = b.synced;
}

void PhysicsWorld::Impl::FindPairs() {
  pairsBefore.clear();
  pairsFound.clear();
  found.clear();
  // Maps last step's pairs by key, so that a pair found now can keep its id. The indices refer to
  // `pairs`, which must not change until PairEvents has used them.
  for (size_t i = 0; i < pairs.size(); ++i) pairsBefore.emplace(pairs[i].key, i);
  bt->world.Predictive(predictive);
  btCollisionDispatcher& dispatcher = bt->dispatcher;
  for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
    const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
    // A manifold can outlive its contact points, so an empty one means the boxes overlap but
    // nothing touches.
    if (manifold->getNumContacts() == 0 || predictive.count(manifold)) continue;
    const btCollisionObject* o0 = manifold->getBody0();
    const btCollisionObject* o1 = manifold->getBody1();
    const Proxy* p0 = ProxyOf(o0);
    const Proxy* p1 = ProxyOf(o1);
    if (!p0 || !p1) continue;
    for (int j = 0; j < manifold->getNumContacts(); ++j) AddContactPoint(manifold->getContactPoint(j), o0, o1, *p0, *p1);
  }
}

void PhysicsWorld::Impl::AddContactPoint(const btManifoldPoint& pt, const btCollisionObject* o0, const btCollisionObject* o1,
                                         const Proxy& p0, const Proxy& p1) {
  ColliderState* c0 = ColliderAt(o0, pt.m_index0);
  ColliderState* c1 = ColliderAt(o1, pt.m_index1);
  // A body hit may resolve to no collider, for example when it has no solids; such points make no
  // pair.
  if (!c0 || !c1 || c0 == c1) return;
  const bool trigger = c0->trigger || c1->trigger;
  // At a gap of 0.005 m two solids still count as touching, but a trigger needs real contact.
  if (pt.getDistance() > (trigger ? 0.0f : kContactSlop)) return;
  // The broadphase judged a body by the union of its layers, so the two colliders that actually
  // meet are checked once more.
  if (!LayersCollide(c0->layer, c1->layer)) return;
  // Ordered by registration, not address, so which side hears first is the same every run.
  const bool swap = c1->order < c0->order;
  const PairKey key{swap ? c1 : c0, swap ? c0 : c1};
  auto it = pairsFound.find(key);
  if (it == pairsFound.end()) {
    Pair pair;
    pair.key = key;
    pair.a = const_cast<ColliderState*>(key.a)->component;
    pair.b = const_cast<ColliderState*>(key.b)->component;
    pair.trigger = trigger;
    auto old = pairsBefore.find(key);
    // The id tells one lasting touch from a new one. If a collider has turned into a trigger or
    // back, the pair gets a fresh id, so the old kind ends and the new kind begins.
    pair.id = old != pairsBefore.end() && pairs[old->second].trigger == trigger ? pairs[old->second].id : nextPairId++;
    // The largest float lets the first point in; after that a deeper one replaces it.
    pair.depth = std::numeric_limits<float>::max();
    it = pairsFound.emplace(key, found.size()).first;
    found.push_back(pair);
  }
  Pair& pair = found[it->second];
  if (!(pt.getDistance() < pair.depth)) return;  // the deepest point speaks for the pair
  const btVector3 point = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
  // Something without a body stands still, so it adds no speed.
  const btVector3 v0 = p0.body ? p0.body->PointVelocityBefore(point) : btVector3(0, 0, 0);
  const btVector3 v1 = p1.body ? p1.body->PointVelocityBefore(point) : btVector3(0, 0, 0);
  // For c0: the normal points from c1 towards it, the velocity is c1's relative to it.
  btVector3 normal = pt.m_normalWorldOnB, relative = v1 - v0;
  // The key puts the earlier registered collider first. When that reverses Bullet's order, both
  // vectors flip so that they are told from the side of `pair.a`.
  if (swap) {
    normal = -normal;
    relative = -relative;
  }
  pair.depth = pt.getDistance();
  pair.point = FromBt(point);
  pair.normal = FromBt(normal.safeNormalize());
  pair.relativeVelocity = FromBt(relative);
}

std::vector<PhysicsWorld::Impl::Event> PhysicsWorld::Impl::PairEvents() {
  std::vector<Event> events;
  // Ends left by colliders removed during Sync go out first, before anything found in this step.
  events.swap(queued);
  for (const Pair& p : found) {
    auto old = pairsBefore.find(p.key);
    // The key alone is not enough: a pair whose trigger state changed has the same key but a new
    // id, and has to count as new.
    const bool kept = old != pairsBefore.end() && pairs[old->second].id == p.id;
    const EventKind kind = p.trigger ? (kept ? EventKind::Stay : EventKind::Enter) : (kept ? EventKind::Touching : EventKind::Begin);
    events.push_back({kind, p.a, p.b, p.point, p.normal, p.relativeVelocity, p.id});
  }
  for (const Pair& p : pairs) {
    auto now = pairsFound.find(p.key);
    // A pair missing now, or present under another id, has ended. Its event carries the point and
    // speed of its last contact, as there is no newer one.
    if (now != pairsFound.end() && found[now->second].id == p.id) continue;
    events.push_back({p.trigger ? EventKind::Exit : EventKind::End, p.a, p.b, p.point, p.normal, p.relativeVelocity, p.id});
  }
  // Counts are taken down for the old list and up for the new one, so pairCount stays the number
  // of entries in `pairs` that name the collider. EndPairsOf relies on this for its early exit.
  for (const Pair& p : pairs) {
    --const_cast<ColliderState*>(p.key.a)->pairCount;
    --const_cast<ColliderState*>(p.key.b)->pairCount;
  }
  for (const Pair& p : found) {
    ++const_cast<ColliderState*>(p.key.a)->pairCount;
    ++const_cast<ColliderState*>(p.key.b)->pairCount;
  }
  pairs.swap(found);
  // Emptied before the new events go out, so during delivery it holds the ids of pairs that
  // callbacks have ended.
  endedPairs.clear();
  return events;
}

// Takes the collider's pairs out of `pairs` and turns them into end events, keeping the order of
// the rest. Noting the ids makes DeliverOne skip events in the current batch that still claim the
// pair is touching.
void PhysicsWorld::Impl::EndPairsOf(ColliderState* c, std::vector<Event>& out) {
  if (c->pairCount == 0) return;
  auto gone = std::stable_partition(pairs.begin(), pairs.end(), [c](const Pair& p) { return p.key.a != c && p.key.b != c; });
  for (auto it = gone; it != pairs.end(); ++it) {
    out.push_back({it->trigger ? EventKind::Exit : EventKind::End, it->a, it->b, it->point, it->normal, it->relativeVelocity, it->id});
    endedPairs.insert(it->id);
    --const_cast<ColliderState*>(it->key.a)->pairCount;
    --const_cast<ColliderState*>(it->key.b)->pairCount;
  }
  pairs.erase(gone, pairs.end());
}

void PhysicsWorld::Impl::Deliver(std::vector<Event>& events) {
  // A counter and not a flag, since a callback can remove a collider and so start another delivery
  // inside this one.
  ++delivering;
  for (const Event& e : events) DeliverOne(e);
  --delivering;
}

namespace {

/// Runs `call` on every active, enabled component of the collider's object, and of its body's
/// object when that is another one.
template <class F>
void Notify(Collider& self, F&& call) {
  SceneObject* objects[2] = {&self.Owner(), nullptr};
  const ColliderState* state = Access::State(self);
  // For a collider that has just been removed the state is gone, so the body is looked up through
  // the component. This lets the body's object hear the end events too.
  RigidBody* rb = state ? (state->body ? state->body->component : nullptr) : self.AttachedRigidBody();
  if (rb && &rb->Owner() != &self.Owner()) objects[1] = &rb->Owner();
  // Collected first, as callbacks may add components. Plain pointers hold: components are only
  // deleted at the end of the frame (or of a teardown), never while a callback runs. Most objects
  // have a handful of components, so they stay off the heap.
  constexpr size_t kInline = 8;
  Component* inlined[kInline];
  std::vector<Component*> more;
  size_t n = 0;
  for (SceneObject* o : objects) {
    if (!o) continue;
    for (const auto& c : o->Components()) {
      if (n < kInline) inlined[n] = c.get();
      else more.emplace_back(c.get());
      ++n;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    Component* c = i < kInline ? inlined[i] : more[i - kInline];
    // Checked right before the call, as an earlier callback in the same round may have disabled or
    // destroyed this component.
    if (c->ActiveAndEnabled() && !c->PendingDestroy()) call(*c);
  }
}

}  // namespace

void PhysicsWorld::Impl::DeliverOne(const Event& e) {
  // These kinds claim the two are touching right now. Exit and End are left out, so they still
  // arrive for a pair that has been taken apart.
  const bool ongoing = e.kind == EventKind::Enter || e.kind == EventKind::Stay || e.kind == EventKind::Begin ||
                       e.kind == EventKind::Touching;
  // The first pass tells `a` about `b`, the second the reverse. The ended check sits inside the
  // loop because a callback of the first side can end the pair before the second hears of it.
  for (int side = 0; side < 2; ++side) {
    if (ongoing && endedPairs.count(e.pairId)) return;  // a callback took one side away meanwhile
    Collider* self = (side == 0 ? e.a : e.b).get();
    Collider* other = (side == 0 ? e.b : e.a).get();
    if (!self || !other) return;
    const Ref<Collider> otherRef(other);
    // The stored normal points towards `a`, so `b` gets it negated, along with the relative
    // velocity.
    const float sign = side == 0 ? 1.0f : -1.0f;
    const Contact contact{otherRef, e.point, e.normal * sign, e.relativeVelocity * sign};
    Notify(*self, [&](Component& c) {
      // Looked up again for each component, because a callback before this one may have made the
      // collider go away.
      Collider* o = otherRef.get();
      if (!o) return;
      switch (e.kind) {
        case EventKind::Enter: c.OnTriggerEnter(*o); break;
        case EventKind::Stay: c.OnTriggerStay(*o); break;
        case EventKind::Exit: c.OnTriggerExit(*o); break;
        case EventKind::Begin: c.OnContactBegin(contact); break;
        case EventKind::Touching: c.OnContactStay(contact); break;
        case EventKind::End: c.OnContactEnd(contact); break;
      }
    });
  }
}

// ---- PhysicsWorld ----------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }

// A world that was never installed has no runtime and nothing to undo. Otherwise it leaves the
// registry first, so components can no longer find it.
PhysicsWorld::~PhysicsWorld() {
  if (impl_->runtime) {
    physics_detail::Unregister(*this);
    impl_->runtime->RemoveSystem(this);
  }
}

PhysicsWorld* PhysicsWorld::Of(const Runtime& runtime) { return physics_detail::WorldOf(runtime); }

Vec3 PhysicsWorld::Gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(Vec3 gravity) {
  impl_->gravity = gravity;
  for (auto& b : impl_->bodies) {
    // A body registered since the last sync has no Bullet body yet; it picks the new gravity up
    // when it is built.
    if (!b->body) continue;
    impl_->ApplyBodySettings(*b);
    // A sleeping body would not notice the change and could hang in the air, so those that use
    // gravity are woken.
    if (!b->kinematic && b->component->useGravity) b->body->activate(true);
  }
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  ENG_CHECK(a >= 0 && a < 32 && b >= 0 && b < 32, return, "PhysicsWorld::IgnoreLayerCollision: layers are 0..31");
  const uint32_t before = impl_->matrix[a];
  if (ignore) {
    // Both rows are changed to keep the matrix symmetric: for layers 3 and 5, bit 5 of row 3 and
    // bit 3 of row 5.
    impl_->matrix[a] &= ~(1u << b);
    impl_->matrix[b] &= ~(1u << a);
  } else {
    impl_->matrix[a] |= 1u << b;
    impl_->matrix[b] |= 1u << a;
  }
  // Thanks to the symmetry, row `a` alone shows whether anything changed. The flag makes the next
  // sync insert every object anew, so repeating a setting should not trigger it.
  if (impl_->matrix[a] != before) impl_->matrixChanged = true;
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
  return impl_->LayersCollide(a, b);
}

// How far the current moment lies between the last two poses. With steps of 0.02, time 1.05 and
// fixedTime 1.04 give a lag of 0.01 and so 0.5. Without a runtime or a step length it is 1, the
// current pose.
float PhysicsWorld::InterpolationAlpha() const {
  if (!impl_->runtime) return 1;
  const FrameTime& t = impl_->runtime->Time();
  if (!(t.fixedDeltaTime > 0)) return 1;
  // The runtime's accumulator is what time has run past the steps taken, cut to under one step.
  const double lag = std::fmod(t.time - t.fixedTime, static_cast<double>(t.fixedDeltaTime));
  return std::clamp(static_cast<float>(lag / t.fixedDeltaTime), 0.0f, 1.0f);
}

// Called by every query, so rays and sweeps see what code has moved since the last step. The full
// box update is needed once after a step; later moves update their own box during Sync.
void PhysicsWorld::SyncTransforms() {
  impl_->Sync(false, 0);
  if (impl_->bt->aabbsStale) {
    impl_->bt->world.updateAabbs();
    impl_->bt->aabbsStale = false;
  }
}

namespace {

constexpr float kLongestRay = 1e5f;  // m: an unlimited ray is cut here

/// Gathers ray hits per collider, filtered by layer and trigger flag down to a body's children.
struct RayGather final : btCollisionWorld::RayResultCallback {
  RayGather(const PhysicsWorld::Impl& impl, uint32_t mask, bool triggers, bool nearestOnly)
      : impl_(impl), mask_(mask), triggers_(triggers), nearestOnly_(nearestOnly) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // A first, coarse check: a body passes if one of its solids is on a wanted layer.
    // addSingleResult then checks the collider that was really hit.
    if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask_)) return false;
    const Proxy* p = ProxyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return p && (triggers_ || !p->trigger);
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // For a compound Bullet reports the child's index in this field. For a mesh it is a triangle
    // number, which does no harm, as ColliderAt returns that object's own collider without using
    // the index.
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderState* c = impl_.ColliderAt(r.m_collisionObject, index);
    if (!c || !((mask_ >> c->layer) & 1u) || (c->trigger && !triggers_) || c->component->PendingDestroy())
      return m_closestHitFraction;
    const btVector3 n = normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // A ray can hit several triangles of one mesh; the nearest hit is kept, so a collider shows up
    // once in the results.
    auto it = std::find_if(hits.begin(), hits.end(), [c](const Hit& h) { return h.collider == c; });
    if (it == hits.end()) {
      hits.push_back({c, r.m_hitFraction, n});
    } else if (r.m_hitFraction < it->fraction) {
      *it = {c, r.m_hitFraction, n};
    }
    m_collisionObject = r.m_collisionObject;
    // Lowering the fraction lets Bullet skip whatever lies farther away. When gathering all hits
    // it must stay at its start value, or colliders behind the first would be lost.
    if (nearestOnly_) m_closestHitFraction = std::min(m_closestHitFraction, r.m_hitFraction);
    return m_closestHitFraction;
  }

  struct Hit {
    ColliderState* collider;
    btScalar fraction;
    btVector3 normal;
  };
  std::vector<Hit> hits;

private:
  const PhysicsWorld::Impl& impl_;
  uint32_t mask_;
  bool triggers_, nearestOnly_;
};

std::vector<RaycastHit> CastRay(PhysicsWorld& world, const PhysicsWorld::Impl& impl, btCollisionWorld& bullet, Vec3 origin,
                                Vec3 direction, float maxDistance, uint32_t layerMask, bool triggers, bool nearestOnly) {
  std::vector<RaycastHit> out;
  // An infinite distance is valid input and becomes the longest ray; hit fractions are measured
  // against this shortened length.
  const float length = std::min(maxDistance, kLongestRay);
  const Vec3 unit = direction.Normalized();
  // Zero, negative or NaN lengths and a direction without length give no hits, before any syncing
  // is done.
  if (!(length > 0) || unit == Vec3{}) return out;
  world.SyncTransforms();
  const btVector3 from = ToBt(origin), to = ToBt(origin + unit * length);
  RayGather gather(impl, layerMask, triggers, nearestOnly);
  bullet.rayTest(from, to, gather);
  // Bullet reports hits in the order it comes across them, so they are sorted by distance. For the
  // nearest alone this matters too, as a farther hit may have been gathered first.
  std::sort(gather.hits.begin(), gather.hits.end(), [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
  for (const auto& h : gather.hits) {
    RaycastHit hit;
    hit.collider = h.collider->component;
    hit.rigidBody = h.collider->body ? h.collider->body->component : nullptr;
    hit.distance = h.fraction * length;
    hit.point = origin + unit * hit.distance;
    // If no usable normal came back, the one facing against the ray is used, so callers get a unit
    // vector.
    hit.normal = FromBt(h.normal.length2() > 0 ? h.normal.normalized() : -ToBt(unit));
    hit.isTrigger = h.collider->trigger;
    out.push_back(std::move(hit));
    if (nearestOnly) break;
  }
  return out;
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                                bool queryTriggers) {
  auto hits = CastRay(*this, *impl_, impl_->bt->world, origin, direction, maxDistance, layerMask, queryTriggers, true);
  if (hits.empty()) return std::nullopt;
  return std::move(hits.front());
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                                 bool queryTriggers) {
  return CastRay(*this, *impl_, impl_->bt->world, origin, direction, maxDistance, layerMask, queryTriggers, false);
}

// Sweeps a ball along the direction and returns its first hit. Filtering works as for rays, with
// one body left out on request, such as the one doing the cast.
std::optional<RaycastHit> PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                                   uint32_t layerMask, bool queryTriggers, const RigidBody* ignore) {
  const float length = std::min(maxDistance, kLongestRay);
  const Vec3 unit = direction.Normalized();
  if (!(radius > 0) || !(length > 0) || unit == Vec3{}) return std::nullopt;
  SyncTransforms();

  struct Sweep final : btCollisionWorld::ConvexResultCallback {
    Sweep(const PhysicsWorld::Impl& impl, uint32_t mask, bool triggers, const RigidBody* ignore)
        : impl_(impl), mask_(mask), triggers_(triggers), ignore_(ignore) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask_)) return false;
      const Proxy* p = ProxyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      if (!p || (p->trigger && !triggers_)) return false;
      return !(ignore_ && p->body && p->body->component == ignore_);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
      const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      ColliderState* c = impl_.ColliderAt(r.m_hitCollisionObject, index);
      if (!c || !((mask_ >> c->layer) & 1u) || (c->trigger && !triggers_) || c->component->PendingDestroy())
        return m_closestHitFraction;
      if (ignore_ && c->body && c->body->component == ignore_) return m_closestHitFraction;
      // The first hit is accepted even at the very end of the path, where its fraction equals the
      // starting value of 1; from then on a hit has to be nearer.
      if (r.m_hitFraction >= m_closestHitFraction && collider) return m_closestHitFraction;
      collider = c;
      m_closestHitFraction = r.m_hitFraction;
      normal = normalInWorld ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      point = r.m_hitPointLocal;  // Bullet hands the touching point in world space
      return m_closestHitFraction;
    }
    ColliderState* collider = nullptr;
    btVector3 normal{0, 0, 0}, point{0, 0, 0};

  private:
    const PhysicsWorld::Impl& impl_;
    uint32_t mask_;
    bool triggers_;
    const RigidBody* ignore_;
  } sweep(*impl_, layerMask, queryTriggers, ignore);

  btSphereShape sphere(radius);
  const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  const btTransform to(btQuaternion::getIdentity(), ToBt(origin + unit * length));
  impl_->bt->world.convexSweepTest(&sphere, from, to, sweep, 0);
  if (!sweep.collider) return std::nullopt;
  RaycastHit hit;
  hit.collider = sweep.collider->component;
  hit.rigidBody = sweep.collider->body ? sweep.collider->body->component : nullptr;
  // How far the ball's centre travels until it touches, not the distance from the origin to the
  // touching point.
  hit.distance = sweep.m_closestHitFraction * length;
  hit.point = FromBt(sweep.point);
  hit.normal = FromBt(sweep.normal.length2() > 0 ? sweep.normal.normalized() : -ToBt(unit));
  hit.isTrigger = sweep.collider->trigger;
  return hit;
}

std::vector<Ref<Collider>> PhysicsWorld::OverlapSphere(Vec3 center, float radius, uint32_t layerMask, bool queryTriggers) {
  std::vector<Ref<Collider>> out;
  if (!(radius > 0)) return out;
  SyncTransforms();
  btSphereShape sphere(radius);
  // A temporary object that is never added to the world; contactTest checks it against what is
  // there and leaves the simulation's contacts alone.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));

  struct Gather final : btCollisionWorld::ContactResultCallback {
    Gather(const btCollisionObject* self, uint32_t mask, bool triggers) : self_(self), mask_(mask), triggers_(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask_)) return false;
      const Proxy* p = ProxyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      return p && (triggers_ || !p->trigger);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
      // Bullet also reports near misses inside its margins, with a positive distance; touching at
      // exactly zero still counts.
      if (cp.getDistance() > 0) return 0;
      // Bullet may hand over the two objects in either order, so the probe is recognised by
      // address and the other one is the find.
      const bool firstIsProbe = w0->getCollisionObject() == self_;
      ColliderState* c = ColliderOfWrapper(firstIsProbe ? w1 : w0, firstIsProbe ? index1 : index0);
      if (!c || !((mask_ >> c->layer) & 1u) || (c->trigger && !triggers_) || c->component->PendingDestroy()) return 0;
      // One collider can yield several contact points but is listed once.
      if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
      return 0;
    }
    const btCollisionObject* self_;
    uint32_t mask_;
    bool triggers_;
    std::vector<ColliderState*> found;
  } gather(&probe, layerMask, queryTriggers);
  impl_->bt->world.contactTest(&probe, gather);
  for (ColliderState* c : gather.found) out.emplace_back(c->component);
  return out;
}

int PhysicsWorld::BodyCount() const { return static_cast<int>(impl_->bodies.size()); }

int PhysicsWorld::AwakeBodyCount() const {
  int n = 0;
  for (const auto& b : impl_->bodies)
    if (b->body && b->body->isActive() && !b->kinematic) ++n;
  return n;
}

void PhysicsWorld::FixedStep(float dt) { impl_->Step(dt); }

void PhysicsWorld::HashState(StateHasher& out) const {
  // Slots change as bodies come and go, and addresses from run to run: order by path.
  struct Entry {
    std::string path;
    const BodyState* body;
  };
  std::vector<Entry> entries;
  entries.reserve(impl_->bodies.size());
  for (const auto& b : impl_->bodies) entries.push_back({b->component->Owner().Path(), b.get()});
  // Objects can share a path, so registration order breaks the tie.
  std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
    return x.path != y.path ? x.path < y.path : x.body->order < y.body->order;
  });
  // The braces refuse a narrowing conversion, so a Bullet build with double scalars would fail to
  // compile here instead of hashing rounded values.
  const auto add = [&out](const btVector3& v) { out.Add(float{v.x()}).Add(float{v.y()}).Add(float{v.z()}); };
  for (const Entry& e : entries) {
    out.Add(e.path).Add(e.body->kinematic);
    const btRigidBody* body = e.body->body.get();
    if (!body) {  // not yet stepped: what it will start with
      const auto pending = Access::Of(*e.body->component);
      out.Add(pending.velocity).Add(pending.angularVelocity);
      continue;
    }
    const btTransform& t = body->getWorldTransform();
    const btQuaternion q = t.getRotation();
    add(t.getOrigin());
    out.Add(float{q.x()}).Add(float{q.y()}).Add(float{q.z()}).Add(float{q.w()});
    add(body->getLinearVelocity());
    add(body->getAngularVelocity());
    // Sleep state and the time spent slow are part of the future: two worlds with equal poses
    // would drift apart if one body fell asleep earlier.
    out.Add(int32_t{body->getActivationState()}).Add(float{body->getDeactivationTime()});
  }
}

}  // namespace eng
