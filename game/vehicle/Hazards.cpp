// Deep water, traffic on paths, loose traffic-light poles and the generic trigger sensors.
#include "vehicle/Hazards.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/EConstants.h"
#include "core/Utilities.h"
#include "engine/audio.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"

namespace hazard {

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
  return eng::SmoothDamp(current, target, velocity, smoothTime, maxSpeed, dt);
}

bool LayerCounts(uint32_t mask, const eng::Collider& collider) {
  return Utilities::IsMaskContainsLayer(static_cast<int32_t>(mask), collider.Owner().Layer());
}

}  // namespace hazard

namespace {

using hazard::LayerCounts;
using hazard::SmoothDamp;

void Show(const eng::Ref<eng::SceneObject>& o, bool shown) {
  if (eng::SceneObject* p = o.get()) p->SetActive(shown);
}

constexpr float kNoSpeedLimit = std::numeric_limits<float>::infinity();
// Degrees a traffic wheel turns per metre per second of path speed, each second.
constexpr float kWheelDegreesPerSpeed = 50;

}  // namespace

// ---- deep water ---------------------------------------------------------------------------------------

void DrownController::Describe(eng::TypeBuilder<DrownController>& t) {
  t.Field("cameraController", &DrownController::cameraController);
  t.Field("colorCorrection", &DrownController::colorCorrection);
  t.Field("time", &DrownController::time).Field("timeTreshold", &DrownController::timeTreshold);
  t.Field("collisionMask", &DrownController::collisionMask).Field("surfaceHeight", &DrownController::surfaceHeight);
  t.Field("wastedGUI", &DrownController::wastedGUI).Field("restartGui", &DrownController::restartGui);
}

void DrownController::OnEnable() {
  defaultSaturation = currentSaturation = colorCorrection ? colorCorrection->saturation : 1.0f;
  Show(wastedGUI, false);
  Show(restartGui, false);
  eng::audio::SetListenerVolume(World().Time().timeScale);
  eng::audio::SetPaused(false);
  // A disabled volume hears no leaving, so whoever was inside before is forgotten.
  inside_.clear();
  saturationVelocity = timeScaleVelocity = 0;
  lastSinkTime_ = -1;
}

void DrownController::OnDisable() { inside_.clear(); }

void DrownController::OnTriggerEnter(eng::Collider& other) {
  if (!LayerCounts(collisionMask, other)) return;
  std::erase_if(inside_, [](const eng::Ref<eng::Collider>& c) { return !c; });
  const bool first = inside_.empty();
  inside_.emplace_back(&other);
  // A car with several colliders enters once: a second save would remember the forced TPS.
  if (!first) return;
  Show(wastedGUI, true);
  if (VehicleCamera* cam = cameraController.get()) {
    savedCameraMode = cam->GetCameraMode();
    cam->SetCameraMode(VehicleCamera::CameraMode::TPS);
  }
}

void DrownController::OnTriggerStay(eng::Collider& other) {
  if (!LayerCounts(collisionMask, other)) return;
  eng::FrameTime& clock = World().Time();
  // One fade step per physics step, however many of the car's colliders are in the water.
  if (clock.fixedStepCount == lastSinkStep_) return;
  lastSinkStep_ = clock.fixedStepCount;
  // The fade runs on real time: stepped by game time it would crawl as the game slows (physics
  // steps grow rare and short), and the stop would come a minute later instead of about 12 s.
  const float dt = lastSinkTime_ < 0 ? clock.fixedDeltaTime : static_cast<float>(clock.unscaledTime - lastSinkTime_);
  lastSinkTime_ = clock.unscaledTime;
  currentSaturation = SmoothDamp(currentSaturation, 0, saturationVelocity, time, kNoSpeedLimit, dt);
  float scale = SmoothDamp(clock.timeScale, 0, timeScaleVelocity, time, kNoSpeedLimit, dt);
  if (scale < timeTreshold) {
    scale = 0;
    currentSaturation = 0;
    Show(wastedGUI, false);
    Show(restartGui, true);
    eng::audio::SetPaused(true);
  }
  clock.timeScale = scale;
  if (eng::PostEffect* fx = colorCorrection.get()) fx->saturation = currentSaturation;
  eng::audio::SetListenerVolume(scale);
}

void DrownController::OnTriggerExit(eng::Collider& other) {
  if (!LayerCounts(collisionMask, other)) return;
  std::erase_if(inside_, [&](const eng::Ref<eng::Collider>& c) { return !c || c.get() == &other; });
  if (!inside_.empty()) return;
  if (VehicleCamera* cam = cameraController.get()) cam->SetCameraMode(savedCameraMode);
  currentSaturation = defaultSaturation;
  if (eng::PostEffect* fx = colorCorrection.get()) fx->saturation = defaultSaturation;
  saturationVelocity = timeScaleVelocity = 0;
  lastSinkTime_ = -1;
  World().Time().timeScale = 1;
  eng::audio::SetListenerVolume(1);
  Show(wastedGUI, false);
  Show(restartGui, false);
  eng::audio::SetPaused(false);
}

// ---- traffic ------------------------------------------------------------------------------------------

void TrafficCollision::Describe(eng::TypeBuilder<TrafficCollision>& t) {
  t.Field("collisionMask", &TrafficCollision::collisionMask);
}

void TrafficCollision::OnStart() {
  eng::SceneObject* parent = Owner().Parent();
  follower = parent ? parent->Get<eng::PathFollower>() : nullptr;
}

void TrafficCollision::Hold() {
  if (eng::PathFollower* f = follower.get()) f->Pause(0);
  if (resume_) StopRoutine(resume_);
  resume_ = 0;
}

void TrafficCollision::OnTriggerEnter(eng::Collider& other) {
  // Stopping on the step something arrives, not one step later, keeps a fast car off it.
  if (LayerCounts(collisionMask, other)) Hold();
}

void TrafficCollision::OnTriggerStay(eng::Collider& other) {
  if (LayerCounts(collisionMask, other)) Hold();
}

void TrafficCollision::OnTriggerExit(eng::Collider& other) {
  if (!LayerCounts(collisionMask, other)) return;
  // Only the last leaving counts: its wait replaces any earlier one.
  if (resume_) StopRoutine(resume_);
  resume_ = Schedule(kResumeDelay, [this] {
    resume_ = 0;
    if (eng::PathFollower* f = follower.get()) f->Resume();
  });
}

void TrafficWheel::Describe(eng::TypeBuilder<TrafficWheel>& t) {
  t.Field("wheelDirection", &TrafficWheel::wheelDirection).Field("speed", &TrafficWheel::speed);
  t.Method("OnBecameVisible", &TrafficWheel::OnBecameVisible);
  t.Method("OnBecameInvisible", &TrafficWheel::OnBecameInvisible);
}

void TrafficWheel::OnStart() {
  follower = Owner().FindInParents<eng::PathFollower>();
  if (eng::PathFollower* f = follower.get()) speed = f->speed;
}

void TrafficWheel::OnFrame() {
  eng::PathFollower* f = follower.get();
  if (!f || f->IsPaused() || wheelDirection.Length() < 1e-6f) return;
  const float degrees = World().Time().deltaTime * speed * kWheelDegreesPerSpeed;
  Owner().SetLocalRotation(Owner().LocalRotation() * eng::Quat::AngleAxis(degrees, wheelDirection.Normalized()));
}

// ---- traffic-light pole -------------------------------------------------------------------------------

void svetofor::Describe(eng::TypeBuilder<svetofor>& t) { t.Field("triggered", &svetofor::triggered); }

void svetofor::OnContactBegin(const eng::Contact& contact) {
  if (triggered) return;
  const eng::Collider* other = contact.other.get();
  if (!other || other->Owner().Tag() != EConstants::PLAYER_TAG) return;
  triggered = true;
  Owner().Add<eng::RigidBody>();
}

// ---- sensors ------------------------------------------------------------------------------------------

void TriggeredObject::Describe(eng::TypeBuilder<TriggeredObject>& t) {
  t.Field("triggeredObjects", &TriggeredObject::triggeredObjects).Field("tagName", &TriggeredObject::tagName);
}

void TriggeredObject::ShowAll(bool shown) {
  for (const auto& o : triggeredObjects) Show(o, shown);
}

void TriggeredObject::OnStart() { ShowAll(false); }
void TriggeredObject::OnDisable() { ShowAll(false); }

void TriggeredObject::OnTriggerEnter(eng::Collider& other) {
  if (other.Owner().Tag() == tagName) ShowAll(true);
}

void TriggeredObject::OnTriggerExit(eng::Collider& other) {
  if (other.Owner().Tag() == tagName) ShowAll(false);
}

void CollisionDetector::Describe(eng::TypeBuilder<CollisionDetector>& t) {
  t.Field("collisionMask", &CollisionDetector::collisionMask);
  t.Method("IsCollided", &CollisionDetector::IsCollided);
}

void CollisionDetector::OnTriggerEnter(eng::Collider& other) {
  if (LayerCounts(collisionMask, other)) onCollide.Emit(other);
}

void CollisionDetector::OnTriggerStay(eng::Collider& other) {
  if (LayerCounts(collisionMask, other)) isCollided_ = true;
}

void CollisionDetector::OnTriggerExit(eng::Collider& other) {
  if (LayerCounts(collisionMask, other)) isCollided_ = false;
}

// Switched off it hears no leaving, so it must not go on reading collided.
void CollisionDetector::OnDisable() { isCollided_ = false; }

void ColliderGroup::Describe(eng::TypeBuilder<ColliderGroup>& t) { t.Method("IsCollided", &ColliderGroup::IsCollided); }

namespace {
// Children switched on by their own flag count even while an activation of the group's object is
// still walking down to them (their hierarchy state is updated after the group's OnEnable).
void CollectDetectors(const eng::SceneObject& o, std::vector<eng::Ref<CollisionDetector>>& out) {
  for (CollisionDetector* d : o.GetAll<CollisionDetector>()) out.emplace_back(d);
  for (const auto& child : o.Children())
    if (child->ActiveSelf()) CollectDetectors(*child, out);
}
}  // namespace

void ColliderGroup::OnEnable() {
  detectors.clear();
  CollectDetectors(Owner(), detectors);
}

bool ColliderGroup::IsCollided() const {
  return std::all_of(detectors.begin(), detectors.end(),
                     [](const eng::Ref<CollisionDetector>& d) { return !d || d->IsCollided(); });
}
