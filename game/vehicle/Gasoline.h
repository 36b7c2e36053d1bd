// The player's fuel tank, its HUD bar, and the gas stations that fill it.
#pragma once

#include "engine/math.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "engine/ui.h"

class GasStationPlace;

/// Sits on the car's root object beside its CarController. The level (0 empty .. 100 full) is shared
/// by every car through the settings store ("gasoline", a 32-bit float); the scene's value is only
/// the fallback for a fresh install. The session enables the component only in levels where fuel
/// counts; a disabled tank uses nothing and leaves its bar alone. Times in seconds.
class Gasoline : public eng::Component {
  ENG_TYPE(Gasoline, eng::Component)
public:
  static constexpr const char* GASOLINE_PREF = "gasoline";
  static constexpr float kFull = 100;
  /// Level units a pump adds per second.
  static constexpr float kPumpRate = 5;
  /// How long a pump place stays closed after filling the tank up.
  static constexpr float kPlaceClosedSeconds = 30;
  /// What a watched advert adds.
  static constexpr float kRewardAmount = 20;

  float gasoline = kFull;
  float threshold = 20;  // below this level the tank counts as low
  eng::Color normalLevelColor{0.35f, 0.85f, 0.3f, 1}, lowLevelColor{0.95f, 0.2f, 0.15f, 1};
  float speedOfUse = 0.05f;  // level units per second of game time, whatever the car does
  bool spend = true;         // false while the tank is dry
  bool lowerThanThreshold = false;
  bool refueling = false;    // the car stands at a pump
  float timeToEnableGasStationPlace = 0;
  eng::Ref<eng::SceneObject> gasStationPlace;  // the pump place closed after the last full fill

  // Handed over by the HUD when the session gives it the car (SetGauge).
  eng::Ref<eng::SceneObject> indicator;  // the bar: its x scale is level / 100
  eng::Ref<eng::ui::Image> level;        // tinted by the low flag; pulses while low
  eng::Ref<eng::SceneObject> helpWhenFuelEnded;

  /// A full tank, then Refuel.
  void BuyGasoline();
  /// Adds 20 (never beyond 100), then Refuel.
  void FuelReward();
  void SpendGasoline(bool value) { spend = value; }
  /// Whether the car stands at a pump; leaving (false) also runs Refuel, so use and the engine
  /// resume after a partial fill too.
  void Refueling(bool value);
  /// The step after every fill: use resumes, the level is stored, the engine starts, the
  /// empty-tank help goes away.
  void Refuel();

  /// Shows the level on the HUD's bar and level image and the empty-tank help there (any may be
  /// null). The HUD calls it when the session gives it the car; the pulse is made once.
  void SetGauge(eng::SceneObject* bar, eng::ui::Image* levelImage, eng::SceneObject* help);

  /// The level-image pulse (alive only when there is an image apart from the bar).
  eng::tween::TweenHandle Pulse() const { return pulse_; }

  void OnSetUp() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnStart() override;
  void OnFrame() override;
  void OnGuiPass() override;
  void OnDestroyed() override;
  static void Describe(eng::TypeBuilder<Gasoline>& t);

private:
  friend class GasStationPlace;
  void RunDry();
  void CloseUsedPlace();
  eng::Routine CheckLevelAtStart();

  eng::tween::TweenHandle pulse_;
  eng::Vec3 pulseBaseScale_ = eng::Vec3::One();
  eng::Ref<GasStationPlace> usedPlace_;  // the pump place the car last drove into
};

/// The approach zone of a station (a trigger volume): the player's car entering shows `place`,
/// leaving hides it.
class GasStationTrigger : public eng::Component {
  ENG_TYPE(GasStationTrigger, eng::Component)
public:
  eng::Ref<eng::SceneObject> place;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;
  static void Describe(eng::TypeBuilder<GasStationTrigger>& t);
};

/// The pump area's trigger volume, a child of the object that closes after a full fill. The
/// player's car standing in it fills its tank.
class GasStationPlace : public eng::Component {
  ENG_TYPE(GasStationPlace, eng::Component)
public:
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;
  /// A place switched off under a car (its station's zone left in the same step, a reset) hears
  /// no leaving: the fill ends here instead, or the tank would go on filling far from the pump.
  void OnDisable() override;
  static void Describe(eng::TypeBuilder<GasStationPlace>&) {}

private:
  eng::Ref<Gasoline> filling_;  // the tank standing in this place
};
