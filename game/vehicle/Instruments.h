// Needle gauges for the player's car: the car's own dashboard and the stand-alone speed and rev needles.
#pragma once

#include <cstdint>
#include <string>

#include "engine/scene_object.h"
#include "engine/ui.h"

class CarController;

namespace gauge {

/// The needle angle in degrees for `value` on a scale whose full value is `fullScale`: the sign of
/// `value` is ignored and anything beyond full scale pins the needle at `maxAngle`. A zero full
/// scale reads as empty for a zero value and as full for any other.
float NeedleAngle(float value, float fullScale, float minAngle, float maxAngle);
/// Sets the needle's local rotation to −`angle` degrees about z (larger angles turn it clockwise
/// seen along +z), with no turn about x or y.
void TurnNeedle(eng::SceneObject& needle, float angle);
/// "<rpm> rpm", the rpm in the shortest text that reads back as the same 32-bit float.
std::string RpmText(float rpm);
/// The decimal text of |trunc(speed × multiplier)|: no sign, no fraction, never rounded up.
std::string SpeedText(float speed, float multiplier);
/// The digital speed read-out beside a needle, "87 km/h": the speed in km/h as SpeedText gives it.
std::string SpeedReadout(float kmh);

}  // namespace gauge

/// On the car's root object, beside its CarController: after each frame's updates turns the rev
/// and speed needles and writes their labels. Angles in degrees; speeds in km/h.
class Dashboard : public eng::Component {
  ENG_TYPE(Dashboard, eng::Component)
public:
  /// One gauge as set in the scene; without a needle object the gauge, label included, is idle.
  struct DeviceConfig {
    ENG_STRUCT_NAMED(DeviceConfig, "Dashboard.DeviceConfig")
    eng::Ref<eng::SceneObject> transform;        // the needle
    eng::Ref<eng::ui::Text> uiPresentation;      // its read-out, optional
    float minAngle = 0;                          // at zero
    float maxAngle = 180;                        // at full scale
    static void Describe(eng::TypeBuilder<DeviceConfig>& t);
  };

  DeviceConfig tahometer, speedometer;
  DeviceConfig barometer;  // authored like the others; nothing drives it
  float speedMultiplier = 1;  // factor for the speed read-out only (km/h → another unit)

  void OnStart() override;
  void OnAfterFrame() override;
  static void Describe(eng::TypeBuilder<Dashboard>& t);

private:
  eng::Ref<CarController> controller_;
};

/// A stand-alone speed needle (its own object is the needle): measures the player's car's ground
/// speed from its body's velocity every third frame and turns the needle every frame.
class Speedometr : public eng::Component {
  ENG_TYPE(Speedometr, eng::Component)
public:
  float currentSpeed = 0;  // km/h, the last measurement; the scene's value until the first one
  float topSpeed = 150;    // km/h at full scale
  int32_t minAnglePointer = -90;
  int32_t maxAnglePointer = 180;
  /// The needle; its own object unless the scene names another.
  eng::Ref<eng::SceneObject> image;
  /// A digital read-out of currentSpeed (SpeedReadout), written with the needle; optional.
  eng::Ref<eng::ui::Text> readout;
  int32_t frameCounter = 0;  // frames since the last measurement

  /// The car being measured; null until the session has one.
  eng::SceneObject* PlayerCar() const { return playerCar_.get(); }

  void OnStart() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<Speedometr>& t);

private:
  void Measure();

  eng::Ref<eng::Component> session_;  // the driving session (a PlayerSession)
  eng::Ref<eng::SceneObject> playerCar_;
};

/// A stand-alone rev needle (its own object is the needle) showing whatever is put into
/// CurrentRPM; nothing in the game feeds it by itself.
class Tachometr : public eng::Component {
  ENG_TYPE(Tachometr, eng::Component)
public:
  float topRPM = 8000;  // at full scale
  int32_t minAnglePointer = -90;
  int32_t maxAnglePointer = 180;
  eng::Ref<eng::SceneObject> image;  // the needle; its own object unless the scene names another

  float CurrentRPM() const { return currentRpm_; }
  void SetCurrentRPM(float rpm) { currentRpm_ = rpm; }
  /// The player's car when the gauge started (kept for whatever feeds CurrentRPM).
  eng::SceneObject* PlayerCar() const { return playerCar_.get(); }

  void OnStart() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<Tachometr>& t);

private:
  float currentRpm_ = 0;
  eng::Ref<eng::SceneObject> playerCar_;
};
