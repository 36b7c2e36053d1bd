// Shows and hides the HUD's touch controls by how the player drives.
#include "flow/TouchControls.h"

#include <algorithm>
#include <cmath>

#include "engine/controls.h"
#include "engine/input.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "vehicle/ControlSettings.h"
#include "vehicle/VehicleSettings.h"

// ---- the rule -------------------------------------------------------------------------------------

bool TouchControlsRule::Update(const Frame& f, float dt) {
  if (f.phone || f.touchBegan || f.touchHeld) {
    // A finger on the glass (or a held mouse button) means the player may reach for them.
    shown_ = true;
    keyDrivingSeconds_ = 0;
    return shown_;
  }
  if (f.keyDriving) keyDrivingSeconds_ += std::max(0.0f, dt);
  if (keyDrivingSeconds_ >= kHideAfterSeconds) shown_ = false;
  return shown_;
}

void TouchControlsRule::Reveal() {
  shown_ = true;
  keyDrivingSeconds_ = 0;
}

// ---- the component --------------------------------------------------------------------------------

void TouchControls::Describe(eng::TypeBuilder<TouchControls>& t) {
  t.Field("group", &TouchControls::group).Field("wheel", &TouchControls::wheel);
  t.Field("steerLeft", &TouchControls::steerLeft).Field("steerRight", &TouchControls::steerRight);
  t.Field("fadeSeconds", &TouchControls::fadeSeconds);
  t.Method("Reveal", &TouchControls::Reveal).Method("Shown", &TouchControls::Shown);
}

void TouchControls::OnStart() {
  if (!group) group = Owner().Get<eng::ui::CanvasGroup>();
  // The stored steering from the start, so the controls shown under the dialog are the ones the
  // player drives with, even when the dialog is closed without confirming it.
  VehicleSettings& settings = VehicleSettings::Instance();
  settings.SetControlType(ToggleControls::StoredControlType(World().Single<eng::Input>().HasAccelerometer()));
  Apply(rule_.Shown(), 0);
  if (eng::ui::CanvasGroup* g = group.get()) g->alpha = rule_.Shown() ? 1.0f : 0.0f;
}

void TouchControls::OnFrame() {
  const eng::Input& in = World().Single<eng::Input>();
  const eng::Controls& controls = World().Single<eng::Controls>();
  TouchControlsRule::Frame f;
  f.phone = in.TouchScreenSeen() || in.HasAccelerometer();
  for (const eng::Touch& t : in.Touches()) {
    f.touchBegan = f.touchBegan || t.phase == eng::TouchPhase::Began;
    f.touchHeld = f.touchHeld || t.phase == eng::TouchPhase::Moved || t.phase == eng::TouchPhase::Stationary;
  }
  const eng::DeviceMask keysAndPad = eng::DeviceBit(eng::Device::Keyboard) | eng::DeviceBit(eng::Device::Gamepad);
  for (eng::Action a : {eng::Action::Steer, eng::Action::Throttle, eng::Action::Brake})
    f.keyDriving = f.keyDriving || std::fabs(controls.Value(in, a, keysAndPad)) > 0.05f;
  // The count is of game time, so walking the pause menu with the arrow keys drives nothing; the
  // fade runs in real seconds, so it finishes under the pause too.
  const eng::FrameTime& time = World().Time();
  Apply(rule_.Update(f, time.deltaTime), time.unscaledDeltaTime);
}

void TouchControls::Apply(bool shown, float dt) {
  VehicleSettings& settings = VehicleSettings::Instance();
  if (!shown && !settings.screenControlsHidden) {
    // Nothing can be held on controls that are going away; let go of what the buttons hold.
    VehicleSettings::ScreenInput& s = settings.screenInput;
    s.gas = s.brake = s.left = s.right = s.handbrake = false;
  }
  settings.screenControlsHidden = !shown;
  if (eng::ui::CanvasGroup* g = group.get()) {
    const float step = fadeSeconds > 0 ? dt / fadeSeconds : 1.0f;
    g->alpha = std::clamp(g->alpha + (shown ? step : -step), 0.0f, 1.0f);
    g->interactable = shown;
    g->blocksRaycasts = shown;
  }
  const bool useWheel = settings.useWheelSteering, useArrows = !settings.useTiltSteering && !settings.useWheelSteering;
  if (eng::SceneObject* w = wheel.get()) w->SetActive(useWheel);
  if (eng::SceneObject* l = steerLeft.get()) l->SetActive(useArrows);
  if (eng::SceneObject* r = steerRight.get()) r->SetActive(useArrows);
}

void TouchControls::OnDisable() {
  // The next scene's car must not go deaf to its own screen controls.
  VehicleSettings::Instance().screenControlsHidden = false;
}
