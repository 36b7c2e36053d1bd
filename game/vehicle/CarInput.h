// The player's driving inputs: the controls read into a car's pedals, steering and shifts, and
// the HUD's on-screen pedal buttons.
#pragma once

#include <cstdint>

#include "engine/controls.h"
#include "engine/scene_object.h"
#include "vehicle/VehicleSettings.h"

class CarController;

/// Reads the player's controls into one car each fixed step, by the shared settings' controller
/// type: the keys and the gamepad always, the on-screen controls and the steering they pick under
/// Mobile or while the HUD shows them, nothing under Custom. Held by the car's controller.
class CarInput {
public:
  /// Moves the car's steerInput, gasInput, brakeInput and handbrakeInput towards what the
  /// controls read over `dt` seconds, swaps the pedals in reverse under auto reverse (changing
  /// direction at a standstill) and takes the shift presses of a manual gearbox.
  void Read(CarController& car, float dt);

  /// The devices the settings listen to.
  static eng::DeviceMask Devices(const VehicleSettings& settings);

private:
  int64_t shiftFrame_ = -1;  // the frame whose shift presses were handled
};

/// The HUD's on-screen driving buttons: pointer-down and pointer-up events of the gas, brake, left,
/// right and handbrake buttons call these, and the shared settings' screen input carries them to
/// the controls' on-screen device. Releases everything it holds when disabled.
class OnScreenPedals : public eng::Component {
  ENG_TYPE(OnScreenPedals, eng::Component)
public:
  void OnGasDown() { Set(&VehicleSettings::ScreenInput::gas, true); }
  void OnGasUp() { Set(&VehicleSettings::ScreenInput::gas, false); }
  void OnBrakeDown() { Set(&VehicleSettings::ScreenInput::brake, true); }
  void OnBrakeUp() { Set(&VehicleSettings::ScreenInput::brake, false); }
  void OnLeftDown() { Set(&VehicleSettings::ScreenInput::left, true); }
  void OnLeftUp() { Set(&VehicleSettings::ScreenInput::left, false); }
  void OnRightDown() { Set(&VehicleSettings::ScreenInput::right, true); }
  void OnRightUp() { Set(&VehicleSettings::ScreenInput::right, false); }
  void OnHandbrakeDown() { Set(&VehicleSettings::ScreenInput::handbrake, true); }
  void OnHandbrakeUp() { Set(&VehicleSettings::ScreenInput::handbrake, false); }
  /// Whether a button is held (as the shared settings have it).
  bool GasPressed() const { return VehicleSettings::Instance().screenInput.gas; }
  bool BrakePressed() const { return VehicleSettings::Instance().screenInput.brake; }

  void OnDisable() override;
  static void Describe(eng::TypeBuilder<OnScreenPedals>& t);

private:
  void Set(bool VehicleSettings::ScreenInput::*button, bool down);
};
