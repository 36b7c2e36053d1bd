// Loads, stores and hands over the player's control, gearbox and damage choices.
#include "vehicle/ControlSettings.h"

#include <algorithm>

#include "core/EConstants.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "vehicle/CarController.h"
#include "vehicle/VehicleSettings.h"

namespace {
// An unassigned holder, or one without a Toggle, is skipped, so a menu may leave toggles out.
void SetToggle(const eng::Ref<eng::SceneObject>& holder, bool on) {
  if (!holder) return;
  if (eng::ui::Toggle* t = holder->Get<eng::ui::Toggle>()) t->SetIsOn(on);
}
// May return null, which callers must test. They store the choice before asking, so it is kept for
// later even when there is nobody to apply it now.
SessionSettingsSink* SinkFor(eng::Component& c) {
  SessionSettingsSink* sink = SessionSettingsSink::Find(c.World());
  if (!sink) eng::log::Warning("no session controller in the scene: the choice is stored only");
  return sink;
}
}  // namespace

void SessionSettingsSink::SetControlType(int32_t controlType) { VehicleSettings::Instance().SetControlType(controlType); }

// The shared setting has the opposite sense: manual true turns auto reverse off.
void SessionSettingsSink::SetManualTransmission(bool manual) { VehicleSettings::Instance().autoReverse = !manual; }

// Only switching damage off acts on the player's car at once; switching it on is just recorded in
// carDamage.
void SessionSettingsSink::SetCarDamage(bool damage) {
  carDamage = damage;
  if (damage) return;
  if (eng::SceneObject* player = World().FindWithTag("Player"))
    if (CarController* car = player->Get<CarController>()) car->SetDamageEnabled(false);
}

// Does nothing unless the scene asks for it, and passes quietly over a missing player or one
// without a CarController.
void SessionSettingsSink::OnStart() {
  if (!startPlayerEngine) return;
  if (eng::SceneObject* player = World().FindWithTag("Player"))
    if (CarController* car = player->Get<CarController>()) car->StartEngine();
}

// Null when the scene has none; with several, the one found first is used.
SessionSettingsSink* SessionSettingsSink::Find(eng::Runtime& runtime) { return runtime.FindFirst<SessionSettingsSink>(); }

void SessionSettingsSink::Describe(eng::TypeBuilder<SessionSettingsSink>& t) {
  t.Field("startPlayerEngine", &SessionSettingsSink::startPlayerEngine);
  t.Method("SetControlType", &SessionSettingsSink::SetControlType);
  t.Method("SetManualTransmission", &SessionSettingsSink::SetManualTransmission);
  t.Method("SetCarDamage", &SessionSettingsSink::SetCarDamage);
}

// Tilt steering is the default only where the device can measure tilt; otherwise it is the arrows.
int32_t ToggleControls::DefaultControlType(bool hasAccelerometer) {
  return static_cast<int32_t>(hasAccelerometer ? ControlTypeEnum::Accelerometr : ControlTypeEnum::Arrows);
}

int32_t ToggleControls::StoredControlType(bool hasAccelerometer) {
  const int32_t stored = eng::services::Store().GetInt(EConstants::CONTROL_TYPE_PREF, DefaultControlType(hasAccelerometer));
  // Keeps a stray stored number within the three known types: 7 becomes 2 and -1 becomes 0.
  return std::clamp(stored, 0, 2);
}

void ToggleControls::OnSetUp() {
  ControlType = StoredControlType(World().Single<eng::Input>().HasAccelerometer());
  // 0 picks tilt, 1 the arrows and 2 the wheel. Only the chosen toggle is switched on; the other
  // two are not touched here.
  SetToggle(ControlType == 0 ? toggleGSensor : ControlType == 1 ? toggleArrows : toggleWheel, true);
}

void ToggleControls::OnBtnOkSelectedControls() {
  // ControlType is an open field that may have been set from elsewhere, so it is clamped again
  // before use; the stored and the applied value are then the same.
  ControlType = std::clamp(ControlType, 0, 2);
  eng::services::Store().SetInt(EConstants::CONTROL_TYPE_PREF, ControlType);
  if (SessionSettingsSink* sink = SinkFor(*this)) sink->SetControlType(ControlType);
}

void ToggleControls::Describe(eng::TypeBuilder<ToggleControls>& t) {
  t.Field("toggleGSensor", &ToggleControls::toggleGSensor).Field("toggleArrows", &ToggleControls::toggleArrows);
  t.Field("toggleWheel", &ToggleControls::toggleWheel).Field("ControlType", &ToggleControls::ControlType);
  t.Method("OnBtnOkSelectedControls", &ToggleControls::OnBtnOkSelectedControls);
  t.Method("SelectTilt", &ToggleControls::SelectTilt).Method("SelectArrows", &ToggleControls::SelectArrows);
  t.Method("SelectWheel", &ToggleControls::SelectWheel);
}

void ToggleTransmission::OnSetUp() {
  // Only a stored 1 means manual; nothing stored, or any other number, means automatic.
  Transmission = eng::services::Store().GetInt(EConstants::TRANSMISSION_PREF, 0) == 1;
  SetToggle(toggleTransmission, Transmission);
}

void ToggleTransmission::OnBtnOk() {
  // Written as 1 or 0, the form OnSetUp reads back. Storing comes before the lookup of the sink,
  // so it does not depend on one being there.
  eng::services::Store().SetInt(EConstants::TRANSMISSION_PREF, Transmission ? 1 : 0);
  if (SessionSettingsSink* sink = SinkFor(*this)) sink->SetManualTransmission(Transmission);
}

void ToggleTransmission::Describe(eng::TypeBuilder<ToggleTransmission>& t) {
  t.Field("toggleTransmission", &ToggleTransmission::toggleTransmission)
      .Field("Transmission", &ToggleTransmission::Transmission);
  t.Method("OnBtnOk", &ToggleTransmission::OnBtnOk).Method("SetTransmission", &ToggleTransmission::SetTransmission);
}

void ToggleCarDamage::OnSetUp() {
  // Damage is off until the player has chosen it, as the default of 0 does not equal 1.
  CarDamage = eng::services::Store().GetInt(EConstants::CAR_DAMAGE_PREF, 0) == 1;
  SetToggle(toggleCarDamage, CarDamage);
}

// Until this is called, a changed CarDamage lives in this component only: neither the store nor
// the session has it.
void ToggleCarDamage::OnBtnOk() {
  eng::services::Store().SetInt(EConstants::CAR_DAMAGE_PREF, CarDamage ? 1 : 0);
  if (SessionSettingsSink* sink = SinkFor(*this)) sink->SetCarDamage(CarDamage);
}

void ToggleCarDamage::Describe(eng::TypeBuilder<ToggleCarDamage>& t) {
  t.Field("toggleCarDamage", &ToggleCarDamage::toggleCarDamage).Field("CarDamage", &ToggleCarDamage::CarDamage);
  t.Method("OnBtnOk", &ToggleCarDamage::OnBtnOk).Method("SetCarDamage", &ToggleCarDamage::SetCarDamage);
}
