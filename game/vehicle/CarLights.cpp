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
  if (!lamp) return;
  if (auto* renderer = lamp->Get<eng::MeshRenderer>()) renderer->SetSharedMaterial(material.get());
}

void CarLights::SetShown(const eng::Ref<eng::SceneObject>& object, bool on) {
  if (object) object->SetActive(on);
}

void CarLights::OffLook(const eng::Ref<eng::ui::Image>& button) const {
  if (!button) return;
  eng::Color c = eng::Color::White();
  c.a = alphaBtnOff;
  button->color = c;
}

void CarLights::OnLook(const eng::Ref<eng::ui::Image>& button, eng::Color color) const {
  if (!button) return;
  color.a = alphaBtnOn;
  button->color = color;
}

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

void CarLights::OnStart() {
  // Added while the object is active: with no clip yet it cannot play on its own.
  eng::AudioSource& source = Owner().Add<eng::AudioSource>();
  source.playOnAwake = false;
  source.clip = horn;
  OffLook(btnLeftLight);
  OffLook(btnRightLight);
  OffLook(btnEmergencyLight);
  OffLook(btnFrontLight);
}

void CarLights::OnFrame() {
  // One countdown serves both sides so the hazard lights blink in step.
  time -= World().Time().deltaTime;
  if (leftLightOn) {
    if (time < 0) time = delay;
    else ShowSide(true, time < delay * 0.5f);
  }
  if (rightLightOn) {
    if (time < 0) time = delay;
    else ShowSide(false, time < delay * 0.5f);
  }
}

void CarLights::OffLeftRightLight() {
  ShowSide(true, false);
  ShowSide(false, false);
}

void CarLights::OnLeftLight() {
  OffLeftRightLight();
  if (emergencyLightOn) {
    emergencyLightOn = false;
    leftLightOn = false;
    OffLook(btnEmergencyLight);
  }
  rightLightOn = false;
  leftLightOn = !leftLightOn;
  time = delay;
}

void CarLights::OnRightLight() {
  OffLeftRightLight();
  if (emergencyLightOn) {
    emergencyLightOn = false;
    rightLightOn = false;
    OffLook(btnEmergencyLight);
  }
  leftLightOn = false;
  rightLightOn = !rightLightOn;
  time = delay;
}

void CarLights::EmergencyLight() {
  emergencyLightOn = !emergencyLightOn;
  OffLeftRightLight();
  time = delay;
  leftLightOn = rightLightOn = emergencyLightOn;
  if (emergencyLightOn) OnLook(btnEmergencyLight, emergencyLightColor);
  else OffLook(btnEmergencyLight);
}

void CarLights::FrontLight() {
  frontLightOn = !frontLightOn;
  SetLamp(frontLight, frontLightOn ? lightOnMaterial : lightOffMaterial);
  SetShown(spotlight1, frontLightOn);
  SetShown(spotlight2, frontLightOn);
  if (frontLightOn) OnLook(btnFrontLight, frontLightColor);
  else OffLook(btnFrontLight);
}

void CarLights::RearMove(bool on) {
  SetLamp(rearLight, on ? lightOnMaterial : lightOffMaterial);
  for (const auto& glow : rearLightSprite) SetShown(glow, on);
}

void CarLights::StopMove(bool on) {
  SetLamp(stopLight, on ? lightStopMaterial : lightOffMaterial);
  for (const auto& glow : stopLightSprite) SetShown(glow, on);
}

void CarLights::Horn() {
  if (auto* source = Owner().Get<eng::AudioSource>()) source->Play();
}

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

void Povorot::OnEnable() {
  timer = speed;
  if (target) target->SetActive(true);
}

void Povorot::OnDisable() {
  if (target) target->SetActive(false);
}

void Povorot::OnFrame() {
  if (!target) return;
  timer -= World().Time().deltaTime;
  if (timer <= 0) {
    timer = speed;
    target->SetActive(!target->ActiveSelf());
  }
}

void Povorot::Describe(eng::TypeBuilder<Povorot>& t) {
  t.Field("speed", &Povorot::speed).Field("target", &Povorot::target);
  t.Method("isLightsEnabled", &Povorot::isLightsEnabled);
}

// ---- LightBlinker ---------------------------------------------------------------------------------

void LightBlinker::OnSetUp() { target = Owner().Get<eng::Light>(); }

void LightBlinker::OnEnable() {
  if (!target) return;
  target->SetEnabled(false);
  routine_ = StartRoutine(Blink());
}

void LightBlinker::OnDisable() {
  if (target) target->SetEnabled(false);
  StopRoutine(routine_);
  routine_ = 0;
}

eng::Routine LightBlinker::Blink() {
  while (true) {
    co_await eng::Wait::Seconds(duration);
    if (!target) co_return;  // the light went away
    target->SetEnabled(!target->Enabled());
  }
}

void LightBlinker::Describe(eng::TypeBuilder<LightBlinker>& t) { t.Field("duration", &LightBlinker::duration); }

// ---- BrokenLamp -----------------------------------------------------------------------------------

void BrokenLamp::OnStart() { StartRoutine(Flicker()); }

void BrokenLamp::SetChildren(bool on) {
  for (const auto& child : Owner().Children()) child->SetActive(on);
}

float BrokenLamp::Between(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random_); }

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
  const eng::SceneObject& o = collider.Owner();
  if (!Utilities::IsMaskContainsLayer(static_cast<int32_t>(mask), o.Layer())) return nullptr;
  return o.FindInParents<CarController>();
}
}  // namespace

void BlinkerEnabler::OnTriggerEnter(eng::Collider& other) {
  if (CarController* car = CarInMask(other, collisionMask))
    car->SetIndicatorMode(direction == BlinkerDirection::LEFT ? CarController::IndicatorMode::Left
                                                              : CarController::IndicatorMode::Right);
}

void BlinkerEnabler::OnTriggerExit(eng::Collider& other) {
  if (CarController* car = CarInMask(other, collisionMask)) car->SetIndicatorMode(CarController::IndicatorMode::Off);
}

void BlinkerEnabler::Describe(eng::TypeBuilder<BlinkerEnabler>& t) {
  t.Field("collisionMask", &BlinkerEnabler::collisionMask).Field("direction", &BlinkerEnabler::direction);
}

// ---- BlinkerSpawner -------------------------------------------------------------------------------

void BlinkerSpawner::OnEnable() {
  if (positions.empty()) {
    eng::log::Warning("BlinkerSpawner on " + Owner().Path() + ": no positions; it stays where it is");
    return;
  }
  const size_t index = std::uniform_int_distribution<size_t>(0, positions.size() - 1)(random_);
  const eng::SceneObject* spot = positions[index].get();
  if (!spot) {
    eng::log::Warning("BlinkerSpawner on " + Owner().Path() + ": position " + std::to_string(index) +
                      " is missing; it stays where it is");
    return;
  }
  Owner().SetPosition(spot->Position());
  Owner().SetRotation(spot->Rotation());
}

void BlinkerSpawner::Describe(eng::TypeBuilder<BlinkerSpawner>& t) { t.Field("positions", &BlinkerSpawner::positions); }
