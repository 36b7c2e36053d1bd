// The car's driving model, lamps, sounds and damage, and the on-screen pedals.
#include "vehicle/CarController.h"

#include <algorithm>
#include <cmath>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"

using eng::Vec3;
using BehaviorKind = VehicleSettings::BehaviorType;

namespace {

constexpr float kGravity = 9.81f;
constexpr float kMsToKmh = 3.6f;
constexpr float kRadPerSecToRpm = 60.0f / (2.0f * eng::kPi);
// Below this speed (m/s) with the throttle shut, the brakes hold the car still.
constexpr float kHoldSpeed = 0.6f;
// How fast digital inputs (keys, buttons) move, per second: towards a press, and back on release.
constexpr float kKeySteerRate = 3.5f, kKeySteerReturn = 6.0f;
constexpr float kKeyPedalRate = 6.0f, kKeyPedalReturn = 10.0f;
// Device tilt (degrees) that gives full steering.
constexpr float kTiltFullLock = 25.0f;
constexpr float kTiltDeadZone = 2.0f;

float MoveTowards(float from, float to, float step) {
  if (from < to) return std::min(from + step, to);
  return std::max(from - step, to);
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

/// Whether the component is one of the renderer's lights (named by type so the game does not
/// depend on the render library).
bool IsLight(const eng::Component& c) { return c.Type().IsA("Light"); }

}  // namespace

// ---- presets --------------------------------------------------------------------------------------

DrivingPreset DrivingPreset::For(BehaviorKind type) {
  DrivingPreset p;
  switch (type) {
    case BehaviorKind::Simulator:
      // The car as authored: no aids, real grip, a tyre that lets go when it is overdriven.
      p.slidingGrip = 0.8f;
      p.downforce = 0.3f;
      break;
    case BehaviorKind::Racing:
      p.frontGrip = 1.15f;
      p.rearGrip = 1.2f;
      p.slidingGrip = 0.85f;
      p.tractionControl = 0.95f;
      p.antiLock = 0.95f;
      p.steerHelp = 0.3f;
      p.counterSteer = 0.1f;
      p.power = 1.1f;
      p.downforce = 1.2f;
      p.airControl = 1;
      break;
    case BehaviorKind::SemiArcade:
      p.frontGrip = 1.1f;
      p.rearGrip = 1.2f;
      p.slidingGrip = 0.9f;
      p.tractionControl = 0.9f;
      p.antiLock = 0.9f;
      p.steerHelp = 0.6f;
      p.counterSteer = 0.25f;
      p.downforce = 0.8f;
      p.airControl = 2;
      p.uprightAssist = 3;
      break;
    case BehaviorKind::Drift:
      p.frontGrip = 1.05f;
      p.rearGrip = 0.85f;
      p.slidingGrip = 0.75f;
      p.antiLock = 0.9f;
      p.steerHelp = 0.2f;
      p.counterSteer = 0.7f;
      p.driftAssist = 1;
      p.power = 1.2f;
      p.downforce = 0.3f;
      p.airControl = 2;
      p.uprightAssist = 3;
      break;
    case BehaviorKind::Fun:
      p.frontGrip = 1.4f;
      p.rearGrip = 1.5f;
      p.slidingGrip = 0.95f;
      p.tractionControl = 0.9f;
      p.antiLock = 0.9f;
      p.steerHelp = 0.8f;
      p.counterSteer = 0.3f;
      p.power = 1.5f;
      p.downforce = 1.5f;
      p.airControl = 4;
      p.uprightAssist = 6;
      break;
    case BehaviorKind::Custom:
      break;
  }
  return p;
}

void DrivingPreset::Describe(eng::TypeBuilder<DrivingPreset>& t) {
  t.Field("frontGrip", &DrivingPreset::frontGrip).Field("rearGrip", &DrivingPreset::rearGrip);
  t.Field("slidingGrip", &DrivingPreset::slidingGrip).Field("tractionControl", &DrivingPreset::tractionControl);
  t.Field("antiLock", &DrivingPreset::antiLock).Field("steerHelp", &DrivingPreset::steerHelp);
  t.Field("counterSteer", &DrivingPreset::counterSteer).Field("driftAssist", &DrivingPreset::driftAssist);
  t.Field("power", &DrivingPreset::power).Field("downforce", &DrivingPreset::downforce);
  t.Field("airControl", &DrivingPreset::airControl).Field("uprightAssist", &DrivingPreset::uprightAssist);
}

// ---- set-up ---------------------------------------------------------------------------------------

void CarController::OnSetUp() {
  FindParts();
  eng::SceneObject& self = Owner();
  auto makeSource = [&](eng::Ref<eng::AudioSource>& slot, const char* name, const char* clip) {
    if (slot) return;
    eng::SceneObject& o = World().CreateObject(name, &self);
    eng::AudioSource& s = o.Add<eng::AudioSource>();
    s.clip = clip;
    s.loop = true;
    s.playOnAwake = false;
    s.spatialBlend = 1;
    s.minDistance = 4;
    slot = &s;
  };
  makeSource(engineSound, "EngineSound", "Sounds/engine");
  makeSource(tyreSound, "TyreSound", "Sounds/tyre");
}

void CarController::FindParts() {
  vehicle_ = Owner().Get<eng::RaycastVehicle>();
  body_ = Owner().Get<eng::RigidBody>();
  if (!vehicle_) eng::log::Warning("CarController on " + Owner().Path() + ": no RaycastVehicle on the car, it cannot drive");
  authoredGrip_.clear();
  if (vehicle_)
    for (const eng::WheelSettings& w : vehicle_->wheels) authoredGrip_.push_back(w.frictionSlip);

  auto collect = [&](std::vector<eng::Ref<eng::SceneObject>>& authored, std::vector<Lamp>& lamps,
                     std::initializer_list<const char*> prefixes) {
    lamps.clear();
    for (const auto& r : authored)
      if (r) lamps.push_back({r, -1});
    if (!lamps.empty()) return;
    for (const char* prefix : prefixes) {
      Owner().Visit([&](eng::SceneObject& o) {
        if (&o != &Owner() && StartsWith(o.Name(), prefix)) lamps.push_back({&o, -1});
      });
      if (!lamps.empty()) return;
    }
  };
  collect(leftIndicators, left_, {"IndicatorLeft"});
  collect(rightIndicators, right_, {"IndicatorRight"});
  collect(highBeamLamps, high_, {"HighBeam", "Headlight"});
  collect(brakeLamps, brake_, {"BrakeLight"});
  collect(reverseLamps, reverse_, {"ReverseLight"});
}

void CarController::OnEnable() {
  FindParts();
  behaviorApplied_ = false;
  blinkClock_ = 0;
}

void CarController::OnDisable() {
  // A gear change under way completes now (its routine would stop with the object anyway).
  if (shiftRoutine_) StopRoutine(shiftRoutine_);
  shiftRoutine_ = 0;
  if (shifting_) {
    gear_ = shiftTarget_;
    shifting_ = false;
  }
  if (engineSound) engineSound->Stop();
  if (tyreSound) tyreSound->Stop();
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
  if (mode == indicatorMode) return;
  indicatorMode = mode;
  blinkClock_ = 0;  // a new mode lights its lamps at once
}

float CarController::Speed() const {
  const eng::RigidBody* b = body_.get();
  return b ? b->Velocity().Length() * kMsToKmh : 0.0f;
}

float CarController::SteerLimit(float speedKmh) const {
  const float t = highSpeedSteerAt > 0 ? eng::Clamp01(std::fabs(speedKmh) / highSpeedSteerAt) : 1.0f;
  return eng::Lerp(maxSteerAngle, highSpeedSteerAngle, t);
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
  if (canControl && !externalInput) ReadDevices(dt);
  Drive(dt);
}

void CarController::ReadDevices(float dt) {
  const VehicleSettings& settings = VehicleSettings::Instance();
  if (settings.controllerType == VehicleSettings::ControllerType::Custom) return;
  const eng::Input& in = World().Single<eng::Input>();
  using eng::Key;
  using eng::PadAxis;

  float forward = (in.GetKey(Key::Up) || in.GetKey(Key::W)) ? 1.0f : 0.0f;
  float back = (in.GetKey(Key::Down) || in.GetKey(Key::S)) ? 1.0f : 0.0f;
  float keySteer = ((in.GetKey(Key::Right) || in.GetKey(Key::D)) ? 1.0f : 0.0f) -
                   ((in.GetKey(Key::Left) || in.GetKey(Key::A)) ? 1.0f : 0.0f);
  bool hand = in.GetKey(Key::Space);
  float analogSteer = 0;
  bool analog = false;
  float padForward = 0, padBack = 0;
  if (in.PadConnected()) {
    padForward = in.GetPadAxis(PadAxis::RightTrigger);
    padBack = in.GetPadAxis(PadAxis::LeftTrigger);
    const float stick = eng::Input::ApplyDeadZone(in.GetPadAxis(PadAxis::LeftX));
    if (stick != 0) {
      analogSteer = stick;
      analog = true;
    }
    hand = hand || in.GetPadButton(eng::PadButton::South);
  }
  if (settings.controllerType == VehicleSettings::ControllerType::Mobile) {
    const VehicleSettings::ScreenInput& screen = settings.screenInput;
    if (screen.gas) forward = 1;
    if (screen.brake) back = 1;
    hand = hand || screen.handbrake;
    if (settings.useTiltSteering) {
      const float x = std::clamp(in.Acceleration().x, -1.0f, 1.0f);
      float degrees = std::asin(x) * eng::kRadToDeg;
      degrees = std::fabs(degrees) < kTiltDeadZone ? 0 : degrees - std::copysign(kTiltDeadZone, degrees);
      if (degrees != 0) {
        analogSteer = std::clamp(degrees / (kTiltFullLock - kTiltDeadZone), -1.0f, 1.0f);
        analog = true;
      }
    } else if (settings.useWheelSteering) {
      if (screen.wheel != 0) {
        analogSteer = std::clamp(screen.wheel, -1.0f, 1.0f);
        analog = true;
      }
    } else {
      keySteer += (screen.right ? 1.0f : 0.0f) - (screen.left ? 1.0f : 0.0f);
    }
  }
  keySteer = std::clamp(keySteer, -1.0f, 1.0f);

  // Digital presses ramp, analog values are taken as they are.
  if (analog) {
    steerInput = analogSteer;
  } else {
    const bool returning = keySteer == 0 || keySteer * steerInput < 0;
    steerInput = MoveTowards(steerInput, keySteer, (returning ? kKeySteerReturn : kKeySteerRate) * dt);
  }
  auto pedal = [&](float current, float key, float pad) {
    if (pad > key) return pad;
    return MoveTowards(current, key, (key > current ? kKeyPedalRate : kKeyPedalReturn) * dt);
  };

  // With auto reverse the pedals swap in reverse, and a standstill changes direction.
  const bool still = Speed() < 2.0f;
  float wantForward = std::max(forward, padForward), wantBack = std::max(back, padBack);
  if (AutoReverse()) {
    if (gear_ >= 0) {
      gasInput = pedal(gasInput, forward, padForward);
      brakeInput = pedal(brakeInput, back, padBack);
      if (wantBack > 0.5f && wantForward < 0.1f && still && !shifting_) ChangeGear(-1);
    } else {
      gasInput = pedal(gasInput, back, padBack);
      brakeInput = pedal(brakeInput, forward, padForward);
      if (wantForward > 0.5f && wantBack < 0.1f && still && !shifting_) ChangeGear(0);
    }
  } else {
    gasInput = pedal(gasInput, forward, padForward);
    brakeInput = pedal(brakeInput, back, padBack);
  }
  handbrakeInput = hand ? 1.0f : 0.0f;

  // A manual gearbox takes shift keys, once per press however many steps the frame holds.
  if (!automaticGearbox && shiftKeyFrame_ != World().Time().frameCount) {
    shiftKeyFrame_ = World().Time().frameCount;
    const bool up = in.GetKeyDown(Key::LeftShift) || in.GetPadButtonDown(eng::PadButton::RightShoulder);
    const bool down = in.GetKeyDown(Key::LeftCtrl) || in.GetPadButtonDown(eng::PadButton::LeftShoulder);
    const int target = shifting_ ? shiftTarget_ : gear_;
    if (up) ChangeGear(target + 1);
    else if (down) ChangeGear(target - 1);
  }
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

void CarController::Drive(float dt) {
  eng::RaycastVehicle* v = vehicle_.get();
  eng::RigidBody* body = body_.get();
  if (!v || !body) {
    UpdateEngine(dt, 0, 0.34f);
    return;
  }
  const int n = v->WheelCount();
  if (n == 0) return;
  const eng::SceneObject& self = Owner();
  const Vec3 velocity = body->Velocity();
  const Vec3 fwd = self.Forward(), up = self.Up(), right = self.Right();
  const float vf = velocity.Dot(fwd);
  const float vr = velocity.Dot(right);
  const float speedKmh = velocity.Length() * kMsToKmh;
  const float mass = std::max(1.0f, body->mass);

  // Which wheels steer and drive: as flagged, else the front ones steer and the rear ones drive.
  bool anySteered = false, anyDriven = false;
  float radius = 0, minZ = 1e9f, maxZ = -1e9f;
  int frontCount = 0, rearCount = 0;
  for (const eng::WheelSettings& w : v->wheels) {
    anySteered |= w.steered;
    anyDriven |= w.driven;
    minZ = std::min(minZ, w.connection.z);
    maxZ = std::max(maxZ, w.connection.z);
    (w.front ? frontCount : rearCount)++;
  }
  auto steers = [&](const eng::WheelSettings& w) { return anySteered ? w.steered : w.front; };
  auto drives = [&](const eng::WheelSettings& w) { return anyDriven ? w.driven : !w.front; };
  int driven = 0, drivenGrounded = 0;
  for (int i = 0; i < n; ++i) {
    const eng::WheelSettings& w = v->wheels[static_cast<size_t>(i)];
    if (!drives(w)) continue;
    ++driven;
    radius += w.radius;
    if (v->Contact(i).grounded) ++drivenGrounded;
  }
  radius = driven ? radius / static_cast<float>(driven) : v->wheels[0].radius;
  const float wheelbase = std::max(0.5f, maxZ - minZ);
  const int grounded = v->GroundedCount();

  // Inputs as they act: nothing drives a frozen car, only code's brake holds it.
  float gas = std::clamp(gasInput, 0.0f, 1.0f);
  float brake = std::clamp(brakeInput, 0.0f, 1.0f);
  float hand = std::clamp(handbrakeInput, 0.0f, 1.0f);
  float steer = std::clamp(steerInput, -1.0f, 1.0f);
  if (!canControl) {
    gas = 0;
    hand = 0;
    steer = 0;
  }
  throttle_ = running_ && !shifting_ ? gas : 0.0f;

  // Automatic gearbox: forward gears by the revs.
  if (automaticGearbox && running_ && !shifting_ && gear_ >= 0) {
    const int top = static_cast<int>(gearRatios.size()) - 1;
    if (rpm_ > upshiftRpm && gear_ < top && gas > 0.1f && vf > 0) ChangeGear(gear_ + 1);
    else if (rpm_ < downshiftRpm && gear_ > 0) ChangeGear(gear_ - 1);
  }
  UpdateEngine(dt, vf, radius);

  // Drive force at the tyres.
  float drive = 0;
  if (running_ && !shifting_ && throttle_ > 0 && rpm_ < maxEngineRpm) {
    const float torque = TorqueAt(std::max(rpm_, idleRpm)) * handling_.power * throttle_;
    drive = torque * GearRatio() * finalDrive * drivetrainEfficiency / std::max(0.01f, radius);
    // The governor: no drive past the top speed for the direction.
    const float top = gear_ < 0 ? maxReverseSpeed : maxSpeed;
    const float along = gear_ < 0 ? -vf : vf;
    drive *= eng::Clamp01((top - along * kMsToKmh) / 5.0f);
    if (gear_ < 0) drive = -drive;
  }
  float engineBrake = 0;
  if (running_ && !shifting_ && throttle_ < 0.05f)
    engineBrake = engineBrakeTorque * (rpm_ / std::max(1.0f, maxEngineRpm)) * GearRatio() * finalDrive / std::max(0.01f, radius);

  // Steering: a limit falling with speed, help along a slide, a rate the wheels turn at.
  float target = steer * SteerLimit(speedKmh);
  if (handling_.counterSteer > 0 && vf > 5) {
    const float slipAngle = std::atan2(vr, vf) * eng::kRadToDeg;
    target += handling_.counterSteer * slipAngle;
  }
  target = std::clamp(target, -maxSteerAngle, maxSteerAngle);
  steerAngle_ = MoveTowards(steerAngle_, target, steerSpeed * dt);

  const float hold = (std::fabs(vf) < kHoldSpeed && throttle_ < 0.05f) ? 0.5f * mass * kGravity / static_cast<float>(n) : 0.0f;
  for (int i = 0; i < n; ++i) {
    const eng::WheelSettings& w = v->wheels[static_cast<size_t>(i)];
    const eng::WheelContact& c = v->Contact(i);
    const float grip = w.frictionSlip * c.load;
    v->SetSteerAngle(i, steers(w) ? steerAngle_ : 0.0f);

    float force = 0;
    if (drives(w) && drive != 0) {
      force = drive / static_cast<float>(drivenGrounded > 0 ? drivenGrounded : driven);
      if (!c.grounded && drivenGrounded > 0) force = 0;
      if (handling_.tractionControl > 0 && c.grounded) {
        // What the tyre has left beside the cornering it is doing.
        const float limit = handling_.tractionControl * grip;
        const float cap = std::sqrt(std::max(0.0f, limit * limit - c.sideForce * c.sideForce));
        force = std::clamp(force, -cap, cap);
      }
    }
    v->SetEngineForce(i, force);

    const int axleCount = w.front ? frontCount : rearCount;
    float b = brake * brakeForce * (w.front ? frontBrakeShare : 1 - frontBrakeShare) / static_cast<float>(std::max(1, axleCount));
    if (handling_.antiLock > 0 && c.grounded) {
      const float limit = handling_.antiLock * grip;
      b = std::min(b, std::sqrt(std::max(0.0f, limit * limit - c.sideForce * c.sideForce)));
    }
    if (!w.front) b += hand * handbrakeForce / static_cast<float>(std::max(1, rearCount));
    if (drives(w) && driven > 0) b += engineBrake / static_cast<float>(driven);
    b = std::max(b, hold);
    v->SetBrake(i, b);
  }

  // Resistance, downforce and the aids that act on the body.
  const float speed = velocity.Length();
  if (speed > 0.05f) {
    const float resist = airDrag * speed * speed + (grounded > 0 ? rollingResistance * mass * kGravity : 0.0f);
    body->AddForce(velocity * (-resist / speed));
  }
  if (handling_.downforce > 0 && grounded > 0) body->AddForce(up * (-handling_.downforce * vf * vf));

  const Vec3 spin = body->AngularVelocity();
  if (grounded >= 2 && std::fabs(vf) > 3) {
    const float yaw = spin.Dot(up);
    const float wanted = vf * std::tan(steerAngle_ * eng::kDegToRad) / wheelbase;
    if (handling_.steerHelp > 0) {
      const float band = 0.15f + 0.2f * std::fabs(wanted);
      const float excess = yaw - std::clamp(yaw, wanted - band, wanted + band);
      if (excess != 0) body->AddTorque(up * (-excess * handling_.steerHelp * 8.0f), eng::ForceMode::Acceleration);
    }
    if (handling_.driftAssist > 0) {
      // Into a slide with the steering, held there by a push along the travel, and caught before
      // it turns into a spin.
      const float slip = std::atan2(vr, std::fabs(vf));
      const float held = 20 * eng::kDegToRad, caught = 35 * eng::kDegToRad;
      if ((std::fabs(slip) > 0.08f || hand > 0.5f) && std::fabs(slip) < held)
        body->AddTorque(up * (steer * handling_.driftAssist * 1.5f), eng::ForceMode::Acceleration);
      if (std::fabs(slip) > caught)
        body->AddTorque(up * (std::copysign(std::fabs(slip) - caught, slip) * handling_.driftAssist * 6.0f), eng::ForceMode::Acceleration);
      if (gas > 0.3f && std::fabs(slip) > 0.08f)
        body->AddForce(velocity.Normalized() * (handling_.driftAssist * mass * 2.5f * std::fabs(std::sin(slip))));
    }
  }
  if (grounded == 0 && handling_.airControl > 0) {
    const Vec3 tumble = spin - up * spin.Dot(up);
    body->AddTorque(tumble * -handling_.airControl, eng::ForceMode::Acceleration);
  }
  if (handling_.uprightAssist > 0 && grounded > 0 && grounded < n) {
    // Leaning hard on one side: a push back onto all wheels.
    const float lean = std::acos(std::clamp(up.Dot(Vec3::Up()), -1.0f, 1.0f));
    const float beyond = lean - 30 * eng::kDegToRad;
    if (beyond > 0) {
      const Vec3 axis = up.Cross(Vec3::Up()).Normalized();
      body->AddTorque(axis * (beyond * handling_.uprightAssist), eng::ForceMode::Acceleration);
    }
  }
}

// ---- each frame: lamps and sounds -----------------------------------------------------------------

void CarController::OnFrame() {
  UpdateLamps(World().Time().deltaTime);
  UpdateSounds();
}

void CarController::SetLamps(std::vector<Lamp>& lamps, bool on) {
  for (Lamp& l : lamps) {
    eng::SceneObject* o = l.object.get();
    if (!o || l.lit == static_cast<int>(on)) continue;
    l.lit = on ? 1 : 0;
    bool hasLight = false;
    for (const auto& c : o->Components())
      if (IsLight(*c)) {
        c->SetEnabled(on);
        hasLight = true;
      }
    if (!hasLight) o->SetActive(on);
  }
}

void CarController::UpdateLamps(float dt) {
  blinkClock_ += dt;
  const float period = std::max(0.05f, indicatorPeriod);
  const bool phase = std::fmod(blinkClock_, period) < period * 0.5f;
  const bool leftOn = (indicatorMode == IndicatorMode::Left || indicatorMode == IndicatorMode::All) && phase;
  const bool rightOn = (indicatorMode == IndicatorMode::Right || indicatorMode == IndicatorMode::All) && phase;
  SetLamps(left_, leftOn);
  SetLamps(right_, rightOn);
  SetLamps(high_, highBeam);
  SetLamps(brake_, brakeInput > 0.05f || (canControl && handbrakeInput > 0.05f));
  SetLamps(reverse_, gear_ < 0);
}

void CarController::UpdateSounds() {
  if (eng::AudioSource* s = engineSound.get()) {
    if (running_ || starting_) {
      if (!s->IsPlaying()) s->Play();
      s->pitch = 0.4f + 1.6f * eng::Clamp01(rpm_ / std::max(1.0f, maxEngineRpm));
      s->volume = 0.35f + 0.65f * throttle_;
    } else if (s->IsPlaying()) {
      s->Stop();
    }
  }
  if (eng::AudioSource* s = tyreSound.get()) {
    float loud = 0;
    if (const eng::RaycastVehicle* v = vehicle_.get())
      for (int i = 0; i < v->WheelCount(); ++i) {
        const eng::WheelContact& c = v->Contact(i);
        if (!c.grounded) continue;
        loud = std::max(loud, std::max((c.slip - 0.1f) * 2.0f, (std::fabs(c.sideSpeed) - 1.5f) / 5.0f));
      }
    loud = eng::Clamp01(loud);
    if (loud > 0.05f && Speed() > 4) {
      if (!s->IsPlaying()) s->Play();
      s->volume = loud;
      s->pitch = 0.9f + 0.2f * loud;
    } else if (s->IsPlaying()) {
      s->Stop();
    }
  }
}

// ---- damage ---------------------------------------------------------------------------------------

void CarController::OnContactBegin(const eng::Contact& contact) {
  const float impact = std::fabs(contact.relativeVelocity.Dot(contact.normal));
  if (!externalInput && impact > 2.5f)
    World().Single<eng::Input>().Rumble(eng::Clamp01(impact / 15.0f), 0.1f + 0.02f * std::min(impact, 20.0f));
  if (!damageEnabled || impact <= damageThreshold) return;
  // The contact's normal points into this car: the dent goes that way.
  Dent(contact.point, contact.normal, std::min(maxDeformation, (impact - damageThreshold) * deformPerSpeed));
}

CarController::Dented* CarController::DentedOf(eng::MeshFilter& filter) {
  for (Dented& d : dented_)
    if (d.filter == &filter) return &d;
  if (!filter.mesh) return nullptr;
  eng::Mesh& own = filter.OwnMesh();
  dented_.push_back({&filter, &own, own.positions});
  return &dented_.back();
}

void CarController::Dent(Vec3 point, Vec3 inward, float depth) {
  if (depth <= 0 || inward.Length() < 1e-6f) return;
  std::vector<eng::MeshFilter*> targets;
  for (const auto& r : deformMeshes)
    if (r) targets.push_back(r.get());
  for (const auto& r : partMeshes_)
    if (r && std::find(targets.begin(), targets.end(), r.get()) == targets.end()) targets.push_back(r.get());
  const float radius = std::max(0.01f, deformRadius);
  for (eng::MeshFilter* f : targets) {
    Dented* d = DentedOf(*f);
    if (!d) continue;
    eng::Mesh& mesh = *d->mesh;
    if (d->original.size() != mesh.positions.size()) d->original = mesh.positions;
    const eng::SceneObject& o = f->Owner();
    const Vec3 local = o.InverseTransformPoint(point);
    // The push in the mesh's own space (its scale divides out).
    const Vec3 scale = o.LossyScale();
    Vec3 dir = o.Rotation().Inverse() * inward.Normalized();
    dir = {dir.x / (scale.x != 0 ? scale.x : 1), dir.y / (scale.y != 0 ? scale.y : 1), dir.z / (scale.z != 0 ? scale.z : 1)};
    const float worldRadiusToLocal = 1.0f / std::max(1e-3f, std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)}));
    const float r = radius * worldRadiusToLocal;
    bool changed = false;
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
      Vec3& p = mesh.positions[i];
      const float dist = (p - local).Length();
      if (dist >= r) continue;
      const float fall = (1 - dist / r) * (1 - dist / r);
      Vec3 moved = p + dir * (depth * fall);
      Vec3 offset = moved - d->original[i];
      const float limit = maxDeformation * worldRadiusToLocal;
      if (offset.Length() > limit) moved = d->original[i] + offset.Normalized() * limit;
      p = moved;
      changed = true;
    }
    if (changed) {
      if (!mesh.normals.empty()) mesh.RecalculateNormals();
      mesh.MarkChanged();
    }
  }
}

void CarController::RepairDamage() {
  for (Dented& d : dented_) {
    if (!d.filter || d.mesh->positions.size() != d.original.size()) continue;
    d.mesh->positions = d.original;
    if (!d.mesh->normals.empty()) d.mesh->RecalculateNormals();
    d.mesh->MarkChanged();
  }
}

void CarController::SetDeformMeshesLength(int32_t length) {
  givenParts_.clear();
  givenParts_.reserve(static_cast<size_t>(std::max(0, length)));
}

void CarController::SetDeformMeshes(eng::Ref<eng::MeshFilter> mesh) {
  if (mesh) givenParts_.push_back(mesh);
}

void CarController::ResetDeformMeshes() { givenParts_.clear(); }

void CarController::SetDeformation() { partMeshes_ = givenParts_; }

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
  t.Field("highSpeedSteerAngle", &CarController::highSpeedSteerAngle).Field("highSpeedSteerAt", &CarController::highSpeedSteerAt);
  t.Field("steerSpeed", &CarController::steerSpeed).Field("brakeForce", &CarController::brakeForce);
  t.Field("steeringWheelLock", &CarController::steeringWheelLock);
  t.Field("frontBrakeShare", &CarController::frontBrakeShare).Field("handbrakeForce", &CarController::handbrakeForce);
  t.Field("airDrag", &CarController::airDrag).Field("rollingResistance", &CarController::rollingResistance);
  t.Field("customHandling", &CarController::customHandling);
  t.Field("canControl", &CarController::canControl).Field("externalInput", &CarController::externalInput);
  t.Field("damageEnabled", &CarController::damageEnabled).Field("highBeam", &CarController::highBeam);
  t.Field("indicatorMode", &CarController::indicatorMode).Field("indicatorPeriod", &CarController::indicatorPeriod);
  t.Field("gasInput", &CarController::gasInput).Field("brakeInput", &CarController::brakeInput);
  t.Field("steerInput", &CarController::steerInput).Field("handbrakeInput", &CarController::handbrakeInput);
  t.Field("leftIndicators", &CarController::leftIndicators).Field("rightIndicators", &CarController::rightIndicators);
  t.Field("highBeamLamps", &CarController::highBeamLamps).Field("brakeLamps", &CarController::brakeLamps);
  t.Field("reverseLamps", &CarController::reverseLamps);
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

// ---- on-screen pedals -----------------------------------------------------------------------------

void OnScreenPedals::Set(bool VehicleSettings::ScreenInput::*button, bool down) {
  VehicleSettings::Instance().screenInput.*button = down;
}

void OnScreenPedals::OnDisable() {
  VehicleSettings::ScreenInput& s = VehicleSettings::Instance().screenInput;
  s.gas = s.brake = s.left = s.right = s.handbrake = false;
}

void OnScreenPedals::Describe(eng::TypeBuilder<OnScreenPedals>& t) {
  t.Method("OnGasDown", &OnScreenPedals::OnGasDown).Method("OnGasUp", &OnScreenPedals::OnGasUp);
  t.Method("OnBrakeDown", &OnScreenPedals::OnBrakeDown).Method("OnBrakeUp", &OnScreenPedals::OnBrakeUp);
  t.Method("OnLeftDown", &OnScreenPedals::OnLeftDown).Method("OnLeftUp", &OnScreenPedals::OnLeftUp);
  t.Method("OnRightDown", &OnScreenPedals::OnRightDown).Method("OnRightUp", &OnScreenPedals::OnRightUp);
  t.Method("OnHandbrakeDown", &OnScreenPedals::OnHandbrakeDown).Method("OnHandbrakeUp", &OnScreenPedals::OnHandbrakeUp);
  t.Method("GasPressed", &OnScreenPedals::GasPressed).Method("BrakePressed", &OnScreenPedals::BrakePressed);
}
