// The on-screen steering wheel's motion, look and pointer handling.
#include "vehicle/SteeringWheel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "vehicle/VehicleSettings.h"

// Turns pointer drags on a wheel image into a steering value. The handlers bound in OnStart only
// record where the pointer is and whether the wheel is held; once a frame Step turns that into
// wheelAngle, or lets the wheel run back towards 0, and rotates the image. OnFrame then hands
// GetInput, the angle as a share of maxAngle, to the shared settings if wheel steering is on. For
// example, 123 of 500 degrees gives 24.6, rounded to 25, so 0.25.
float SteeringWheel::GetInput() const {
  if (maxAngle == 0) return 0;
  // nearbyint rounds halves to the even neighbour under the default rounding mode.
  return std::nearbyint(wheelAngle / maxAngle * 100.0f) / 100.0f;
}

// Floor rather than a plain cast, so -0.5 gives -1 and not 0.
int32_t SteeringWheel::GetAngle() const { return static_cast<int32_t>(std::floor(wheelAngle)); }

float SteeringWheel::PointerAngle(eng::Vec2 p, eng::Vec2 center) {
  eng::Vec2 d = p - center;
  double len = std::sqrt(double(d.x) * d.x + double(d.y) * d.y);
  if (len < 1e-15) return 0;
  double c = std::clamp(double(d.y) / len, -1.0, 1.0);
  return static_cast<float>(std::acos(c) * 180.0 / 3.14159265358979323846);
}

void SteeringWheel::RefreshCenter() {
  if (!rect_) return;
  eng::Rect r = rect_->ScreenRect();
  if (r.width <= 0 && r.height <= 0) return;  // not laid out yet
  wheelCenter = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

void SteeringWheel::PointerDown(eng::Vec2 position) {
  // The layout may have changed since start (window resized): take the centre again.
  RefreshCenter();
  isHold = true;
  touchPos = position;
  // Measuring starts from the pressed point, so grabbing the wheel anywhere on its rim does not
  // make it jump.
  wheelTempAngle = PointerAngle(position, wheelCenter);
}

void SteeringWheel::Drag(eng::Vec2 position) { touchPos = position; }

void SteeringWheel::Release() { isHold = false; }

void SteeringWheel::Step() {
  if (!isHold) {
    if (group_) group_->alpha = defaultAlpha;
    float tol = std::max(1e-6f * std::fabs(wheelAngle), 8 * std::numeric_limits<float>::denorm_min());
    if (std::fabs(wheelAngle) > tol) {
      // Stops at 0 instead of overshooting: at 10 degrees a frame, 25 goes to 15, 5, then 0.
      if (std::fabs(wheelAngle) < std::fabs(wheelFreeSpeed)) wheelAngle = 0;
      else wheelAngle -= std::copysign(std::fabs(wheelFreeSpeed), wheelAngle);
    }
  } else if (Interactable) {
    if (group_) group_->alpha = activeAlpha;
    wheelNewAngle = PointerAngle(touchPos, wheelCenter);
    if ((touchPos - wheelCenter).Length() > centerDeadZoneRadius) {
      float change = wheelNewAngle - wheelTempAngle;
      // PointerAngle is unsigned and grows downwards on both sides, so the sign depends on the
      // side: on the right 80 to 90 adds 10, and on the left 90 to 80 adds 10 as well, both being
      // a turn to the right.
      wheelAngle += touchPos.x > wheelCenter.x ? change : -change;
    }
    wheelAngle = std::clamp(wheelAngle, -std::fabs(maxAngle), std::fabs(maxAngle));
    // Updated inside the dead zone too, so leaving it does not add the angle swept in there all at
    // once.
    wheelTempAngle = wheelNewAngle;
  }
  if (steeringWheel) steeringWheel->Owner().SetLocalEuler({0, 0, -wheelAngle});
}

void SteeringWheel::LogIfChanged() {
  float input = GetInput();
  int32_t angle = GetAngle();
  // The comparison works in steps of 0.01 while the text shows one decimal, so two lines in a row
  // can print the same value.
  if (logged_ && input == lastInput_ && angle == lastAngle_ && isHold == lastHold_) return;
  logged_ = true;
  lastInput_ = input;
  lastAngle_ = angle;
  lastHold_ = isHold;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", double(input));
  eng::log::Info(std::string("Current input value: ") + buf + "  Current angle value: " + std::to_string(angle) +
                 " Is Pressed: " + (isHold ? "True" : "False"));
}

void SteeringWheel::OnStart() {
  if (!steeringWheel) {
    eng::log::Warning("SteeringWheel: no wheel image set");
    return;
  }
  eng::SceneObject& img = steeringWheel->Owner();
  group_ = img.Get<eng::ui::CanvasGroup>();
  rect_ = img.Get<eng::ui::RectBox>();
  RefreshCenter();
  if (group_) group_->alpha = defaultAlpha;
  eng::ui::PointerEvents* events = img.Get<eng::ui::PointerEvents>();
  if (!events) events = &img.Add<eng::ui::PointerEvents>();
  eng::Ref<SteeringWheel> self(this);
  pointerHandlers_ += events->onPointerDown.Connect([self](eng::ui::PointerEventData& e) {
    if (!self) return;
    e.Use();
    self->PointerDown(e.position);
  });
  pointerHandlers_ += events->onDrag.Connect([self](eng::ui::PointerEventData& e) {
    if (!self) return;
    e.Use();
    self->Drag(e.position);
  });
  pointerHandlers_ += events->onEndDrag.Connect([self](eng::ui::PointerEventData&) {
    if (self) self->Release();
  });
  // A press released without dragging sends no end of drag: without this the wheel stays held.
  pointerHandlers_ += events->onPointerUp.Connect([self](eng::ui::PointerEventData&) {
    if (self) self->Release();
  });
}

void SteeringWheel::OnFrame() {
  // Logged before Step, so the line shows the angle the previous frame left.
  LogIfChanged();
  Step();
  VehicleSettings& vs = VehicleSettings::Instance();
  // Written after Step so that it is this frame's value; with wheel steering off the field is left
  // as it was.
  if (vs.useWheelSteering) vs.screenInput.wheel = GetInput();
}

void SteeringWheel::Describe(eng::TypeBuilder<SteeringWheel>& t) {
  t.Field("steeringWheel", &SteeringWheel::steeringWheel).Field("maxAngle", &SteeringWheel::maxAngle);
  t.Field("wheelFreeSpeed", &SteeringWheel::wheelFreeSpeed)
      .Field("centerDeadZoneRadius", &SteeringWheel::centerDeadZoneRadius);
  t.Field("defaultAlpha", &SteeringWheel::defaultAlpha).Field("activeAlpha", &SteeringWheel::activeAlpha);
  t.Field("Interactable", &SteeringWheel::Interactable);
  t.Method("GetInput", &SteeringWheel::GetInput).Method("GetAngle", &SteeringWheel::GetAngle);
  t.Method("isPressed", &SteeringWheel::isPressed);
}
