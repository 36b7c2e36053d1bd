// The one shared object of global driving options that every car reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

class VehicleSettings {
public:
  enum class ControllerType : int32_t { Keyboard = 0, Mobile = 1, Custom = 2 };
  enum class BehaviorType : int32_t { Simulator = 0, Racing = 1, SemiArcade = 2, Drift = 3, Fun = 4, Custom = 5 };

  bool autoReverse = true;        // the inverse of the manual gearbox
  bool useTiltSteering = false;
  bool useWheelSteering = false;
  ControllerType controllerType = ControllerType::Keyboard;
  BehaviorType behaviorType = BehaviorType::SemiArcade;

  /// The shared instance (made on first use, kept for the whole run).
  static VehicleSettings& Instance();
  /// The behaviour named exactly (case-sensitive), if any.
  static std::optional<BehaviorType> BehaviorFromName(std::string_view name);
  static const char* BehaviorName(BehaviorType type);
  /// Sets the behaviour from its exact name; false (and nothing changed) for any other text.
  bool SetBehaviorType(std::string_view name);
};
