// The driving model of one car: engine, gearbox, steering, brakes and driving aids over its raycast
// wheels. Its parts have units of their own: the player's input (CarInput), the engine and tyre
// sounds (CarSounds) and the dents (CarDamage); the car's CarLights show its lamps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/mesh.h"
#include "engine/raycast_vehicle.h"
#include "engine/scene_object.h"
#include "vehicle/CarDamage.h"
#include "vehicle/CarInput.h"
#include "vehicle/DrivingPreset.h"
#include "vehicle/VehicleSettings.h"

/// Sits on the car's root object with its RigidBody and RaycastVehicle. Reads the player's controls
/// (CarInput, by the shared settings' controller type), or takes its inputs from code when
/// `externalInput` is set (AI drivers, missions). Speeds in km/h unless said, angles in degrees.
class CarController : public eng::Component {
  ENG_TYPE(CarController, eng::Component)
public:
  enum class IndicatorMode : int32_t { Off = 0, Right = 1, Left = 2, All = 3 };

  // ---- engine and gearbox
  float idleRpm = 900;
  float maxEngineRpm = 6800;  // the rev limiter: no torque above it
  /// (rpm, N·m) points, rising rpm; torque between them is interpolated, outside held at the ends.
  std::vector<eng::Vec2> torqueCurve{{1000, 160}, {2000, 195}, {3500, 220}, {5000, 215}, {6000, 195}, {6800, 165}};
  float engineBrakeTorque = 60;  // N·m at the maximum rpm with the throttle closed (less lower down)
  float startDuration = 0.8f;    // s from StartEngine until it runs
  std::vector<float> gearRatios{3.4f, 2.05f, 1.42f, 1.08f, 0.86f, 0.72f};
  float reverseRatio = 3.3f;
  float finalDrive = 3.9f;
  float drivetrainEfficiency = 0.85f;
  float shiftDelay = 0.3f;     // s without drive while a gear changes
  float upshiftRpm = 6200;     // the automatic gearbox shifts up above this
  float downshiftRpm = 2600;   // and down below this
  /// Forward gears change by themselves; when false only ChangeGear (and the player's shift keys) do.
  bool automaticGearbox = true;
  float maxSpeed = 190;        // km/h, the most the engine drives it to
  float maxReverseSpeed = 35;  // km/h

  // ---- steering and brakes
  float maxSteerAngle = 35;        // at a standstill
  /// The lock narrows with speed towards highSpeedSteerAngle, half way there at steerHalfSpeed
  /// (km/h), so full lock asks about as much of the tyres at every speed and a tap at speed is a
  /// nudge, not a swerve.
  float highSpeedSteerAngle = 4;
  float steerHalfSpeed = 40;
  float steerSpeed = 160;          // degrees per second the wheels turn at most
  float steeringWheelLock = 340;   // degrees the steering wheel turns at the wheels' full lock
  float brakeForce = 11000;        // N of all four brakes at full pedal
  float frontBrakeShare = 0.65f;
  float handbrakeForce = 9000;     // N on the rear wheels
  float airDrag = 0.38f;           // N per (m/s)²
  float rollingResistance = 0.012f;  // share of the car's weight

  /// Handling under the Custom behaviour type (the presets of the others replace it while set).
  DrivingPreset customHandling;

  // ---- state the game reads and sets
  bool canControl = true;      // false: no drive, steering centred, only code's brake input acts
  bool externalInput = false;  // inputs come from code (AI, missions), not from the devices
  bool damageEnabled = true;
  bool highBeam = false;
  IndicatorMode indicatorMode = IndicatorMode::Off;  // shown by the car's CarLights, as is highBeam
  float gasInput = 0;        // 0..1
  float brakeInput = 0;      // 0..1
  float steerInput = 0;      // -1 (full left) .. 1 (full right)
  float handbrakeInput = 0;  // 0..1

  // ---- sounds (made as children "EngineSound" and "TyreSound" when left empty)
  eng::Ref<eng::AudioSource> engineSound, tyreSound;

  // ---- damage: impacts dent these meshes and those handed over by the damage messages
  std::vector<eng::Ref<eng::MeshFilter>> deformMeshes;
  float damageThreshold = 3;     // m/s of impact below which nothing dents
  float deformPerSpeed = 0.012f;  // m of dent per m/s of impact above the threshold
  float deformRadius = 0.7f;     // m around the impact point
  float maxDeformation = 0.25f;  // m any vertex may move from where it was made

  // ---- operations
  /// The engine runs startDuration seconds later (its sound rising meanwhile); no effect while
  /// running or starting.
  void StartEngine();
  /// Stops at once: no drive, no engine sound.
  void KillEngine();
  bool EngineRunning() const { return running_; }
  bool EngineStarting() const { return starting_; }
  void SetIndicatorMode(IndicatorMode mode);
  IndicatorMode GetIndicatorMode() const { return indicatorMode; }
  void SetHighBeam(bool on) { highBeam = on; }
  bool HighBeam() const { return highBeam; }
  /// km/h, never negative.
  float Speed() const;
  float MaxSpeed() const { return maxSpeed; }
  float EngineRpm() const { return rpm_; }
  float MaxEngineRpm() const { return maxEngineRpm; }
  /// The front wheels' steer angle, degrees, positive to the right.
  float SteerAngle() const { return steerAngle_; }
  /// The steering wheel's turn, degrees, positive to the right: the wheels' angle geared up so
  /// that their full lock at a standstill turns the steering wheel by steeringWheelLock.
  float SteeringWheelAngle() const {
    return maxSteerAngle > 0 ? steerAngle_ / maxSteerAngle * steeringWheelLock : 0.0f;
  }
  /// The most the wheels turn at a speed (km/h).
  float SteerLimit(float speedKmh) const;
  /// -1 reverse, 0 first, up to the number of forward gears minus one.
  int CurrentGear() const { return gear_; }
  /// The gear the car is in once a change under way completes.
  int GearAfterShift() const { return shifting_ ? shiftTarget_ : gear_; }
  /// The throttle the engine got in the last fixed step, 0..1 (none while shifting or stopped).
  float Throttle() const { return throttle_; }
  /// 1 forward, -1 reverse.
  int Direction() const { return gear_ < 0 ? -1 : 1; }
  /// Puts the gearbox in `gear` (clamped to -1 .. top) after shiftDelay seconds of game time,
  /// without drive meanwhile. A later call replaces one still under way.
  void ChangeGear(int gear);
  bool Shifting() const { return shifting_; }
  /// The shared settings' auto reverse: braking at a standstill selects reverse, and the throttle
  /// at a standstill in reverse selects first.
  bool AutoReverse() const;
  void SetDamageEnabled(bool on) { damageEnabled = on; }
  bool DamageEnabled() const { return damageEnabled; }
  /// Puts every dented mesh back as it was made.
  void RepairDamage();
  /// The behaviour type whose handling the car has now.
  VehicleSettings::BehaviorType Behavior() const { return behavior_; }
  const DrivingPreset& Handling() const { return handling_; }
  eng::RaycastVehicle* Vehicle() const { return vehicle_.get(); }

  // ---- the damage messages of the car's body parts (their effect is this car's to choose):
  // a new list of part meshes is announced by its length, given one mesh filter each (the
  // message's argument is an eng::Ref<eng::MeshFilter>), and takes effect with "SetDeformation";
  // "ResetDeformMeshes" empties the list being given.
  void SetDeformMeshesLength(int32_t length);
  void SetDeformMeshes(eng::Ref<eng::MeshFilter> mesh);
  void ResetDeformMeshes();
  void SetDeformation();

  void OnSetUp() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFixedStep() override;
  void OnFrame() override;
  void OnContactBegin(const eng::Contact& contact) override;

  static void Describe(eng::TypeBuilder<CarController>& t);

private:
  struct Step;

  void FindParts();
  void ApplyBehavior(VehicleSettings::BehaviorType type);
  /// One fixed step of the drivetrain, steering and body forces.
  void Drive(float dt);
  Step Measure(eng::RaycastVehicle& v, eng::RigidBody& body) const;
  void AutoShift(const Step& s);
  void UpdateEngine(float dt, float forwardSpeed, float wheelRadius);
  float DriveForce(const Step& s) const;
  float EngineBrakeForce(const Step& s) const;
  void SteerWheels(const Step& s, float dt);
  void ApplyWheelForces(const Step& s, float drive, float engineBrake);
  void ApplyResistance(const Step& s);
  void ApplyAids(const Step& s);
  float TorqueAt(float rpm) const;
  float GearRatio() const;
  eng::Routine ShiftRoutine(int gear);

  eng::Ref<eng::RaycastVehicle> vehicle_;
  eng::Ref<eng::RigidBody> body_;
  std::vector<float> authoredGrip_;  // each wheel's frictionSlip as authored
  VehicleSettings::BehaviorType behavior_ = VehicleSettings::BehaviorType::Custom;
  bool behaviorApplied_ = false;
  DrivingPreset handling_;

  bool running_ = false, starting_ = false;
  float startClock_ = 0;
  float rpm_ = 0;
  int gear_ = 0;
  bool shifting_ = false;
  int shiftTarget_ = 0;
  eng::RoutineId shiftRoutine_ = 0;
  float steerAngle_ = 0;
  float throttle_ = 0;  // the throttle actually applied this step, 0..1


  CarInput input_;
  CarDamage damage_;
};
