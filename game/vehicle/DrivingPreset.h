// How a car handles: the grip, aids and power each behaviour type gives every car.
#pragma once

#include "engine/reflect.h"
#include "vehicle/VehicleSettings.h"

/// How a car handles: what each behaviour type sets on every car (Custom: the car's own values).
struct DrivingPreset {
  ENG_STRUCT(DrivingPreset)
  float frontGrip = 1;    // multiplies the front wheels' authored tyre grip
  float rearGrip = 1;     // and the rear ones'
  float slidingGrip = 0.85f;  // share of grip a skidding tyre keeps (RaycastVehicle::slidingGrip)
  /// Traction control: 0 off; else the drive force on each tyre is held to this share of its grip.
  float tractionControl = 0;
  /// Anti-lock brakes: 0 off; else each tyre's brake force is held to this share of its grip.
  float antiLock = 0;
  /// 0..1: yaw stability; a car turning faster than its steering asks is turned back.
  float steerHelp = 0;
  /// 0..1: the steering follows a slide (degrees of steer per degree of the car's slip angle).
  float counterSteer = 0;
  /// 0..: keeps a slide going: a push along the travel and yaw from the steering while sliding.
  float driftAssist = 0;
  float power = 1;        // multiplies the engine's torque
  float downforce = 0;    // N per (m/s)² of forward speed
  float airControl = 0;   // 1/s: how fast roll and pitch spins die out in the air
  /// rad/s² per radian of lean beyond 30°, turning a car on its wheels back upright.
  float uprightAssist = 0;

  static DrivingPreset For(VehicleSettings::BehaviorType type);
  static void Describe(eng::TypeBuilder<DrivingPreset>& t);
};
