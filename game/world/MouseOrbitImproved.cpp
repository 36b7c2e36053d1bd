// The orbit camera: pointer gestures, the automatic spin and its pause, pitch limits, easing.
#include "world/MouseOrbitImproved.h"

#include <cmath>

#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/render_components.h"
#include "engine/runtime.h"

namespace {

// How fast the camera eases to its target angles: the share of the gap closed per second.
constexpr float kEasing = 10;
// Degrees per pixel of finger movement are the speeds times this.
constexpr float kSpeedScale = 0.02f;

/// An angle as the rotation readers give it, [0, 360), taken into (−180, 180] so a camera tilted
/// down a little starts a little below the limits instead of a full turn above them.
float Signed(float degrees) { return degrees > 180 ? degrees - 360 : degrees; }

}  // namespace

void MouseOrbitImproved::Describe(eng::TypeBuilder<MouseOrbitImproved>& t) {
  t.Field("useTouch", &MouseOrbitImproved::useTouch).Field("autoRotate", &MouseOrbitImproved::autoRotate);
  t.Field("target", &MouseOrbitImproved::target).Field("distance", &MouseOrbitImproved::distance);
  t.Field("xSpeed", &MouseOrbitImproved::xSpeed).Field("ySpeed", &MouseOrbitImproved::ySpeed);
  t.Field("pinchSpeed", &MouseOrbitImproved::pinchSpeed);
  t.Field("yMinLimit", &MouseOrbitImproved::yMinLimit).Field("yMaxLimit", &MouseOrbitImproved::yMaxLimit);
  t.Field("spinSpeed", &MouseOrbitImproved::spinSpeed).Field("pointerEachFrame", &MouseOrbitImproved::pointerEachFrame);
  t.Method("UseTouch", static_cast<bool (MouseOrbitImproved::*)() const>(&MouseOrbitImproved::UseTouch));
  t.Method("UseTouch", static_cast<void (MouseOrbitImproved::*)(bool)>(&MouseOrbitImproved::UseTouch));
  t.Method("AutoRotate", static_cast<bool (MouseOrbitImproved::*)() const>(&MouseOrbitImproved::AutoRotate));
  t.Method("AutoRotate", static_cast<void (MouseOrbitImproved::*)(bool)>(&MouseOrbitImproved::AutoRotate));
  t.Method("SetAngle", &MouseOrbitImproved::SetAngle);
  t.Method("UpdateCameraPosition",
           static_cast<void (MouseOrbitImproved::*)()>(&MouseOrbitImproved::UpdateCameraPosition));
}

void MouseOrbitImproved::OnStart() {
  const eng::Vec3 euler = Owner().Euler();
  x_ = targetX_ = euler.y;
  y_ = targetY_ = Signed(euler.x);
  // The camera is placed by hand each frame; a body on it must not be turned by the physics.
  if (auto* body = Owner().Get<eng::RigidBody>()) body->constraints |= eng::kFreezeRotation;
}

void MouseOrbitImproved::OnFrame() {
  if (pointerEachFrame) UpdateCameraPosition();
}

void MouseOrbitImproved::UpdateCameraPosition() { UpdateCameraPosition(World().Single<eng::Input>()); }

void MouseOrbitImproved::UpdateCameraPosition(const eng::Input& input) {
  if (!useTouch) return;
  const auto& touches = input.Touches();
  if (touches.size() == 1 && touches[0].phase == eng::TouchPhase::Moved) {
    targetX_ += touches[0].deltaPosition.x * xSpeed * kSpeedScale;
    targetY_ -= touches[0].deltaPosition.y * ySpeed * kSpeedScale;
    StartManualControl();
  } else if (touches.size() >= 2 &&
             (touches[0].phase == eng::TouchPhase::Moved || touches[1].phase == eng::TouchPhase::Moved)) {
    curDist_ = (touches[0].position - touches[1].position).Length();
    const float v = (touches[0].deltaPosition - touches[1].deltaPosition).Length() * pinchSpeed / 10;
    // Fingers spreading move the camera out, pinching brings it in.
    distance += curDist_ > lastDist_ ? v : -v;
    lastDist_ = curDist_;
    StartManualControl();
  }
  // The desktop's pinch: the wheel turned away from the player brings the camera in.
  if (const float wheel = input.MouseWheel(); wheel != 0) {
    distance -= wheel * kWheelPixels * pinchSpeed / 10;
    StartManualControl();
  }
}

void MouseOrbitImproved::StartManualControl() {
  isManualRotate_ = true;
  startTime_ = World().Time().TimeSinceSceneLoad();
  endTime_ = startTime_ + delay_;
}

void MouseOrbitImproved::SetAngle(eng::Vec2 angle) {
  auto near = [](float value, float current) {
    return std::fabs(value - current) > 180 ? std::fmod(value + 360, 360.0f) : value;
  };
  targetX_ = near(angle.x, targetX_);
  targetY_ = near(angle.y, targetY_);
}

float MouseOrbitImproved::ClampPitch(float pitch, float minLimit, float maxLimit) {
  if (pitch < -360) pitch += 360;
  if (pitch > 360) pitch -= 360;
  return pitch < minLimit ? minLimit : (pitch > maxLimit ? maxLimit : pitch);
}

void MouseOrbitImproved::OnAfterFrame() {
  if (!target || !Owner().Get<eng::Camera>()) return;
  const float dt = World().Time().deltaTime;
  if (!isManualRotate_ && autoRotate) {
    targetX_ += spinSpeed * dt;
  } else if (isManualRotate_) {
    startTime_ += dt;
    if (startTime_ > endTime_) isManualRotate_ = false;
  }
  targetY_ = ClampPitch(targetY_, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
  const float ease = eng::Clamp01(dt * kEasing);
  x_ += (targetX_ - x_) * ease;
  y_ += (targetY_ - y_) * ease;
  // The spin adds up without end; whole turns taken off both keep the view and keep SetAngle's
  // "nearest way round" within reach of the angles a scene passes.
  if (x_ >= 360 || x_ < 0) {
    const float turns = std::floor(x_ / 360) * 360;
    x_ -= turns;
    targetX_ -= turns;
  }
  const eng::Quat rotation = eng::Quat::FromEuler({y_, x_, 0});
  Owner().SetRotation(rotation);
  Owner().SetPosition(target->Position() + rotation * eng::Vec3{0, 0, -distance});
}
