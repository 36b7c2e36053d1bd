// The shared driving options.
#include "vehicle/VehicleSettings.h"

#include "engine/runtime.h"

VehicleSettings& VehicleSettings::Instance() {
  eng::Runtime* rt = eng::Runtime::Current();
  if (rt) return rt->Single<VehicleSettings>();
  static VehicleSettings orphan;  // only without a runtime (a misuse); keeps callers safe
  return orphan;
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
  return "SemiArcade";
}

std::optional<VehicleSettings::BehaviorType> VehicleSettings::BehaviorFromName(std::string_view name) {
  for (int i = 0; i <= 5; ++i)
    if (name == BehaviorName(static_cast<BehaviorType>(i))) return static_cast<BehaviorType>(i);
  return std::nullopt;
}

bool VehicleSettings::SetBehaviorType(std::string_view name) {
  auto type = BehaviorFromName(name);
  if (!type) return false;
  behaviorType = *type;
  return true;
}

bool VehicleSettings::SetControlType(int32_t controlType) {
  if (controlType < 0 || controlType > 2) return false;
  useTiltSteering = controlType == 0;
  useWheelSteering = controlType == 2;
  return true;
}
