// The wall clip: one ray from the target to the camera, the nearest real obstacle stops it.
#include "world/WallClip.h"

#include <algorithm>

#include "engine/reflect_codec.h"
#include "engine/runtime.h"

namespace world {

namespace {
// Gives null when the plain transform should be used. A non-null result also promises that the
// physics world exists, which is why the two callers use PhysicsWorld::Of without checking it.
const eng::RigidBody* InterpolatedBody(const eng::SceneObject& object) {
  const eng::RigidBody* body = object.Get<eng::RigidBody>();
  return body && body->interpolate && eng::PhysicsWorld::Of(object.World()) ? body : nullptr;
}
}  // namespace

eng::Vec3 DrawnPosition(const eng::SceneObject& object) {
  if (const eng::RigidBody* body = InterpolatedBody(object))
    return body->InterpolatedPosition(eng::PhysicsWorld::Of(object.World())->InterpolationAlpha());
  return object.Position();
}

eng::Quat DrawnRotation(const eng::SceneObject& object) {
  if (const eng::RigidBody* body = InterpolatedBody(object))
    return body->InterpolatedRotation(eng::PhysicsWorld::Of(object.World())->InterpolationAlpha());
  return object.Rotation();
}

}  // namespace world

void WallClip::Describe(eng::TypeBuilder<WallClip>& t) {
  t.Field("target", &WallClip::target).Field("ignoreTag", &WallClip::ignoreTag);
  t.Field("targetOffset", &WallClip::targetOffset).Field("wallOffset", &WallClip::wallOffset);
  t.Field("layerMask", &WallClip::layerMask);
  t.Method("WallClipEnable", &WallClip::WallClipEnable).Method("SetTarget", &WallClip::SetTarget);
}

const eng::RaycastHit* WallClip::FirstThatCounts(const std::vector<eng::RaycastHit>& hits, const std::string& ignoreTag) {
  // Not only the nearest hit: that is often the car itself or a trigger volume, and a wall
  // behind it must still stop the camera.
  for (const eng::RaycastHit& hit : hits) {
    if (hit.isTrigger) continue;
    // The tag is read from the object that owns the body, not from the collider that was hit, so
    // untagged parts of a tagged car are passed over too. A hit with no body counts as a wall.
    if (const eng::RigidBody* body = hit.rigidBody.get(); body && body->Owner().Tag() == ignoreTag) continue;
    // Points into `hits`, so it is valid only while that vector lives unchanged.
    return &hit;
  }
  return nullptr;
}

void WallClip::OnAfterFrame() {
  // Cleared before the early returns, so NearestHit never reports a hit from an older frame.
  nearestHit_.reset();
  eng::PhysicsWorld* physics = eng::PhysicsWorld::Of(World());
  const eng::SceneObject* from = target.get();
  if (!physics || !from) return;
  // Starts from the drawn pose, since an interpolated car's transform can differ from where it
  // appears between physics steps.
  const eng::Vec3 origin = world::DrawnPosition(*from) + world::DrawnRotation(*from) * targetOffset;
  const eng::Vec3 span = Owner().Position() - origin;
  const float length = span.Length();
  // A camera sitting on the origin gives no direction, and `length` is a divisor below.
  if (length < 1e-4f) return;
  std::vector<eng::RaycastHit> hits = physics->RaycastAll(origin, span, length, layerMask, true);
  // FirstThatCounts takes the first match, so its answer is the nearest only if the hits are in
  // order of distance.
  std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.distance < b.distance; });
  const eng::RaycastHit* hit = FirstThatCounts(hits, ignoreTag);
  if (!hit) return;
  nearestHit_ = *hit;
  // With an offset of 0.5, a hit at 3 m puts the camera 2.5 m from the origin; a hit at 0.2 m puts
  // it on the origin, not behind it.
  const float back = std::min(wallOffset, hit->distance);
  // This only ever moves the camera inwards, so something else must place it at full distance each
  // frame, or it would stay close after the wall is gone.
  Owner().SetPosition(hit->point - span / length * back);
}
