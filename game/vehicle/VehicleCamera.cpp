// The follow camera's views and how it keeps out of the scenery.
#include "vehicle/VehicleCamera.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/input.h"
#include "engine/physics.h"
#include "engine/raycast_vehicle.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "vehicle/Hazards.h"

using eng::Quat;
using eng::Vec3;

namespace {

// Degrees from +Z towards +X: a forward of (1, 0, 0) gives 90.
float HeadingOf(Vec3 forward) { return std::atan2(forward.x, forward.z) * eng::kRadToDeg; }

float LerpAngle(float from, float to, float t) {
  float d = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
  return from + d * t;
}

Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

}  // namespace

bool VehicleCamera::ModeEnabled(CameraMode mode) const {
  switch (mode) {
    case CameraMode::TPS: return useTPS;
    case CameraMode::FPS: return useFPS;
    case CameraMode::WHEEL: return useWHEEL;
    case CameraMode::FIXED: return useFIXED;
    case CameraMode::CINEMATIC: return useCINEMATIC;
    case CameraMode::TOP: return useTOP;
    case CameraMode::ORBIT: return useORBIT;
  }
  return false;
}

// Tries the modes after the current one and wraps round, the current one last. From TOP (5) with
// ORBIT off, 6 is refused and 0, TPS, is taken.
void VehicleCamera::ChangeCamera() {
  const int current = static_cast<int>(cameraMode);
  for (int k = 1; k <= kModeCount; ++k) {
    // The second modulo keeps the index in 0..6 even if cameraMode holds a negative number.
    const auto next = static_cast<CameraMode>(((current + k) % kModeCount + kModeCount) % kModeCount);
    if (ModeEnabled(next)) {
      // When the current view is the only one enabled the search comes back to it, and it is not
      // set again, which would cause a needless snap.
      if (next != cameraMode) SetCameraMode(next);
      return;
    }
  }
}

// Does not ask ModeEnabled, so a view left out of the cycle can still be chosen directly. The jump
// itself happens at the next Follow.
void VehicleCamera::SetCameraMode(CameraMode mode) {
  cameraMode = mode;
  hasShot_ = false;
  snapNext_ = true;
  if (mode == CameraMode::ORBIT)
    if (const eng::SceneObject* car = playerCar.get()) {
      // Looking along the car's heading places the orbit camera behind the car to begin with.
      orbitYaw_ = HeadingOf(car->Forward());
      orbitPitch_ = 15;
    }
}

void VehicleCamera::SetPlayerCar(eng::Ref<eng::SceneObject> car) {
  playerCar = car;
  // Smoothing from the old car's position would sweep the view across the scene.
  snapNext_ = true;
  hasShot_ = false;
}

void VehicleCamera::Snap() {
  Follow(0, true);
  // The jump is done, so the next frame goes back to smoothing.
  snapNext_ = false;
}

void VehicleCamera::OnEnable() { snapNext_ = true; }

// Runs after the frame's updates, so the car's pose is final when the camera reads it.
void VehicleCamera::OnAfterFrame() {
  Follow(World().Time().deltaTime, snapNext_);
  snapNext_ = false;
}

VehicleCamera::Pose VehicleCamera::CarPose(const eng::SceneObject& car) const {
  // An interpolating body is drawn between two physics steps; following its stepped position
  // instead would make the car jitter in the view.
  if (const eng::RigidBody* body = car.Get<eng::RigidBody>(); body && body->interpolate)
    if (const eng::PhysicsWorld* world = eng::PhysicsWorld::Of(World())) {
      const float alpha = world->InterpolationAlpha();
      return {body->InterpolatedPosition(alpha), body->InterpolatedRotation(alpha)};
    }
  return {car.Position(), car.Rotation()};
}

float VehicleCamera::FreeLength(Vec3 from, Vec3 to) const {
  const Vec3 span = to - from;
  const float length = span.Length();
  eng::PhysicsWorld* world = eng::PhysicsWorld::Of(World());
  // Without physics, or over next to no distance, the whole length counts as free.
  if (!world || length < 1e-3f) return length;
  // A hair short of touching, so the next frame's sweep does not start inside what it met.
  constexpr float kSkin = 0.05f;
  const eng::RigidBody* own = playerCar ? playerCar->Get<eng::RigidBody>() : nullptr;
  const auto hit = world->SphereCast(from, clipRadius, span, length, obstacleMask, false, own);
  // A hit at 3 m gives 2.95; one nearer than the skin gives 0, never a negative length.
  return hit ? std::max(0.0f, hit->distance - kSkin) : length;
}

// Only ever raises the point: ground first, then water, each through a max.
Vec3 VehicleCamera::KeepAbove(Vec3 at) const {
  eng::PhysicsWorld* world = eng::PhysicsWorld::Of(World());
  if (!world) return at;
  // The car's own sensor rays pass through the car; without one, the world's (the car's body
  // is then skipped by hand).
  const eng::RaycastVehicle* vehicle = playerCar ? playerCar->Get<eng::RaycastVehicle>() : nullptr;
  const eng::RigidBody* own = playerCar ? playerCar->Get<eng::RigidBody>() : nullptr;
  std::optional<eng::RaycastHit> ground;
  if (vehicle) {
    // The ray starts 1 m above the point, so ground is still found when the point lies up to 1 m
    // below it. With ground at 0 and the point at 0.1, the ray covers 1.1 down to -0.3 and the
    // point goes up to 0.4.
    ground = vehicle->SensorRay(at + Vec3::Up(), Vec3{0, -1, 0}, 1.0f + groundClearance, obstacleMask);
  } else {
    ground = world->Raycast(at + Vec3::Up(), Vec3{0, -1, 0}, 1.0f + groundClearance, obstacleMask, false);
    // A hit on the car itself is no ground; kept, it would lift the camera over the roof.
    if (ground && own && ground->rigidBody.get() == own) ground.reset();
  }
  if (ground) at.y = std::max(at.y, ground->point.y + groundClearance);
  // Deep water is a trigger volume whose top lies under the visible surface; looked for from
  // well above, since a ray starting inside the volume would not see it.
  constexpr float kWaterProbe = 20;
  // The ray starts kWaterProbe above the point, so the rest of its length reaches waterClearance
  // plus 2 m below it.
  const float probe = kWaterProbe + waterClearance + 2;
  for (const eng::RaycastHit& hit : world->RaycastAll(at + Vec3{0, kWaterProbe, 0}, Vec3{0, -1, 0}, probe, eng::kAllLayers, true))
    if (hit.isTrigger)
      if (const DrownController* water = hit.collider->Owner().Get<DrownController>())
        at.y = std::max(at.y, hit.point.y + water->surfaceHeight + waterClearance);
  return at;
}

Vec3 VehicleCamera::KeepClear(Vec3 from, Vec3 to) const {
  const float length = (to - from).Length();
  // Shortens along the line first and lifts afterwards, so the result can lie above the line that
  // was swept. The length test avoids dividing by zero.
  if (length > 1e-3f) to = from + (to - from) * (FreeLength(from, to) / length);
  return KeepAbove(to);
}

// Works out one pose per frame: the drawn car gives a focus point and a level heading, the current
// mode turns these into a position and rotation, and both are applied once at the end. With snap
// set, smoothed values jump to their targets whatever dt is.
void VehicleCamera::Follow(float dt, bool snap) {
  const eng::SceneObject* car = playerCar.get();
  if (!car) return;
  eng::SceneObject& self = Owner();
  const Pose p = CarPose(*car);
  const Vec3 up = Vec3::Up();
  const Vec3 carForward = p.rotation * Vec3::Forward();
  Vec3 flat{carForward.x, 0, carForward.z};
  // With the nose pointing straight up or down there is no level heading, so the world's forward
  // stands in.
  flat = flat.Length() > 1e-3f ? flat.Normalized() : Vec3::Forward();
  const Vec3 side = up.Cross(flat);
  const Vec3 focus = p.position + up * lookHeight;
  // The exponential makes smoothing independent of frame rate: at sharpness 6 one step of 1/30 s
  // closes about 18 percent of the gap, as do two steps of 1/60 s.
  const float follow = snap ? 1.0f : 1.0f - std::exp(-followSharpness * dt);

  auto anchored = [&](const char* childName, Vec3 offset, Vec3& pos, Quat& rot) {
    if (const eng::SceneObject* a = car->FindChild(childName)) {
      // The anchor rides on the car: place it relative to the car as drawn.
      const Vec3 local = car->InverseTransformPoint(a->Position());
      pos = p.position + p.rotation * local.Scale(car->LossyScale());
      rot = p.rotation * (car->Rotation().Inverse() * a->Rotation());
      return;
    }
    pos = p.position + p.rotation * offset;
    rot = p.rotation;
  };

  // Starting from the present pose means a mode number outside the cases leaves the camera where
  // it is.
  Vec3 pos = self.Position();
  Quat rot = self.Rotation();
  switch (cameraMode) {
    case CameraMode::TPS: {
      const float heading = HeadingOf(flat);
      yaw_ = snap ? heading : LerpAngle(yaw_, heading, 1.0f - std::exp(-turnSharpness * dt));
      const Vec3 behind{std::sin(yaw_ * eng::kDegToRad), 0, std::cos(yaw_ * eng::kDegToRad)};
      // Despite its name, behind points along the heading, so it is subtracted: at yaw 0 the
      // default spot is 6.5 m back along Z and 2.2 m up.
      const Vec3 wantedSpot = p.position - behind * distance + up * height;
      // Kept without the cut made for obstacles, so a wall shortens the boom but does not drag the
      // smoothed spot along.
      chase_ = KeepAbove(snap ? wantedSpot : Lerp(chase_, wantedSpot, follow));
      // The boom from above the roof to the wanted spot: cut short at once by whatever comes in
      // the way, grown back smoothly when it goes, so the view neither sits in a wall nor jumps.
      const Vec3 pivot = p.position + up * pivotHeight;
      const Vec3 boom = chase_ - pivot;
      const float wanted = boom.Length();
      const float free = FreeLength(pivot, chase_);
      // With 7 m of boom and only 2 free it drops to 2 at once; when 7 are free again, a frame of
      // 1/60 s at sharpness 3 brings it to about 2.24.
      boom_ = snap || free < boom_ ? free : boom_ + (free - boom_) * (1.0f - std::exp(-clearSharpness * dt));
      // A boom of no length has no direction to scale, so the camera takes the pivot itself.
      pos = wanted > 1e-3f ? pivot + boom * (std::min(boom_, wanted) / wanted) : pivot;
      // Over water the pivot itself may be low: the clipped spot keeps above the surface too.
      pos = KeepAbove(pos);
      rot = Quat::LookRotation(focus - pos);
      break;
    }
    case CameraMode::FPS: anchored("FpsCamera", fpsOffset, pos, rot); break;
    case CameraMode::WHEEL: anchored("WheelCamera", wheelOffset, pos, rot); break;
    case CameraMode::FIXED:
      pos = p.position + p.rotation * fixedOffset;
      // Takes the car's own up, so the picture rolls with the car.
      rot = Quat::LookRotation(focus - pos, p.rotation * Vec3::Up());
      break;
    case CameraMode::CINEMATIC:
      // A new shot stands at most about 36 m from the car before it is moved clear, by the default
      // lead and side, so it holds until the car has driven past and is over 45 m away.
      if (!hasShot_ || snap || (shot_ - p.position).Length() > cinematicRange) {
        shot_ = KeepClear(focus, p.position + flat * cinematicLead + side * cinematicSide + up * 1.6f);
        hasShot_ = true;
      }
      pos = shot_;
      rot = Quat::LookRotation(focus - pos);
      break;
    case CameraMode::TOP:
      pos = p.position + up * topHeight - flat * 2.0f;
      // The view is almost straight down, where the world's up would hardly fix the roll; the
      // heading does, and it points up the screen.
      rot = Quat::LookRotation(focus - pos, flat);
      break;
    case CameraMode::ORBIT: {
      const auto& touches = World().Single<eng::Input>().Touches();
      // Only the first touch turns the view, and only in frames where it moved.
      if (!touches.empty() && touches.front().phase == eng::TouchPhase::Moved) {
        orbitYaw_ += touches.front().deltaPosition.x * orbitSpeed;
        // The limits keep the camera above the focus and short of looking straight down, where the
        // roll would be undefined.
        orbitPitch_ = std::clamp(orbitPitch_ - touches.front().deltaPosition.y * orbitSpeed, 5.0f, 75.0f);
      }
      const Vec3 view = Quat::FromEuler({orbitPitch_, orbitYaw_, 0}) * Vec3::Forward();
      // The view direction runs from camera to car, so stepping back along it from the focus gives
      // the camera's place.
      pos = KeepClear(focus, focus - view * distance);
      rot = Quat::LookRotation(focus - pos);
      break;
    }
  }
  self.SetPosition(pos);
  self.SetRotation(rot);
}

void VehicleCamera::Describe(eng::TypeBuilder<VehicleCamera>& t) {
  t.Field("playerCar", &VehicleCamera::playerCar).Field("cameraMode", &VehicleCamera::cameraMode);
  t.Field("useTPS", &VehicleCamera::useTPS).Field("useFPS", &VehicleCamera::useFPS).Field("useWHEEL", &VehicleCamera::useWHEEL);
  t.Field("useFIXED", &VehicleCamera::useFIXED).Field("useCINEMATIC", &VehicleCamera::useCINEMATIC);
  t.Field("useTOP", &VehicleCamera::useTOP).Field("useORBIT", &VehicleCamera::useORBIT);
  t.Field("distance", &VehicleCamera::distance).Field("height", &VehicleCamera::height);
  t.Field("lookHeight", &VehicleCamera::lookHeight).Field("followSharpness", &VehicleCamera::followSharpness);
  t.Field("turnSharpness", &VehicleCamera::turnSharpness).Field("groundClearance", &VehicleCamera::groundClearance);
  t.Field("fpsOffset", &VehicleCamera::fpsOffset).Field("wheelOffset", &VehicleCamera::wheelOffset);
  t.Field("fixedOffset", &VehicleCamera::fixedOffset).Field("topHeight", &VehicleCamera::topHeight);
  t.Field("cinematicLead", &VehicleCamera::cinematicLead).Field("cinematicSide", &VehicleCamera::cinematicSide);
  t.Field("cinematicRange", &VehicleCamera::cinematicRange).Field("orbitSpeed", &VehicleCamera::orbitSpeed);
  t.Field("obstacleMask", &VehicleCamera::obstacleMask).Field("pivotHeight", &VehicleCamera::pivotHeight);
  t.Field("clipRadius", &VehicleCamera::clipRadius).Field("clearSharpness", &VehicleCamera::clearSharpness);
  t.Field("waterClearance", &VehicleCamera::waterClearance);
  t.Method("ChangeCamera", &VehicleCamera::ChangeCamera).Method("SetCameraMode", &VehicleCamera::SetCameraMode);
  t.Method("GetCameraMode", &VehicleCamera::GetCameraMode).Method("SetPlayerCar", &VehicleCamera::SetPlayerCar);
  t.Method("Snap", &VehicleCamera::Snap);
}
