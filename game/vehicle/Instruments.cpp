// Needle gauges: the angle mapping, the read-out texts, and the three gauge components.
#include "vehicle/Instruments.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "vehicle/CarController.h"
#include "vehicle/PlayerSession.h"

namespace gauge {

float NeedleAngle(float value, float fullScale, float minAngle, float maxAngle) {
  float f = std::fabs(value / fullScale);
  // Needs its own test because NaN compares false with everything and would slip past the check
  // below. A NaN value therefore also reads as empty.
  if (std::isnan(f)) f = 0;  // 0 / 0: nothing on an empty scale
  if (f > 1) f = 1;          // also catches x / 0 = infinity
  // A value of 75 on a scale of 150 from −90 to 180 degrees gives −90 + 270 × 0.5 = 45. `minAngle`
  // may be larger than `maxAngle`; the needle then sweeps the other way.
  return minAngle + (maxAngle - minAngle) * f;
}

void TurnNeedle(eng::SceneObject& needle, float angle) {
  // The rotation is set outright and not added to the last one, so calling this on each frame
  // builds up no drift.
  needle.SetLocalRotation(eng::Quat::AngleAxis(-angle, {0, 0, 1}));
}

std::string RpmText(float rpm) {
  char buf[32];
  // to_chars writes no terminating zero, so the string is built from the range up to `r.ptr`.
  // 850.5 gives "850.5 rpm".
  const auto r = std::to_chars(buf, buf + sizeof buf, rpm);
  return std::string(buf, r.ptr) + " rpm";
}

// The factor is 1 because the speed is already in km/h; 87.9 reads "87 km/h".
std::string SpeedReadout(float kmh) { return SpeedText(kmh, 1) + " km/h"; }

std::string SpeedText(float speed, float multiplier) {
  // The product of two floats fits a double exactly, so truncation does not act on an already
  // rounded result. It goes towards zero: −12.7 becomes −12 and is shown as 12.
  const double v = std::trunc(static_cast<double>(speed) * static_cast<double>(multiplier));
  // Truncated into the 32-bit range first, as the read-out is an integer; NaN reads as 0.
  int64_t n = 0;
  // The limits are tested before the cast, since converting an out-of-range double to an integer
  // is undefined. Infinities end at the limits too.
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) n = std::numeric_limits<int32_t>::max();
  else if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) n = std::numeric_limits<int32_t>::min();
  else if (!std::isnan(v)) n = static_cast<int64_t>(v);
  // `n` is 64 bits wide so that the lowest 32-bit value can be negated: it shows as 2147483648.
  return std::to_string(n < 0 ? -n : n);
}

}  // namespace gauge

namespace {

/// The driving session on the object tagged "MAIN"; null (with a warning naming `who`) when none.
PlayerSession* FindSession(const eng::Component& who) {
  PlayerSession* session = PlayerSession::OnMain(who.World());
  if (!session)
    eng::log::Warning(std::string(who.Type().name) + " on " + who.Owner().Path() +
                      ": no driving session on an object tagged MAIN");
  return session;
}

}  // namespace

// ---- Dashboard ------------------------------------------------------------------------------------

void Dashboard::DeviceConfig::Describe(eng::TypeBuilder<DeviceConfig>& t) {
  t.Field("transform", &DeviceConfig::transform).Field("uiPresentation", &DeviceConfig::uiPresentation);
  t.Field("minAngle", &DeviceConfig::minAngle).Field("maxAngle", &DeviceConfig::maxAngle);
}

void Dashboard::Describe(eng::TypeBuilder<Dashboard>& t) {
  t.Field("tahometer", &Dashboard::tahometer).Field("speedometer", &Dashboard::speedometer);
  t.Field("barometer", &Dashboard::barometer).Field("speedMultiplier", &Dashboard::speedMultiplier);
}

void Dashboard::OnStart() {
  // Looked up only here; if the object has no controller at start, OnAfterFrame returns early on
  // each frame and the gauges stay as they are.
  controller_ = Owner().Get<CarController>();
  if (!controller_) eng::log::Warning("Dashboard on " + Owner().Path() + ": no CarController on its object");
}

void Dashboard::OnAfterFrame() {
  const CarController* car = controller_.get();
  if (!car) return;
  if (eng::SceneObject* needle = tahometer.transform.get()) {
    // Read once, so the needle and its label show the same value.
    const float rpm = car->EngineRpm();
    gauge::TurnNeedle(*needle, gauge::NeedleAngle(rpm, car->MaxEngineRpm(), tahometer.minAngle, tahometer.maxAngle));
    if (eng::ui::Text* label = tahometer.uiPresentation.get()) label->text = gauge::RpmText(rpm);
  }
  if (eng::SceneObject* needle = speedometer.transform.get()) {
    const float speed = car->Speed();
    gauge::TurnNeedle(*needle, gauge::NeedleAngle(speed, car->MaxSpeed(), speedometer.minAngle, speedometer.maxAngle));
    // The multiplier reaches the text only. With 0.5, a speed of 87 reads "43" while the needle
    // still stands at 87 on the car's own scale.
    if (eng::ui::Text* label = speedometer.uiPresentation.get()) label->text = gauge::SpeedText(speed, speedMultiplier);
  }
}

// ---- Speedometr -----------------------------------------------------------------------------------

void Speedometr::Describe(eng::TypeBuilder<Speedometr>& t) {
  t.Field("currentSpeed", &Speedometr::currentSpeed).Field("topSpeed", &Speedometr::topSpeed);
  t.Field("minAnglePointer", &Speedometr::minAnglePointer).Field("maxAnglePointer", &Speedometr::maxAnglePointer);
  t.Field("image", &Speedometr::image).Field("frameCounter", &Speedometr::frameCounter);
  t.Field("readout", &Speedometr::readout);
}

void Speedometr::OnStart() {
  if (!image) image = &Owner();
  PlayerSession* session = FindSession(*this);
  // The session is sought only at start. If there is none, Measure has nothing to ask later and
  // the needle keeps showing `currentSpeed` as the scene set it.
  session_ = PlayerSession::AsComponent(session);
  if (session) playerCar_ = session->GetPlayerCar();
}

void Speedometr::Measure() {
  // The session may spawn its car after this gauge started, or replace it: ask again while none.
  if (!playerCar_)
    if (PlayerSession* s = PlayerSession::Of(session_.get())) playerCar_ = s->GetPlayerCar();
  const eng::SceneObject* car = playerCar_.get();
  // Without a car the last measurement stands, whereas a car without a rigid body measures as 0.
  if (!car) return;
  const eng::RigidBody* body = car->Get<eng::RigidBody>();
  const eng::Vec3 v = body ? body->Velocity() : eng::Vec3{};
  // Ground speed: motion along the car's up axis (falling, a jump) does not count.
  const float forward = v.Dot(car->Forward());
  const float right = v.Dot(car->Right());
  // Combines the two ground components by Pythagoras and turns m/s into km/h: 3 forward and 4
  // sideways give 5 m/s, or 18 km/h. Reversing counts as positive.
  currentSpeed = std::sqrt(forward * forward + right * right) * 3.6f;
}

void Speedometr::OnFrame() {
  // Starting from 0, the counter reaches 1 and 2 on the first two frames and 3 on the third, which
  // resets it and measures. In between, the needle is redrawn from the last value.
  if (++frameCounter > 2) {
    frameCounter = 0;
    Measure();
  }
  if (eng::SceneObject* needle = image.get())
    gauge::TurnNeedle(*needle, gauge::NeedleAngle(currentSpeed, topSpeed, static_cast<float>(minAnglePointer),
                                                  static_cast<float>(maxAnglePointer)));
  if (eng::ui::Text* text = readout.get()) text->text = gauge::SpeedReadout(currentSpeed);
}

// ---- Tachometr ------------------------------------------------------------------------------------

void Tachometr::Describe(eng::TypeBuilder<Tachometr>& t) {
  t.Field("topRPM", &Tachometr::topRPM);
  t.Field("minAnglePointer", &Tachometr::minAnglePointer).Field("maxAnglePointer", &Tachometr::maxAnglePointer);
  t.Field("image", &Tachometr::image);
  t.Method("CurrentRPM", &Tachometr::CurrentRPM).Method("SetCurrentRPM", &Tachometr::SetCurrentRPM);
}

void Tachometr::OnStart() {
  if (!image) image = &Owner();
  // Asked once, with no retry; OnFrame does not need the car.
  if (PlayerSession* s = FindSession(*this)) playerCar_ = s->GetPlayerCar();
}

void Tachometr::OnFrame() {
  // Works purely from the value given to SetCurrentRPM: 4000 on the default scale of 8000 is half
  // way, 45 degrees, and anything above 8000 stays pinned at 180.
  if (eng::SceneObject* needle = image.get())
    gauge::TurnNeedle(*needle, gauge::NeedleAngle(currentRpm_, topRPM, static_cast<float>(minAnglePointer),
                                                  static_cast<float>(maxAnglePointer)));
}
