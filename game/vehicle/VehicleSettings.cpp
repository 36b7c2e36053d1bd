// The shared driving options.
#include "vehicle/VehicleSettings.h"

#include "engine/runtime.h"

// Holds the driving options that callers share, and converts between their stored form and the
// names, numbers and control values callers use. The options belong to the current runtime; what
// is set while there is none goes into a separate object and is not carried over.
VehicleSettings& VehicleSettings::Instance() {
  eng::Runtime* rt = eng::Runtime::Current();
  if (rt) return rt->Single<VehicleSettings>();
  static VehicleSettings orphan;  // only without a runtime (a misuse); keeps callers safe
  return orphan;
}

float VehicleSettings::ScreenInput::Value(eng::ScreenControl c) const {
  switch (c) {
    case eng::ScreenControl::Gas: return gas ? 1.0f : 0.0f;
    case eng::ScreenControl::Brake: return brake ? 1.0f : 0.0f;
    case eng::ScreenControl::Left: return left ? 1.0f : 0.0f;
    case eng::ScreenControl::Right: return right ? 1.0f : 0.0f;
    case eng::ScreenControl::Handbrake: return handbrake ? 1.0f : 0.0f;
    // The wheel is passed on as it is, with its sign, while buttons give just 0 or 1.
    case eng::ScreenControl::Wheel: return wheel;
    case eng::ScreenControl::Count: break;
  }
  return 0;
}

const char* VehicleSettings::BehaviorName(BehaviorType type) {
  switch (type) {
    case BehaviorType::Simulator: return "Simulator";
    case BehaviorType::Racing: return "Racing";
    case BehaviorType::SemiArcade: return "SemiArcade";
    case BehaviorType::Drift: return "Drift";
    case BehaviorType::Fun: return "Fun";
    case BehaviorType::Custom: return "Custom";
  }
  // Reached for a number outside the enum.
  return "SemiArcade";
}

// Compares with BehaviorName's own text, so case matters: "racing" finds nothing. The loop must
// stay within the named values, or the fallback name would match too.
std::optional<VehicleSettings::BehaviorType> VehicleSettings::BehaviorFromName(std::string_view name) {
  for (int i = 0; i <= 5; ++i)
    if (name == BehaviorName(static_cast<BehaviorType>(i))) return static_cast<BehaviorType>(i);
  return std::nullopt;
}

bool VehicleSettings::SetBehaviorType(std::string_view name) {
  auto type = BehaviorFromName(name);
  // An unknown name leaves the current behaviour in place.
  if (!type) return false;
  behaviorType = *type;
  return true;
}

bool VehicleSettings::SetControlType(int32_t controlType) {
  // Checked before anything is written, so a refused number changes neither flag.
  if (controlType < 0 || controlType > 2) return false;
  // 0 turns on tilt, 2 the wheel, and 1 switches both off.
  useTiltSteering = controlType == 0;
  useWheelSteering = controlType == 2;
  return true;
}
