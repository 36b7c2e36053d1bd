// The one shared object of global driving options that every car reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/controls.h"

class VehicleSettings {
public:
  enum class ControllerType : int32_t { Keyboard = 0, Mobile = 1, Custom = 2 };
  enum class BehaviorType : int32_t { Simulator = 0, Racing = 1, SemiArcade = 2, Drift = 3, Fun = 4, Custom = 5 };

  /// What the on-screen controls hold this frame. The HUD's pedal buttons (OnScreenPedals) and the
  /// on-screen steering wheel write it; it is the controls' on-screen device (eng::Controls), which
  /// the player's car listens to under the Mobile controller type and while the controls show.
  struct ScreenInput {
    bool gas = false, brake = false, left = false, right = false, handbrake = false;
    float wheel = 0;  // the steering wheel's value, -1 (full left) .. 1 (full right)
    /// What the controls' on-screen device reads for one control: 1 or 0 for a button, the wheel's value.
    float Value(eng::ScreenControl c) const;
  };

  bool autoReverse = true;        // the inverse of the manual gearbox
  bool useTiltSteering = false;
  bool useWheelSteering = false;
  /// Keyboard: keys and gamepad. Mobile: the on-screen controls and the steering chosen by the
  /// flags above (keys and gamepad still heard, for the desktop build). Custom: nothing is read;
  /// code sets the car's inputs.
  ControllerType controllerType = ControllerType::Keyboard;
  /// Set while the HUD has faded its touch controls out (after a while of driving by keys or a
  /// gamepad). While they are on screen they count under Keyboard too, however the level was
  /// entered: a control the player can see answers when pressed.
  bool screenControlsHidden = false;
  /// The handling every car takes on (Custom: each car keeps its own authored tuning).
  BehaviorType behaviorType = BehaviorType::SemiArcade;
  ScreenInput screenInput;

  /// The shared instance (made on first use, kept for the whole run).
  static VehicleSettings& Instance();
  /// The behaviour named exactly (case-sensitive), if any.
  static std::optional<BehaviorType> BehaviorFromName(std::string_view name);
  static const char* BehaviorName(BehaviorType type);
  /// Sets the behaviour from its exact name; false (and nothing changed) for any other text.
  bool SetBehaviorType(std::string_view name);
  /// The player's control choice: 0 tilt steering, 1 on-screen buttons, 2 on-screen wheel. False
  /// (and nothing changed) for any other value.
  bool SetControlType(int32_t controlType);
};
