// The car's driving model: set-up, operations and the fixed step of the drivetrain, steering and aids.
#include "vehicle/CarController.h"

#include <algorithm>
#include <cmath>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "vehicle/CarSounds.h"

using eng::Vec3;
using BehaviorKind = VehicleSettings::BehaviorType;

namespace {

constexpr float kGravity = 9.81f;
constexpr float kMsToKmh = 3.6f;
constexpr float kRadPerSecToRpm = 60.0f / (2.0f * eng::kPi);
// Below this speed (m/s) with the throttle shut, the brakes hold the car still.
constexpr float kHoldSpeed = 0.6f;

float MoveTowards(float from, float to, float step) {
  if (from < to) return std::min(from + step, to);
  return std::max(from - step, to);
}

}  // namespace

// ---- set-up ---------------------------------------------------------------------------------------

void CarController::OnSetUp() {
  FindParts();
  carsounds::Make(*this);
}

void CarController::FindParts() {
  vehicle_ = Owner().Get<eng::RaycastVehicle>();
  body_ = Owner().Get<eng::RigidBody>();
  if (!vehicle_) eng::log::Warning("CarController on " + Owner().Path() + ": no RaycastVehicle on the car, it cannot drive");
  authoredGrip_.clear();
  if (vehicle_)
    for (const eng::WheelSettings& w : vehicle_->wheels) authoredGrip_.push_back(w.frictionSlip);
}

void CarController::OnEnable() {
  FindParts();
  behaviorApplied_ = false;
}

void CarController::OnDisable() {
  // A gear change under way completes now (its routine would stop with the object anyway).
  if (shiftRoutine_) StopRoutine(shiftRoutine_);
  shiftRoutine_ = 0;
  if (shifting_) {
    gear_ = shiftTarget_;
    shifting_ = false;
  }
  carsounds::Stop(*this);
}

// ---- behaviour ------------------------------------------------------------------------------------

void CarController::ApplyBehavior(BehaviorKind type) {
  behavior_ = type;
  behaviorApplied_ = true;
  handling_ = type == BehaviorKind::Custom ? customHandling : DrivingPreset::For(type);
  eng::RaycastVehicle* v = vehicle_.get();
  if (!v) return;
  if (authoredGrip_.size() != v->wheels.size()) {
    authoredGrip_.clear();
    for (const eng::WheelSettings& w : v->wheels) authoredGrip_.push_back(w.frictionSlip);
  }
  for (size_t i = 0; i < v->wheels.size(); ++i)
    v->wheels[i].frictionSlip = authoredGrip_[i] * (v->wheels[i].front ? handling_.frontGrip : handling_.rearGrip);
  v->slidingGrip = handling_.slidingGrip;
}

// ---- operations -----------------------------------------------------------------------------------

void CarController::StartEngine() {
  if (running_ || starting_) return;
  starting_ = true;
  startClock_ = 0;
}

void CarController::KillEngine() {
  running_ = starting_ = false;
  rpm_ = 0;
  if (engineSound) engineSound->Stop();
}

void CarController::SetIndicatorMode(IndicatorMode mode) {
  indicatorMode = mode;  // the car's lamps light a new mode at once
}

float CarController::Speed() const {
  const eng::RigidBody* b = body_.get();
  return b ? b->Velocity().Length() * kMsToKmh : 0.0f;
}

float CarController::SteerLimit(float speedKmh) const {
  // The lateral acceleration a lock asks for grows with the square of the speed, so the lock
  // falls off with it: maxSteerAngle at rest, half way to highSpeedSteerAngle at steerHalfSpeed.
  if (!(steerHalfSpeed > 0)) return maxSteerAngle;
  const float r = speedKmh / steerHalfSpeed;
  return highSpeedSteerAngle + (maxSteerAngle - highSpeedSteerAngle) / (1 + r * r);
}

bool CarController::AutoReverse() const { return VehicleSettings::Instance().autoReverse; }

void CarController::ChangeGear(int gear) {
  gear = std::clamp(gear, -1, std::max(0, static_cast<int>(gearRatios.size()) - 1));
  if (shiftRoutine_) StopRoutine(shiftRoutine_);
  shiftRoutine_ = 0;
  if (!Owner().ActiveInHierarchy()) {
    gear_ = gear;
    shifting_ = false;
    return;
  }
  shifting_ = true;
  shiftTarget_ = gear;
  shiftRoutine_ = StartRoutine(ShiftRoutine(gear));
}

eng::Routine CarController::ShiftRoutine(int gear) {
  co_await eng::Wait::Seconds(shiftDelay);
  gear_ = gear;
  shifting_ = false;
  shiftRoutine_ = 0;
}

float CarController::GearRatio() const {
  if (gear_ < 0) return reverseRatio;
  if (gearRatios.empty()) return 1;
  return gearRatios[static_cast<size_t>(std::min<int>(gear_, static_cast<int>(gearRatios.size()) - 1))];
}

float CarController::TorqueAt(float rpm) const {
  if (torqueCurve.empty()) return 0;
  if (rpm <= torqueCurve.front().x) return torqueCurve.front().y;
  for (size_t i = 1; i < torqueCurve.size(); ++i) {
    const eng::Vec2 a = torqueCurve[i - 1], b = torqueCurve[i];
    if (rpm <= b.x) return b.x > a.x ? eng::Lerp(a.y, b.y, (rpm - a.x) / (b.x - a.x)) : b.y;
  }
  return torqueCurve.back().y;
}

// ---- the fixed step -------------------------------------------------------------------------------

void CarController::OnFixedStep() {
  const float dt = World().Time().fixedDeltaTime;
  if (!behaviorApplied_ || VehicleSettings::Instance().behaviorType != behavior_)
    ApplyBehavior(VehicleSettings::Instance().behaviorType);
  if (canControl && !externalInput) input_.Read(*this, dt);
  Drive(dt);
}

void CarController::UpdateEngine(float dt, float forwardSpeed, float wheelRadius) {
  if (starting_) {
    startClock_ += dt;
    // Cranking: the revs climb to idle over the start.
    rpm_ = idleRpm * eng::Clamp01(startClock_ / std::max(0.01f, startDuration));
    if (startClock_ >= startDuration) {
      starting_ = false;
      running_ = true;
    }
    return;
  }
  if (!running_) {
    rpm_ = MoveTowards(rpm_, 0, idleRpm * 2 * dt);
    return;
  }
  const float wheelRpm = std::fabs(forwardSpeed) / std::max(0.01f, wheelRadius) * kRadPerSecToRpm;
  const float coupled = wheelRpm * GearRatio() * finalDrive;
  float target = std::max(idleRpm, coupled);
  if (shifting_) {
    target = std::max(idleRpm, coupled * 0.85f);
  } else if (coupled < idleRpm + (maxEngineRpm - idleRpm) * 0.4f && (gear_ == 0 || gear_ == -1)) {
    // Pulling away the clutch slips: the revs rise with the throttle before the wheels catch up.
    target = std::max(target, idleRpm + throttle_ * (maxEngineRpm - idleRpm) * 0.4f);
  }
  rpm_ += (target - rpm_) * std::min(1.0f, 12 * dt);
  rpm_ = std::min(rpm_, maxEngineRpm * 1.02f);
}

/// What one fixed step of driving works from: the body's motion in the car's axes and the wheels'
/// layout (which steer, which drive, the driven wheels' radius, the wheelbase).
struct CarController::Step {
  eng::RaycastVehicle* vehicle = nullptr;
  eng::RigidBody* body = nullptr;
  int wheels = 0;
  Vec3 velocity, up;
  float vf = 0, vr = 0;  // m/s along the car's forward and right axes
  float speedKmh = 0;
  float mass = 1;
  bool anySteered = false, anyDriven = false;
  int frontCount = 0, rearCount = 0, driven = 0, drivenGrounded = 0, grounded = 0;
  float radius = 0;  // m, the driven wheels' mean
  float wheelbase = 0.5f;
  // The inputs as they act this step, 0..1 (steer -1..1).
  float gas = 0, brake = 0, hand = 0, steer = 0;

  // Which wheels steer and drive: as flagged, else the front ones steer and the rear ones drive.
  bool Steers(const eng::WheelSettings& w) const { return anySteered ? w.steered : w.front; }
  bool Drives(const eng::WheelSettings& w) const { return anyDriven ? w.driven : !w.front; }
};

CarController::Step CarController::Measure(eng::RaycastVehicle& v, eng::RigidBody& body) const {
  Step s;
  s.vehicle = &v;
  s.body = &body;
  s.wheels = v.WheelCount();
  const eng::SceneObject& self = Owner();
  s.velocity = body.Velocity();
  s.up = self.Up();
  s.vf = s.velocity.Dot(self.Forward());
  s.vr = s.velocity.Dot(self.Right());
  s.speedKmh = s.velocity.Length() * kMsToKmh;
  s.mass = std::max(1.0f, body.mass);

  float minZ = 1e9f, maxZ = -1e9f;
  for (const eng::WheelSettings& w : v.wheels) {
    s.anySteered |= w.steered;
    s.anyDriven |= w.driven;
    minZ = std::min(minZ, w.connection.z);
    maxZ = std::max(maxZ, w.connection.z);
    (w.front ? s.frontCount : s.rearCount)++;
  }
  for (int i = 0; i < s.wheels; ++i) {
    const eng::WheelSettings& w = v.wheels[static_cast<size_t>(i)];
    if (!s.Drives(w)) continue;
    ++s.driven;
    s.radius += w.radius;
    if (v.Contact(i).grounded) ++s.drivenGrounded;
  }
  s.radius = s.driven ? s.radius / static_cast<float>(s.driven) : v.wheels[0].radius;
  s.wheelbase = std::max(0.5f, maxZ - minZ);
  s.grounded = v.GroundedCount();

  // Inputs as they act: nothing drives a frozen car, only code's brake holds it.
  s.gas = std::clamp(gasInput, 0.0f, 1.0f);
  s.brake = std::clamp(brakeInput, 0.0f, 1.0f);
  s.hand = std::clamp(handbrakeInput, 0.0f, 1.0f);
  s.steer = std::clamp(steerInput, -1.0f, 1.0f);
  if (!canControl) {
    s.gas = 0;
    s.hand = 0;
    s.steer = 0;
  }
  return s;
}

void CarController::Drive(float dt) {
  eng::RaycastVehicle* v = vehicle_.get();
  eng::RigidBody* body = body_.get();
  if (!v || !body) {
    UpdateEngine(dt, 0, 0.34f);
    return;
  }
  if (v->WheelCount() == 0) return;
  const Step s = Measure(*v, *body);
  throttle_ = running_ && !shifting_ ? s.gas : 0.0f;
  AutoShift(s);
  UpdateEngine(dt, s.vf, s.radius);
  SteerWheels(s, dt);
  ApplyWheelForces(s, DriveForce(s), EngineBrakeForce(s));
  ApplyResistance(s);
  ApplyAids(s);
}

void CarController::AutoShift(const Step& s) {
  // Automatic gearbox: forward gears by the revs.
  if (!automaticGearbox || !running_ || shifting_ || gear_ < 0) return;
  const int top = static_cast<int>(gearRatios.size()) - 1;
  if (rpm_ > upshiftRpm && gear_ < top && s.gas > 0.1f && s.vf > 0) ChangeGear(gear_ + 1);
  else if (rpm_ < downshiftRpm && gear_ > 0) ChangeGear(gear_ - 1);
}

float CarController::DriveForce(const Step& s) const {
  // N at the tyres, all driven wheels together; negative in reverse.
  if (!running_ || shifting_ || !(throttle_ > 0) || !(rpm_ < maxEngineRpm)) return 0;
  const float torque = TorqueAt(std::max(rpm_, idleRpm)) * handling_.power * throttle_;
  float drive = torque * GearRatio() * finalDrive * drivetrainEfficiency / std::max(0.01f, s.radius);
  // The governor: no drive past the top speed for the direction.
  const float top = gear_ < 0 ? maxReverseSpeed : maxSpeed;
  const float along = gear_ < 0 ? -s.vf : s.vf;
  drive *= eng::Clamp01((top - along * kMsToKmh) / 5.0f);
  if (gear_ < 0) drive = -drive;
  return drive;
}

float CarController::EngineBrakeForce(const Step& s) const {
  // N of braking the closed throttle gives through the driven wheels, more at higher revs.
  if (!running_ || shifting_ || !(throttle_ < 0.05f)) return 0;
  return engineBrakeTorque * (rpm_ / std::max(1.0f, maxEngineRpm)) * GearRatio() * finalDrive / std::max(0.01f, s.radius);
}

void CarController::SteerWheels(const Step& s, float dt) {
  // Steering: a limit falling with speed, help along a slide, a rate the wheels turn at.
  float target = s.steer * SteerLimit(s.speedKmh);
  if (handling_.counterSteer > 0 && s.vf > 5) {
    const float slipAngle = std::atan2(s.vr, s.vf) * eng::kRadToDeg;
    target += handling_.counterSteer * slipAngle;
  }
  target = std::clamp(target, -maxSteerAngle, maxSteerAngle);
  steerAngle_ = MoveTowards(steerAngle_, target, steerSpeed * dt);
}

void CarController::ApplyWheelForces(const Step& s, float drive, float engineBrake) {
  eng::RaycastVehicle& v = *s.vehicle;
  const int n = s.wheels;
  // Below the hold speed with the throttle shut the brakes keep the car still.
  const float hold = (std::fabs(s.vf) < kHoldSpeed && throttle_ < 0.05f) ? 0.5f * s.mass * kGravity / static_cast<float>(n) : 0.0f;
  for (int i = 0; i < n; ++i) {
    const eng::WheelSettings& w = v.wheels[static_cast<size_t>(i)];
    const eng::WheelContact& c = v.Contact(i);
    const float grip = w.frictionSlip * c.load;
    v.SetSteerAngle(i, s.Steers(w) ? steerAngle_ : 0.0f);

    float force = 0;
    if (s.Drives(w) && drive != 0) {
      force = drive / static_cast<float>(s.drivenGrounded > 0 ? s.drivenGrounded : s.driven);
      if (!c.grounded && s.drivenGrounded > 0) force = 0;
      if (handling_.tractionControl > 0 && c.grounded) {
        // What the tyre has left beside the cornering it is doing.
        const float limit = handling_.tractionControl * grip;
        const float cap = std::sqrt(std::max(0.0f, limit * limit - c.sideForce * c.sideForce));
        force = std::clamp(force, -cap, cap);
      }
    }
    v.SetEngineForce(i, force);

    const int axleCount = w.front ? s.frontCount : s.rearCount;
    float b = s.brake * brakeForce * (w.front ? frontBrakeShare : 1 - frontBrakeShare) / static_cast<float>(std::max(1, axleCount));
    if (handling_.antiLock > 0 && c.grounded) {
      const float limit = handling_.antiLock * grip;
      b = std::min(b, std::sqrt(std::max(0.0f, limit * limit - c.sideForce * c.sideForce)));
    }
    if (!w.front) b += s.hand * handbrakeForce / static_cast<float>(std::max(1, s.rearCount));
    if (s.Drives(w) && s.driven > 0) b += engineBrake / static_cast<float>(s.driven);
    b = std::max(b, hold);
    v.SetBrake(i, b);
  }
}

void CarController::ApplyResistance(const Step& s) {
  // Air drag and rolling resistance against the travel, downforce onto the wheels.
  eng::RigidBody& body = *s.body;
  const float speed = s.velocity.Length();
  if (speed > 0.05f) {
    const float resist = airDrag * speed * speed + (s.grounded > 0 ? rollingResistance * s.mass * kGravity : 0.0f);
    body.AddForce(s.velocity * (-resist / speed));
  }
  if (handling_.downforce > 0 && s.grounded > 0) body.AddForce(s.up * (-handling_.downforce * s.vf * s.vf));
}

void CarController::ApplyAids(const Step& s) {
  // The aids that act on the body: yaw stability and drift help on the ground, spin damping in
  // the air, and a push back onto the wheels.
  eng::RigidBody& body = *s.body;
  const Vec3 up = s.up;
  const Vec3 spin = body.AngularVelocity();
  if (s.grounded >= 2 && std::fabs(s.vf) > 3) {
    const float yaw = spin.Dot(up);
    const float wanted = s.vf * std::tan(steerAngle_ * eng::kDegToRad) / s.wheelbase;
    if (handling_.steerHelp > 0) {
      const float band = 0.15f + 0.2f * std::fabs(wanted);
      const float excess = yaw - std::clamp(yaw, wanted - band, wanted + band);
      if (excess != 0) body.AddTorque(up * (-excess * handling_.steerHelp * 8.0f), eng::ForceMode::Acceleration);
    }
    if (handling_.driftAssist > 0) {
      // Into a slide with the steering, held there by a push along the travel, and caught before
      // it turns into a spin.
      const float slip = std::atan2(s.vr, std::fabs(s.vf));
      const float held = 20 * eng::kDegToRad, caught = 35 * eng::kDegToRad;
      if ((std::fabs(slip) > 0.08f || s.hand > 0.5f) && std::fabs(slip) < held)
        body.AddTorque(up * (s.steer * handling_.driftAssist * 1.5f), eng::ForceMode::Acceleration);
      if (std::fabs(slip) > caught)
        body.AddTorque(up * (std::copysign(std::fabs(slip) - caught, slip) * handling_.driftAssist * 6.0f), eng::ForceMode::Acceleration);
      if (s.gas > 0.3f && std::fabs(slip) > 0.08f)
        body.AddForce(s.velocity.Normalized() * (handling_.driftAssist * s.mass * 2.5f * std::fabs(std::sin(slip))));
    }
  }
  if (s.grounded == 0 && handling_.airControl > 0) {
    const Vec3 tumble = spin - up * spin.Dot(up);
    body.AddTorque(tumble * -handling_.airControl, eng::ForceMode::Acceleration);
  }
  if (handling_.uprightAssist > 0 && s.grounded > 0 && s.grounded < s.wheels) {
    // Leaning hard on one side: a push back onto all wheels.
    const float lean = std::acos(std::clamp(up.Dot(Vec3::Up()), -1.0f, 1.0f));
    const float beyond = lean - 30 * eng::kDegToRad;
    if (beyond > 0) {
      const Vec3 axis = up.Cross(Vec3::Up()).Normalized();
      body.AddTorque(axis * (beyond * handling_.uprightAssist), eng::ForceMode::Acceleration);
    }
  }
}

// ---- each frame: sounds -----------------------------------------------------------------

void CarController::OnFrame() {
  carsounds::Update(*this);
}

// ---- damage ---------------------------------------------------------------------------------------

void CarController::OnContactBegin(const eng::Contact& contact) {
  const float impact = std::fabs(contact.relativeVelocity.Dot(contact.normal));
  if (!externalInput && impact > 2.5f)
    World().Single<eng::Input>().Rumble(eng::Clamp01(impact / 15.0f), 0.1f + 0.02f * std::min(impact, 20.0f));
  if (!damageEnabled || impact <= damageThreshold) return;
  // The contact's normal points into this car: the dent goes that way.
  damage_.Dent(deformMeshes, {deformRadius, maxDeformation}, contact.point, contact.normal,
               std::min(maxDeformation, (impact - damageThreshold) * deformPerSpeed));
}

void CarController::RepairDamage() { damage_.Repair(); }
void CarController::SetDeformMeshesLength(int32_t length) { damage_.BeginParts(length); }
void CarController::SetDeformMeshes(eng::Ref<eng::MeshFilter> mesh) { damage_.AddPart(mesh); }
void CarController::ResetDeformMeshes() { damage_.ClearGivenParts(); }
void CarController::SetDeformation() { damage_.UseGivenParts(); }

// ---- description ----------------------------------------------------------------------------------

void CarController::Describe(eng::TypeBuilder<CarController>& t) {
  t.Field("idleRpm", &CarController::idleRpm).Field("maxEngineRpm", &CarController::maxEngineRpm);
  t.Field("torqueCurve", &CarController::torqueCurve).Field("engineBrakeTorque", &CarController::engineBrakeTorque);
  t.Field("startDuration", &CarController::startDuration).Field("gearRatios", &CarController::gearRatios);
  t.Field("reverseRatio", &CarController::reverseRatio).Field("finalDrive", &CarController::finalDrive);
  t.Field("drivetrainEfficiency", &CarController::drivetrainEfficiency).Field("shiftDelay", &CarController::shiftDelay);
  t.Field("upshiftRpm", &CarController::upshiftRpm).Field("downshiftRpm", &CarController::downshiftRpm);
  t.Field("automaticGearbox", &CarController::automaticGearbox).Field("maxSpeed", &CarController::maxSpeed);
  t.Field("maxReverseSpeed", &CarController::maxReverseSpeed).Field("maxSteerAngle", &CarController::maxSteerAngle);
  t.Field("highSpeedSteerAngle", &CarController::highSpeedSteerAngle).Field("steerHalfSpeed", &CarController::steerHalfSpeed);
  t.Field("steerSpeed", &CarController::steerSpeed).Field("brakeForce", &CarController::brakeForce);
  t.Field("steeringWheelLock", &CarController::steeringWheelLock);
  t.Field("frontBrakeShare", &CarController::frontBrakeShare).Field("handbrakeForce", &CarController::handbrakeForce);
  t.Field("airDrag", &CarController::airDrag).Field("rollingResistance", &CarController::rollingResistance);
  t.Field("customHandling", &CarController::customHandling);
  t.Field("canControl", &CarController::canControl).Field("externalInput", &CarController::externalInput);
  t.Field("damageEnabled", &CarController::damageEnabled).Field("highBeam", &CarController::highBeam);
  t.Field("indicatorMode", &CarController::indicatorMode);
  t.Field("gasInput", &CarController::gasInput).Field("brakeInput", &CarController::brakeInput);
  t.Field("steerInput", &CarController::steerInput).Field("handbrakeInput", &CarController::handbrakeInput);
  t.Field("engineSound", &CarController::engineSound).Field("tyreSound", &CarController::tyreSound);
  t.Field("deformMeshes", &CarController::deformMeshes).Field("damageThreshold", &CarController::damageThreshold);
  t.Field("deformPerSpeed", &CarController::deformPerSpeed).Field("deformRadius", &CarController::deformRadius);
  t.Field("maxDeformation", &CarController::maxDeformation);

  t.Method("StartEngine", &CarController::StartEngine).Method("KillEngine", &CarController::KillEngine);
  t.Method("EngineRunning", &CarController::EngineRunning);
  t.Method("SetIndicatorMode", &CarController::SetIndicatorMode).Method("GetIndicatorMode", &CarController::GetIndicatorMode);
  t.Method("SetHighBeam", &CarController::SetHighBeam).Method("HighBeam", &CarController::HighBeam);
  t.Method("Speed", &CarController::Speed).Method("MaxSpeed", &CarController::MaxSpeed);
  t.Method("EngineRpm", &CarController::EngineRpm).Method("MaxEngineRpm", &CarController::MaxEngineRpm);
  t.Method("SteerAngle", &CarController::SteerAngle).Method("CurrentGear", &CarController::CurrentGear);
  t.Method("Direction", &CarController::Direction).Method("ChangeGear", &CarController::ChangeGear);
  t.Method("AutoReverse", &CarController::AutoReverse);
  t.Method("SetDamageEnabled", &CarController::SetDamageEnabled).Method("RepairDamage", &CarController::RepairDamage);
  t.Method("SetDeformMeshesLength", &CarController::SetDeformMeshesLength);
  t.Method("SetDeformMeshes", &CarController::SetDeformMeshes);
  t.Method("ResetDeformMeshes", &CarController::ResetDeformMeshes);
  t.Method("SetDeformation", &CarController::SetDeformation);
}
