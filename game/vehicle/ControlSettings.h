// The settings dialog's control, gearbox and damage toggles, and the session sink they report to.
#pragma once

#include <cstdint>

#include "engine/scene_object.h"
#include "engine/ui.h"

enum class ControlTypeEnum : int32_t { Accelerometr = 0, Arrows = 1, SteeringWheel = 2 };

/// Where the confirmed choices go: the driving session controller found in the scene. This plain
/// component applies them to VehicleSettings itself; the full session controller derives from it
/// and overrides the three operations. The toggles take the first enabled one in the scene; with
/// none they store the choice and log a warning.
class SessionSettingsSink : public eng::Component {
  ENG_TYPE(SessionSettingsSink, eng::Component)
public:
  /// 0 tilt steering, 1 on-screen buttons, 2 on-screen wheel.
  virtual void SetControlType(int32_t controlType);
  virtual void SetManualTransmission(bool manual);
  /// Damage off turns the current car's damage off; on is kept for the next car.
  virtual void SetCarDamage(bool damage);
  bool carDamage = false;  // the last damage choice handed over
  /// Starts the engine of the car tagged "Player" at start, as the session controller does at spawn.
  bool startPlayerEngine = false;
  void OnStart() override;
  static void Describe(eng::TypeBuilder<SessionSettingsSink>& t);

  /// The scene's sink, or null.
  static SessionSettingsSink* Find(eng::Runtime& runtime);
};

/// Shows the stored "ControlType" on three toggles at set-up; OnBtnOkSelectedControls stores and
/// hands over the choice. With nothing stored, a device with an accelerometer starts on tilt and
/// one without (a desktop) on the arrow buttons, which a mouse can press.
class ToggleControls : public eng::Component {
  ENG_TYPE(ToggleControls, eng::Component)
public:
  eng::Ref<eng::SceneObject> toggleGSensor, toggleArrows, toggleWheel;
  int32_t ControlType = 0;
  /// The dialog's toggles call these with their new state: switched on, they choose their type.
  void SelectTilt(bool on) { if (on) ControlType = 0; }
  void SelectArrows(bool on) { if (on) ControlType = 1; }
  void SelectWheel(bool on) { if (on) ControlType = 2; }
  /// The choice a player who never picked one starts with: 0 (tilt) with an accelerometer, else 1.
  static int32_t DefaultControlType(bool hasAccelerometer);
  /// The stored choice clamped to 0..2, or the default above when none is stored.
  static int32_t StoredControlType(bool hasAccelerometer);
  void OnSetUp() override;
  /// Clamps ControlType to 0..2, stores it and calls the sink's SetControlType.
  void OnBtnOkSelectedControls();
  static void Describe(eng::TypeBuilder<ToggleControls>& t);
};

/// "Transmission": 1 manual, anything else automatic.
class ToggleTransmission : public eng::Component {
  ENG_TYPE(ToggleTransmission, eng::Component)
public:
  eng::Ref<eng::SceneObject> toggleTransmission;
  bool Transmission = false;  // true = manual
  void SetTransmission(bool manual) { Transmission = manual; }  // the dialog's toggle calls it
  void OnSetUp() override;
  void OnBtnOk();
  static void Describe(eng::TypeBuilder<ToggleTransmission>& t);
};

/// "CarDamage": 1 on, anything else off.
class ToggleCarDamage : public eng::Component {
  ENG_TYPE(ToggleCarDamage, eng::Component)
public:
  eng::Ref<eng::SceneObject> toggleCarDamage;
  bool CarDamage = false;
  void SetCarDamage(bool on) { CarDamage = on; }  // the dialog's toggle calls it
  void OnSetUp() override;
  void OnBtnOk();
  static void Describe(eng::TypeBuilder<ToggleCarDamage>& t);
};
