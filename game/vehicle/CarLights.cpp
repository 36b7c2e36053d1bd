// The car light rig, the blinkers, the flickering lamp, the turn-signal zones and the spot picker.
#include "vehicle/CarLights.h"

#include <string>

#include "core/Utilities.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "vehicle/CarController.h"

// ---- CarLights ------------------------------------------------------------------------------------

void CarLights::SetLamp(const eng::Ref<eng::SceneObject>& lamp, const eng::Ref<eng::Material>& material) const {
  // An object without a MeshRenderer of its own is left as it is; its children are not searched.
  if (!lamp) return;
  if (auto* renderer = lamp->Get<eng::MeshRenderer>()) renderer->SetSharedMaterial(material.get());
}

void CarLights::SetShown(const eng::Ref<eng::SceneObject>& object, bool on) {
  eng::SceneObject* o = object.get();
  // The raw pointer is taken once and tested, so empty glow slots and empty list entries can be
  // passed in freely by the callers below.
  if (!o) return;
  // A lamp that carries a light stays shown and has its light switched (lights are named by
  // type so the game does not depend on the render library).
  bool hasLight = false;
  // The loop goes on after the first match, so an object with several lights has them all
  // switched. Its active state is not touched in that case.
  for (const auto& c : o->Components())
    if (c->Type().IsA("Light")) {
      c->SetEnabled(on);
      hasLight = true;
    }
  // Only an object without any light is switched as a whole.
  if (!hasLight) o->SetActive(on);
}

void CarLights::OffLook(const eng::Ref<eng::ui::Image>& button) const {
  if (!button) return;
  // Starting from white drops the tint OnLook gave the image, so an unlit button shows its plain
  // picture at the off opacity.
  eng::Color c = eng::Color::White();
  c.a = alphaBtnOff;
  button->color = c;
}

void CarLights::OnLook(const eng::Ref<eng::ui::Image>& button, eng::Color color) const {
  if (!button) return;
  // The colour is passed by value, so the authored field keeps its own alpha; the opacity on
  // screen comes from alphaBtnOn alone.
  color.a = alphaBtnOn;
  button->color = color;
}

// Draws one side in one state: both lamps, both glows and the button. It neither reads nor changes
// the on flags, so the caller decides whether the side should be blinking at all.
void CarLights::ShowSide(bool left, bool lit) {
  const eng::Ref<eng::Material>& material = lit ? lightOnMaterialPovorot : lightOffMaterial;
  SetLamp(left ? backLeftLight : backRightLight, material);
  SetLamp(left ? frontLeftLight : frontRightLight, material);
  SetShown(left ? backLeftLightSprite : backRightLightSprite, lit);
  SetShown(left ? frontLeftLightSprite : frontRightLightSprite, lit);
  const eng::Ref<eng::ui::Image>& button = left ? btnLeftLight : btnRightLight;
  if (lit) OnLook(button, left ? leftLightColor : rightLightColor);
  else OffLook(button);
}

// car_ stays empty when the object has no CarController; OnFrame then skips FollowCar and only the
// public operations work the rig.
void CarLights::OnStart() {
  car_ = Owner().Get<CarController>();
  blink.keepBeat = true;  // indicators blink at their period whatever the frame rate
  // Added while the object is active: with no clip yet it cannot play on its own. A rig without a
  // horn sound (a car whose horn is its own part) gets no source.
  if (!horn.empty()) {
    eng::AudioSource& source = Owner().Add<eng::AudioSource>();
    source.playOnAwake = false;
    source.clip = horn;
  }
  // Only the buttons get a starting look here. On a car the lamps follow in the first OnFrame,
  // when FollowCar finds that nothing has been shown yet.
  OffLook(btnLeftLight);
  OffLook(btnRightLight);
  OffLook(btnEmergencyLight);
  OffLook(btnFrontLight);
}

// FollowCar goes first, so a changed mode has set its flags and restarted the blink before either
// side is drawn in this frame.
void CarLights::OnFrame() {
  if (const CarController* car = car_.get()) FollowCar(*car);
  // One blink serves both sides so the hazard lights blink in step.
  blink.Tick(World().Time().deltaTime, delay * 0.5f);
  // A side is drawn on each frame while its flag is set, and not at all once it is cleared.
  // Whoever clears a flag must therefore darken that side too, or it stays as the last blink left
  // it.
  if (leftLightOn) ShowSide(true, blink.lit);
  if (rightLightOn) ShowSide(false, blink.lit);
}

// Compares each part of the car's state with what was last shown and acts on changes only. A HUD
// button's choice therefore stands until the car's own state next changes.
void CarLights::FollowCar(const CarController& car) {
  using Mode = CarController::IndicatorMode;
  const Mode mode = car.GetIndicatorMode();
  if (static_cast<int>(mode) != shown_.indicators) {
    shown_.indicators = static_cast<int>(mode);
    // Both sides go dark before the flags are replaced. Going from Left to Right during a lit half
    // would otherwise leave the left lamps burning, as OnFrame no longer draws that side.
    OffLeftRightLight();
    leftLightOn = mode == Mode::Left || mode == Mode::All;
    rightLightOn = mode == Mode::Right || mode == Mode::All;
    emergencyLightOn = mode == Mode::All;
    if (emergencyLightOn) OnLook(btnEmergencyLight, emergencyLightColor);
    else OffLook(btnEmergencyLight);
    blink.Restart(delay * 0.5f, true);  // a new mode lights at once
  }
  const int high = car.HighBeam() ? 1 : 0;
  if (high != shown_.highBeam) {
    shown_.highBeam = high;
    // FrontLight toggles, so the flag is first set to the opposite of what is wanted. With the
    // high beam on it becomes false and FrontLight turns it to true; whatever the HUD button did
    // before does not matter.
    frontLightOn = !high;
    FrontLight();
  }
  // The foot brake counts at any time, the handbrake only while the car can be controlled, so a
  // car parked without control on its handbrake shows no brake light. An input of exactly 0.05 is
  // still off.
  const int brake = car.brakeInput > 0.05f || (car.canControl && car.handbrakeInput > 0.05f) ? 1 : 0;
  if (brake != shown_.brake) {
    shown_.brake = brake;
    StopMove(brake != 0);
  }
  // Any negative gear is reverse.
  const int reverse = car.CurrentGear() < 0 ? 1 : 0;
  if (reverse != shown_.reverse) {
    shown_.reverse = reverse;
    RearMove(reverse != 0);
  }
}

void CarLights::OffLeftRightLight() {
  ShowSide(true, false);
  ShowSide(false, false);
}

// The order matters: both sides are darkened first, then the hazard lights are cancelled, then the
// flag is toggled. The car's indicator mode is not written back.
void CarLights::OnLeftLight() {
  OffLeftRightLight();
  if (emergencyLightOn) {
    emergencyLightOn = false;
    // Hazard lights have this flag set, so it is cleared before the toggle below. Pressing left
    // during hazards goes true, false, true and leaves the left side blinking; without this line
    // the press would switch everything off.
    leftLightOn = false;
    OffLook(btnEmergencyLight);
  }
  rightLightOn = false;
  leftLightOn = !leftLightOn;
  // The cycle starts with its dark half, matching the lamps just darkened. With a delay of 1 s the
  // first flash comes half a second after the press.
  blink.Restart(delay * 0.5f, false);
}

void CarLights::OnRightLight() {
  OffLeftRightLight();
  if (emergencyLightOn) {
    emergencyLightOn = false;
    // Cleared for the toggle below, so that a press during hazards ends with the right side on.
    rightLightOn = false;
    OffLook(btnEmergencyLight);
  }
  leftLightOn = false;
  rightLightOn = !rightLightOn;
  blink.Restart(delay * 0.5f, false);
}

void CarLights::EmergencyLight() {
  emergencyLightOn = !emergencyLightOn;
  OffLeftRightLight();
  blink.Restart(delay * 0.5f, false);
  // Both sides take the hazard state, so an indicator that was blinking before is not resumed when
  // the hazards go off.
  leftLightOn = rightLightOn = emergencyLightOn;
  if (emergencyLightOn) OnLook(btnEmergencyLight, emergencyLightColor);
  else OffLook(btnEmergencyLight);
}

// FollowCar calls this as well as the HUD button, so it has to stay a plain toggle of
// frontLightOn: the caller there sets the flag up for exactly one flip.
void CarLights::FrontLight() {
  frontLightOn = !frontLightOn;
  SetLamp(frontLight, frontLightOn ? lightOnMaterial : lightOffMaterial);
  SetShown(spotlight1, frontLightOn);
  SetShown(spotlight2, frontLightOn);
  if (frontLightOn) OnLook(btnFrontLight, frontLightColor);
  else OffLook(btnFrontLight);
}

// Takes the state to show and keeps none; FollowCar remembers what was shown last.
void CarLights::RearMove(bool on) {
  SetLamp(rearLight, on ? lightOnMaterial : lightOffMaterial);
  for (const auto& glow : rearLightSprite) SetShown(glow, on);
}

void CarLights::StopMove(bool on) {
  SetLamp(stopLight, on ? lightStopMaterial : lightOffMaterial);
  for (const auto& glow : stopLightSprite) SetShown(glow, on);
}

// Without a sound source on the object the press does nothing.
void CarLights::Horn() {
  if (auto* source = Owner().Get<eng::AudioSource>()) source->Play();
}

// The on flags and the blink are left out, being run-time state. The names are plain strings, so
// renaming a member does not rename its entry here.
void CarLights::Describe(eng::TypeBuilder<CarLights>& t) {
  t.Field("delay", &CarLights::delay);
  t.Field("lightOnMaterial", &CarLights::lightOnMaterial)
      .Field("lightOnMaterialPovorot", &CarLights::lightOnMaterialPovorot)
      .Field("lightStopMaterial", &CarLights::lightStopMaterial)
      .Field("lightOffMaterial", &CarLights::lightOffMaterial);
  t.Field("backLeftLight", &CarLights::backLeftLight).Field("backRightLight", &CarLights::backRightLight);
  t.Field("frontLeftLight", &CarLights::frontLeftLight).Field("frontRightLight", &CarLights::frontRightLight);
  t.Field("rearLight", &CarLights::rearLight).Field("stopLight", &CarLights::stopLight);
  t.Field("frontLight", &CarLights::frontLight);
  t.Field("backLeftLightSprite", &CarLights::backLeftLightSprite)
      .Field("backRightLightSprite", &CarLights::backRightLightSprite)
      .Field("frontLeftLightSprite", &CarLights::frontLeftLightSprite)
      .Field("frontRightLightSprite", &CarLights::frontRightLightSprite);
  t.Field("stopLightSprite", &CarLights::stopLightSprite).Field("rearLightSprite", &CarLights::rearLightSprite);
  t.Field("spotlight1", &CarLights::spotlight1).Field("spotlight2", &CarLights::spotlight2);
  t.Field("horn", &CarLights::horn);
  t.Field("btnLeftLight", &CarLights::btnLeftLight).Field("btnRightLight", &CarLights::btnRightLight);
  t.Field("btnEmergencyLight", &CarLights::btnEmergencyLight).Field("btnFrontLight", &CarLights::btnFrontLight);
  t.Field("leftLightColor", &CarLights::leftLightColor).Field("rightLightColor", &CarLights::rightLightColor);
  t.Field("emergencyLightColor", &CarLights::emergencyLightColor)
      .Field("frontLightColor", &CarLights::frontLightColor);
  t.Field("alphaBtnOff", &CarLights::alphaBtnOff).Field("alphaBtnOn", &CarLights::alphaBtnOn);
  t.Method("OnLeftLight", &CarLights::OnLeftLight).Method("OnRightLight", &CarLights::OnRightLight);
  t.Method("EmergencyLight", &CarLights::EmergencyLight).Method("OffLeftRightLight", &CarLights::OffLeftRightLight);
  t.Method("FrontLight", &CarLights::FrontLight).Method("RearMove", &CarLights::RearMove);
  t.Method("StopMove", &CarLights::StopMove).Method("Horn", &CarLights::Horn);
}

// ---- Povorot --------------------------------------------------------------------------------------

bool Povorot::isLightsEnabled() const { return target && target->ActiveSelf(); }

// The target is switched on here because OnFrame touches it only when the timer reports a change;
// without this the first lit phase would not show.
void Povorot::OnEnable() {
  timer.Restart(speed, true);
  if (target) target->SetActive(true);
}

void Povorot::OnDisable() {
  if (target) target->SetActive(false);
}

// Without a target the timer stands still as well.
void Povorot::OnFrame() {
  if (!target) return;
  if (timer.Tick(World().Time().deltaTime, speed)) target->SetActive(timer.lit);
}

void Povorot::Describe(eng::TypeBuilder<Povorot>& t) {
  t.Field("speed", &Povorot::speed).Field("target", &Povorot::target);
  t.Method("isLightsEnabled", &Povorot::isLightsEnabled);
}

// ---- LightBlinker ---------------------------------------------------------------------------------

void LightBlinker::OnSetUp() { target = Owner().Get<eng::Light>(); }

// The light is put out to match the timer's dark start, since OnFrame sets it only when Tick
// returns true. Taking the current time here also leaves out the time spent disabled.
void LightBlinker::OnEnable() {
  timer_.Restart(duration, false);
  counted_ = World().Time().time;
  if (target) target->SetEnabled(false);
}

void LightBlinker::OnDisable() {
  if (target) target->SetEnabled(false);
}

void LightBlinker::OnFrame() {
  // Game time since it was last counted: enabled during a frame, that frame's time is not its own.
  const double now = World().Time().time;
  // Enabled at 10.00 s and run in that same frame, this gives 0; a next frame at 10.02 s gives
  // 0.02. The subtraction is done in double so that small steps survive a large game time.
  const float dt = static_cast<float>(now - counted_);
  // Moved on even without a target, so that time does not pile up.
  counted_ = now;
  if (target && timer_.Tick(dt, duration)) target->SetEnabled(timer_.lit);
}

void LightBlinker::Describe(eng::TypeBuilder<LightBlinker>& t) { t.Field("duration", &LightBlinker::duration); }

// ---- BrokenLamp -----------------------------------------------------------------------------------

void BrokenLamp::OnStart() { StartRoutine(Flicker()); }

// Works on the direct children only and leaves the owner's own active state alone.
void BrokenLamp::SetChildren(bool on) {
  for (const auto& child : Owner().Children()) child->SetActive(on);
}

// Each call advances random_, so a given seed yields the same series of waits.
float BrokenLamp::Between(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random_); }

// One round is off, on, off, each for up to 0.2 s, then on for 1 to 5 s. The loop has no end of
// its own; the waits are what hand control back between the steps.
eng::Routine BrokenLamp::Flicker() {
  while (true) {
    SetChildren(false);
    co_await eng::Wait::Seconds(Between(0, 0.2f));
    SetChildren(true);
    co_await eng::Wait::Seconds(Between(0, 0.2f));
    SetChildren(false);
    co_await eng::Wait::Seconds(Between(0, 0.2f));
    SetChildren(true);
    co_await eng::Wait::Seconds(Between(1, 5));
  }
}

// ---- BlinkerEnabler -------------------------------------------------------------------------------

namespace {
/// The car a collider belongs to, if it is on a layer the mask takes.
CarController* CarInMask(const eng::Collider& collider, uint32_t mask) {
  // The layer tested is that of the collider's own object, not of the car above it, so a car can
  // be noticed through one chosen child collider.
  const eng::SceneObject& o = collider.Owner();
  // The cast only suits the helper's signed parameter; the bits stay the same, including bit 31.
  if (!Utilities::IsMaskContainsLayer(static_cast<int32_t>(mask), o.Layer())) return nullptr;
  return o.FindInParents<CarController>();
}
}  // namespace

// Anything other than LEFT counts as right. The car's CarLights, if it has one, picks the new mode
// up in FollowCar.
void BlinkerEnabler::OnTriggerEnter(eng::Collider& other) {
  if (CarController* car = CarInMask(other, collisionMask))
    car->SetIndicatorMode(direction == BlinkerDirection::LEFT ? CarController::IndicatorMode::Left
                                                              : CarController::IndicatorMode::Right);
}

void BlinkerEnabler::OnTriggerExit(eng::Collider& other) {
  // Sets Off whatever the mode is by now, even one chosen inside the zone.
  if (CarController* car = CarInMask(other, collisionMask)) car->SetIndicatorMode(CarController::IndicatorMode::Off);
}

void BlinkerEnabler::Describe(eng::TypeBuilder<BlinkerEnabler>& t) {
  t.Field("collisionMask", &BlinkerEnabler::collisionMask).Field("direction", &BlinkerEnabler::direction);
}

// ---- BlinkerSpawner -------------------------------------------------------------------------------

void BlinkerSpawner::OnEnable() {
  // Must come before the pick: the size is unsigned, so 0 - 1 would wrap to a huge upper bound.
  if (positions.empty()) {
    eng::log::Warning("BlinkerSpawner on " + Owner().Path() + ": no positions; it stays where it is");
    return;
  }
  // Both bounds are included: four positions give an index from 0 to 3. Successive picks may
  // repeat.
  const size_t index = std::uniform_int_distribution<size_t>(0, positions.size() - 1)(random_);
  const eng::SceneObject* spot = positions[index].get();
  // A missing entry is reported and not drawn again, so the object keeps its place until it is
  // next enabled.
  if (!spot) {
    eng::log::Warning("BlinkerSpawner on " + Owner().Path() + ": position " + std::to_string(index) +
                      " is missing; it stays where it is");
    return;
  }
  Owner().SetPosition(spot->Position());
  Owner().SetRotation(spot->Rotation());
}

void BlinkerSpawner::Describe(eng::TypeBuilder<BlinkerSpawner>& t) { t.Field("positions", &BlinkerSpawner::positions); }
