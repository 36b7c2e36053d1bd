// The orbiting free camera's movement.
#include "replay/FreeCamera.h"

#include <algorithm>
#include <cmath>

namespace replay {

namespace {
constexpr float kTurnDegreesPerSecond = 90;
constexpr float kZoomMetresPerSecond = 6;
constexpr float kDragDegreesPerPixel = 0.25f;
}  // namespace

void FreeOrbit::Update(const eng::Input& in, const eng::Controls& controls, float realSeconds) {
  // Limits a stall's effect: after a two-second hitch, full steer turns 9 degrees instead of 180.
  // Negative time counts as zero.
  const float dt = std::clamp(realSeconds, 0.0f, 0.1f);
  yaw += controls.Value(in, eng::Action::Steer) * kTurnDegreesPerSecond * dt;
  distance += (controls.Value(in, eng::Action::Brake) - controls.Value(in, eng::Action::Throttle)) * kZoomMetresPerSecond * dt;
  distance -= in.MouseWheel();
  eng::Vec2 drag;
  if (in.GetMouseButton(eng::MouseButton::Left)) drag = in.MousePosition() - prevMouse_;
  else if (!in.Touches().empty()) drag = in.Touches().front().deltaPosition;
  // Updated even without a drag, so the first frame of a press measures one frame's movement, not
  // the distance from an old position.
  prevMouse_ = in.MousePosition();
  yaw += drag.x * kDragDegreesPerPixel;
  pitch += drag.y * kDragDegreesPerPixel;
  pitch = std::clamp(pitch, -5.0f, 80.0f);
  // The inner max keeps the clamp's bounds in order when radius is below 1.5.
  distance = std::clamp(distance, 1.5f, std::max(1.5f, radius));
  yaw = std::fmod(yaw, 360.0f);
}

eng::Vec3 FreeOrbit::Position(eng::Vec3 target) const {
  const float y = yaw * 3.14159265f / 180, p = pitch * 3.14159265f / 180;
  // Unit vector from the pivot to the camera: yaw 0 and pitch 0 give (0, 0, -1), behind a target
  // facing +z.
  const eng::Vec3 back{-std::sin(y) * std::cos(p), std::sin(p), -std::cos(y) * std::cos(p)};
  return target + eng::Vec3{0, 1, 0} + back * distance;
}

eng::Quat FreeOrbit::Rotation(eng::Vec3 target) const {
  // Aims at the same point one metre above the target that Position orbits.
  return eng::Quat::LookRotation((target + eng::Vec3{0, 1, 0}) - Position(target));
}

}  // namespace replay
