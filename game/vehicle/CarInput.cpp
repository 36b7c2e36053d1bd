// The player's driving inputs read off the controls, and the on-screen pedal buttons.
#include "vehicle/CarInput.h"

#include "engine/input.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "vehicle/CarController.h"

using eng::Action;

eng::DeviceMask CarInput::Devices(const VehicleSettings& settings) {
  eng::DeviceMask devices = eng::DeviceBit(eng::Device::Keyboard) | eng::DeviceBit(eng::Device::Gamepad);
  const bool mobile = settings.controllerType == VehicleSettings::ControllerType::Mobile;
  if (!mobile && settings.screenControlsHidden) return devices;
  // On a phone, or while the HUD shows its touch controls, the pedals are on screen and the
  // steering is the one the player chose; the keys and a gamepad still count.
  devices |= eng::DeviceBit(eng::Device::ScreenButtons);
  if (settings.useTiltSteering) devices |= eng::DeviceBit(eng::Device::Tilt);
  else if (settings.useWheelSteering) devices |= eng::DeviceBit(eng::Device::ScreenWheel);
  else devices |= eng::DeviceBit(eng::Device::ScreenArrows);
  return devices;
}

void CarInput::Read(CarController& car, float dt) {
  const VehicleSettings& settings = VehicleSettings::Instance();
  if (settings.controllerType == VehicleSettings::ControllerType::Custom) return;
  eng::Runtime& world = car.World();
  const eng::Input& in = world.Single<eng::Input>();
  eng::Controls& controls = world.Single<eng::Controls>();
  // The on-screen controls are this runtime's shared settings (the controls live as long).
  if (!controls.HasScreenSource())
    controls.SetScreenSource([&world](eng::ScreenControl c) { return world.Single<VehicleSettings>().screenInput.Value(c); });
  const eng::DeviceMask devices = Devices(settings);
  auto read = [&](Action a) { return controls.Read(in, a, devices); };

  car.steerInput = controls.Follow(Action::Steer, car.steerInput, read(Action::Steer), dt);

  // With auto reverse the pedals swap in reverse, and a standstill changes direction.
  const eng::ActionReading forward = read(Action::Throttle), back = read(Action::Brake);
  const bool still = car.Speed() < 2.0f;
  const bool reversing = car.AutoReverse() && car.CurrentGear() < 0;
  car.gasInput = controls.Follow(Action::Throttle, car.gasInput, reversing ? back : forward, dt);
  car.brakeInput = controls.Follow(Action::Brake, car.brakeInput, reversing ? forward : back, dt);
  if (car.AutoReverse() && still && !car.Shifting()) {
    if (!reversing && back.Peak() > 0.5f && forward.Peak() < 0.1f) car.ChangeGear(-1);
    else if (reversing && forward.Peak() > 0.5f && back.Peak() < 0.1f) car.ChangeGear(0);
  }
  car.handbrakeInput = controls.Value(in, Action::Handbrake, devices) > 0 ? 1.0f : 0.0f;

  // A manual gearbox takes shift presses, once per press however many steps the frame holds.
  const int64_t frame = world.Time().frameCount;
  if (!car.automaticGearbox && shiftFrame_ != frame) {
    shiftFrame_ = frame;
    const int target = car.GearAfterShift();
    if (controls.Pressed(in, Action::ShiftUp, devices)) car.ChangeGear(target + 1);
    else if (controls.Pressed(in, Action::ShiftDown, devices)) car.ChangeGear(target - 1);
  }
}

// ---- on-screen pedals -----------------------------------------------------------------------------

void OnScreenPedals::Set(bool VehicleSettings::ScreenInput::*button, bool down) {
  VehicleSettings::Instance().screenInput.*button = down;
}

void OnScreenPedals::OnDisable() {
  VehicleSettings::ScreenInput& s = VehicleSettings::Instance().screenInput;
  s.gas = s.brake = s.left = s.right = s.handbrake = false;
}

void OnScreenPedals::Describe(eng::TypeBuilder<OnScreenPedals>& t) {
  t.Method("OnGasDown", &OnScreenPedals::OnGasDown).Method("OnGasUp", &OnScreenPedals::OnGasUp);
  t.Method("OnBrakeDown", &OnScreenPedals::OnBrakeDown).Method("OnBrakeUp", &OnScreenPedals::OnBrakeUp);
  t.Method("OnLeftDown", &OnScreenPedals::OnLeftDown).Method("OnLeftUp", &OnScreenPedals::OnLeftUp);
  t.Method("OnRightDown", &OnScreenPedals::OnRightDown).Method("OnRightUp", &OnScreenPedals::OnRightUp);
  t.Method("OnHandbrakeDown", &OnScreenPedals::OnHandbrakeDown).Method("OnHandbrakeUp", &OnScreenPedals::OnHandbrakeUp);
  t.Method("GasPressed", &OnScreenPedals::GasPressed).Method("BrakePressed", &OnScreenPedals::BrakePressed);
}
