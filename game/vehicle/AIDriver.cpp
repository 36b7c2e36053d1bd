// The computer driver: route following, curve and obstacle speeds, and getting unstuck.
#include "vehicle/AIDriver.h"

#include <algorithm>
#include <cmath>

#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"

using eng::Vec3;

namespace {

constexpr float kNear = 3;  // m: this close to a waypoint counts as passing it, whatever the side
// More than 3 s of throttle without movement starts 1.5 s of reversing.
constexpr float kStuckSeconds = 3, kReverseSeconds = 1.5f;

// Drops the height, so distances and angles are measured on the ground plane.
Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }

}  // namespace

// Leaves the gear alone: if this cuts a reversing spell short, the next OnFixedStep finds the car
// in reverse and asks for gear 0.
void AIDriver::Reset() {
  currentWaypoint = 0;
  passedWaypoints = 0;
  lap = 0;
  waypointPassRadius = kDefaultPassRadius;
  ignoreWaypoints = false;
  stuckTime_ = reverseTime_ = 0;
}

void AIDriver::OnEnable() {
  controller_ = Owner().Get<CarController>();
  stuckTime_ = reverseTime_ = 0;
  if (CarController* car = controller_.get()) {
    // Keeps the controller from reading its own input over the values written here.
    car->externalInput = true;
    car->StartEngine();
  }
}

// externalInput stays set, so the controller does not read its own input and the full brake holds.
void AIDriver::OnDisable() {
  if (CarController* car = controller_.get()) {
    car->gasInput = 0;
    car->steerInput = 0;
    car->brakeInput = 1;
  }
}

// Runs every fixed step, so waypoints moved, added or removed count from the next one. With no
// container the route is empty and the car brakes to a stop.
void AIDriver::ReadRoute() {
  route_.clear();
  if (const eng::SceneObject* c = waypointsContainer.get())
    for (const auto& child : c->Children()) route_.push_back(child->Position());
}

// The route must not be empty. On a loop of 4, index -1 gives (-1 + 4) % 4 = 3, the last waypoint;
// an open route holds at its ends instead.
Vec3 AIDriver::Point(int index) const {
  const int n = static_cast<int>(route_.size());
  if (loop) return route_[static_cast<size_t>(((index % n) + n) % n)];
  return route_[static_cast<size_t>(std::clamp(index, 0, n - 1))];
}

// Passes at most one waypoint a call, and runs before AimPoint and RouteSpeed because both start
// from currentWaypoint.
void AIDriver::CountPassing(Vec3 position) {
  const int n = static_cast<int>(route_.size());
  if (n == 0 || (!loop && currentWaypoint >= n)) return;
  const int i = loop ? ((currentWaypoint % n) + n) % n : std::max(0, currentWaypoint);
  const Vec3 wp = route_[static_cast<size_t>(i)];
  // The line that counts is square to the route's direction at the waypoint.
  Vec3 in = n > 1 ? Flat(wp - Point(i - 1)) : Vec3{};
  Vec3 out = n > 1 ? Flat(Point(i + 1) - wp) : Vec3{};
  // The ends of an open route have one leg only; Point clamps there and gives a zero vector, so
  // the other leg's direction stands in.
  if (!loop && i == 0) in = out;
  if (!loop && i == n - 1) out = in;
  // The sum of the unit directions halves the corner: in along z and out along x give a line at 45
  // degrees. In a full turn back the two cancel, and the incoming leg decides.
  Vec3 dir = in.Normalized() + out.Normalized();
  if (dir.Length() < 1e-3f) dir = in;
  const Vec3 offset = Flat(position - wp);
  const float distance = offset.Length();
  const bool crossed = offset.Dot(dir) >= 0;
  // With a radius of 40, a car 10 m away passes only once it is over the line, while one 2 m away
  // passes on either side.
  if (distance >= kNear && !(distance < waypointPassRadius && crossed)) return;
  ++passedWaypoints;
  currentWaypoint = i + 1;
  // An open route leaves currentWaypoint at the waypoint count, which marks it finished:
  // OnFixedStep then keeps the target speed at 0.
  if (currentWaypoint >= n) {
    ++lap;
    if (loop) currentWaypoint = 0;
  }
}

// With the defaults 10 m/s looks 7 + 6 = 13 m ahead, and from 30 m/s on it stays at 25 m.
float AIDriver::LookAhead(float speed) { return std::clamp(minLookAhead + speed * lookAheadTime, minLookAhead, maxLookAhead); }

Vec3 AIDriver::AimPoint(Vec3 position, float lookAhead) const {
  const int n = static_cast<int>(route_.size());
  const int cur = loop ? currentWaypoint : std::min(currentWaypoint, n - 1);
  // Before an open route's first waypoint there is no leg behind, so the leg starts at the car
  // itself.
  const Vec3 a = (loop || cur > 0) ? Point(cur - 1) : position;
  const Vec3 b = Point(cur);
  // From the nearest point of the leg it is on, along the route.
  const Vec3 ab = Flat(b - a);
  const float len2 = ab.Dot(ab);
  // A leg without length counts as finished, which also avoids dividing by 0.
  const float t = len2 > 1e-6f ? std::clamp(Flat(position - a).Dot(ab) / len2, 0.0f, 1.0f) : 1.0f;
  Vec3 at = a + (b - a) * t;
  float remaining = lookAhead;
  int index = cur;
  // The bound ends the walk even when a loop is shorter than the look-ahead or its waypoints
  // coincide.
  for (int k = 0; k < n + 1; ++k) {
    const Vec3 next = Point(index);
    const Vec3 leg = next - at;
    const float l = Flat(leg).Length();
    // Only legs shorter than `remaining` are taken off it, so it stays above 0 and so does l in
    // this division.
    if (l >= remaining) return at + leg * (remaining / l);
    remaining -= l;
    at = next;
    ++index;
    if (!loop && index >= n) break;
  }
  return at;
}

// The lowest speed that up to five waypoints ahead allow, each worked back to the car by v² =
// corner² + 2 · deceleration · distance.
float AIDriver::RouteSpeed(Vec3 position) const {
  float speed = maxSpeed / 3.6f;
  const int n = static_cast<int>(route_.size());
  if (n < 2) return speed;
  const int cur = loop ? currentWaypoint : std::min(currentWaypoint, n - 1);
  float distance = Flat(Point(cur) - position).Length();
  for (int k = 0; k < 5 && k < n; ++k) {
    const int j = cur + k;
    if (!loop && j >= n - 1) {
      // The end of an open route: stop there.
      speed = std::min(speed, std::sqrt(2 * brakeDeceleration * std::max(0.0f, distance - 2)));
      break;
    }
    const Vec3 in = Flat(Point(j) - Point(j - 1)), out = Flat(Point(j + 1) - Point(j));
    const float li = in.Length(), lo = out.Length();
    if ((loop || j > 0) && li > 1e-3f && lo > 1e-3f) {
      const float turn = std::acos(std::clamp(in.Dot(out) / (li * lo), -1.0f, 1.0f));
      if (turn > 0.05f) {
        // The arc that fits the corner, cut at half the shorter leg.
        const float radius = 0.5f * std::min(li, lo) / std::tan(turn * 0.5f);
        // A right angle between 20 m legs gives a radius of 10 m and sqrt(6 · 10) = 7.7 m/s; 30 m
        // before it, about 20.5 m/s is still allowed.
        const float corner = std::sqrt(cornerGrip * radius);
        speed = std::min(speed, std::sqrt(corner * corner + 2 * brakeDeceleration * distance));
      }
    }
    distance += lo;
  }
  return speed;
}

void AIDriver::OnFixedStep() {
  CarController* car = controller_.get();
  if (!car) {
    controller_ = Owner().Get<CarController>();
    car = controller_.get();
    if (!car) return;
  }
  car->externalInput = true;
  const float dt = World().Time().fixedDeltaTime;
  ++steps_;
  ReadRoute();

  const eng::SceneObject& self = Owner();
  const Vec3 position = self.Position();
  const eng::RaycastVehicle* vehicle = car->Vehicle();
  const float speedKmh = car->Speed();
  const float vf = vehicle ? vehicle->ForwardSpeed() : speedKmh / 3.6f;
  const float topSpeed = maxSpeed / 3.6f;

  // With nothing to head for, the aim straight ahead keeps the wheels straight while the target of
  // 0 brakes.
  Vec3 aim = position + self.Forward() * 10.0f;
  float target = 0;
  if (ignoreWaypoints) {
    if (const eng::SceneObject* t = followTarget.get()) {
      aim = t->Position();
      const float gap = Flat(aim - position).Length() - stopGap;
      target = std::min(topSpeed, std::sqrt(2 * brakeDeceleration * std::max(0.0f, gap)));
    }
  } else if (!route_.empty()) {
    CountPassing(position);
    if (loop || currentWaypoint < static_cast<int>(route_.size())) {
      aim = AimPoint(position, LookAhead(std::fabs(vf)));
      target = RouteSpeed(position);
    }
  }

  // What is ahead, along the way the wheels point.
  obstacle_ = -1;
  if (vehicle) {
    const Vec3 origin = self.TransformPoint(sensorOffset);
    const Vec3 dir = self.Rotation() * (eng::Quat::AngleAxis(car->SteerAngle() * 0.5f, Vec3::Up()) * Vec3::Forward());
    const float v = std::max(0.0f, vf);
    // Braking distance with 30% to spare, plus nose, gap and 4 m: at 12 m/s 1.2 + 4 + 4 + 15.6 =
    // 24.8 m.
    const float reach = std::min(sensorLength, noseLength + stopGap + 4 + v * v / (2 * brakeDeceleration) * 1.3f);
    // The road and ramps do not count, only what stands up from them.
    if (auto hit = vehicle->SensorRay(origin, dir, reach, obstacleMask); hit && hit->normal.y < 0.7f)
      obstacle_ = std::max(0.0f, hit->distance - noseLength);
  }
  // Something 7 m ahead with a gap of 4 allows sqrt(2 · 6 · 3) = 6 m/s; at 4 m or less the car
  // stops.
  if (obstacle_ >= 0)
    target = std::min(target, obstacle_ <= stopGap ? 0.0f : std::sqrt(2 * brakeDeceleration * (obstacle_ - stopGap)));
  targetSpeed_ = target;

  const Vec3 local = self.InverseTransformPoint(aim);
  const float angle = std::atan2(local.x, local.z) * eng::kRadToDeg;
  // Measured against the lock available at this speed: with a limit of 20 degrees, an aim 10
  // degrees to the right gives 0.5.
  float steer = std::clamp(angle / std::max(1.0f, car->SteerLimit(speedKmh)), -1.0f, 1.0f);

  // Stuck against something it cannot see: back off for a moment, wheels the other way.
  if (reverseTime_ > 0) {
    reverseTime_ -= dt;
    // Not asked again during a shift, because ChangeGear restarts the shift delay and a call on
    // each step would never let it finish.
    if (car->CurrentGear() >= 0 && !car->Shifting()) car->ChangeGear(-1);
    // The throttle stays shut until reverse is in, or the car would push forward again.
    car->gasInput = car->CurrentGear() < 0 ? 0.6f : 0.0f;
    car->brakeInput = 0;
    car->steerInput = -steer;
    car->handbrakeInput = 0;
    if (reverseTime_ <= 0) car->ChangeGear(0);
    return;
  }
  if (car->CurrentGear() < 0 && !car->Shifting()) car->ChangeGear(0);

  float gas = 0, brake = 0;
  const float error = target - vf;
  if (target < 0.3f) {
    brake = std::clamp(0.3f + std::fabs(vf) * 0.2f, 0.3f, 1.0f);  // stopping: never a creep
  } else if (error > 0) {
    gas = std::clamp(0.3f + error * 0.3f, 0.0f, 1.0f);
  } else if (error < -1.0f) {
    // Up to 1 m/s too fast is left to the light throttle below, so the pedals do not alternate
    // around the target; 2 m/s too fast brakes at 0.7.
    brake = std::clamp(-error * 0.35f, 0.15f, 1.0f);
  } else {
    gas = std::clamp(0.15f + error * 0.1f, 0.0f, 0.4f);
  }
  car->gasInput = gas;
  car->brakeInput = brake;
  car->steerInput = steer;
  car->handbrakeInput = 0;

  // A car held by an obstacle its ray sees is waiting, not stuck. One step that fails this test
  // starts the count again.
  if (gas > 0.5f && std::fabs(vf) < 0.3f && obstacle_ < 0 && car->EngineRunning()) stuckTime_ += dt;
  else stuckTime_ = 0;
  if (stuckTime_ > kStuckSeconds) {
    stuckTime_ = 0;
    reverseTime_ = kReverseSeconds;
  }
}

void AIDriver::Describe(eng::TypeBuilder<AIDriver>& t) {
  // The stuck and reverse timers are not described here; OnEnable starts both from 0.
  t.Field("waypointsContainer", &AIDriver::waypointsContainer).Field("waypointPassRadius", &AIDriver::waypointPassRadius);
  t.Field("loop", &AIDriver::loop).Field("ignoreWaypoints", &AIDriver::ignoreWaypoints);
  t.Field("followTarget", &AIDriver::followTarget).Field("maxSpeed", &AIDriver::maxSpeed);
  t.Field("cornerGrip", &AIDriver::cornerGrip).Field("brakeDeceleration", &AIDriver::brakeDeceleration);
  t.Field("lookAheadTime", &AIDriver::lookAheadTime).Field("minLookAhead", &AIDriver::minLookAhead);
  t.Field("maxLookAhead", &AIDriver::maxLookAhead).Field("sensorOffset", &AIDriver::sensorOffset);
  t.Field("noseLength", &AIDriver::noseLength);
  t.Field("sensorLength", &AIDriver::sensorLength).Field("stopGap", &AIDriver::stopGap);
  t.Field("obstacleMask", &AIDriver::obstacleMask).Field("currentWaypoint", &AIDriver::currentWaypoint);
  t.Field("passedWaypoints", &AIDriver::passedWaypoints).Field("lap", &AIDriver::lap);
  t.Method("Reset", &AIDriver::Reset).Method("CurrentWaypoint", &AIDriver::CurrentWaypoint);
  t.Method("PassedWaypoints", &AIDriver::PassedWaypoints).Method("Lap", &AIDriver::Lap);
  t.Method("TargetSpeed", &AIDriver::TargetSpeed);
}
