// The road data: its description, its bounds, and the nearest-lane look-ups a reset uses.
#include "world/RoadNetwork.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics.h"
#include "engine/reflect_codec.h"

using eng::Vec3;

void RoadLine::Describe(eng::TypeBuilder<RoadLine>& t) {
  t.Field("width", &RoadLine::width).Field("points", &RoadLine::points);
}

void RoadNetwork::Describe(eng::TypeBuilder<RoadNetwork>& t) {
  t.Field("roads", &RoadNetwork::roads).Field("laneOffset", &RoadNetwork::laneOffset);
}

eng::Rect RoadNetwork::Bounds() const {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float x0 = kInf, z0 = kInf, x1 = -kInf, z1 = -kInf;
  for (const RoadLine& road : roads) {
    const float half = std::max(0.0f, road.width) * 0.5f;
    for (const Vec3 p : road.points) {
      x0 = std::min(x0, p.x - half);
      x1 = std::max(x1, p.x + half);
      z0 = std::min(z0, p.z - half);
      z1 = std::max(z1, p.z + half);
    }
  }
  if (x0 > x1) return {};
  return {x0, z0, x1 - x0, z1 - z0};
}

std::optional<RoadNetwork::Spot> RoadNetwork::Nearest(Vec3 from, Vec3 heading, float keepFromEnds) const {
  std::optional<Spot> best;
  for (const RoadLine& road : roads) {
    if (road.points.size() < 2) continue;
    const Vec3 ends = road.points.back() - road.points.front();
    const bool open = Vec3{ends.x, 0, ends.z}.Length() > 0.01f;
    for (size_t i = 1; i < road.points.size(); ++i) {
      const Vec3 a = road.points[i - 1], b = road.points[i];
      const Vec3 flat{b.x - a.x, 0, b.z - a.z};
      const float length2 = flat.Dot(flat);
      if (length2 < 1e-8f) continue;
      const float length = std::sqrt(length2);
      // An open end is held off, the middle of a segment at most.
      const float lo = open && i == 1 ? std::min(keepFromEnds / length, 0.5f) : 0.0f;
      const float hi = open && i + 1 == road.points.size() ? std::max(1 - keepFromEnds / length, 0.5f) : 1.0f;
      const float t = std::clamp(Vec3{from.x - a.x, 0, from.z - a.z}.Dot(flat) / length2, std::min(lo, hi), hi);
      const Vec3 centre = a + (b - a) * t;
      const float d = Vec3{from.x - centre.x, 0, from.z - centre.z}.Length();
      if (best && d >= best->distance) continue;
      best = Spot{centre, flat * (1.0f / length), d};
    }
  }
  if (!best) return best;
  // Facing the way the car was already heading turns it least, and it stays in its own lane.
  if (Vec3{heading.x, 0, heading.z}.Dot(best->forward) < 0) best->forward = best->forward * -1.0f;
  const Vec3 right = Vec3::Up().Cross(best->forward);
  best->position = best->position + right * laneOffset;
  return best;
}

RoadNetwork::Placement RoadNetwork::RescuePlacement(eng::Runtime& world, const eng::SceneObject& car, float lift) {
  // A car length: put down at a dead end (the spur's boat ramp), a car must not hang over it.
  constexpr float kKeepFromEnds = 5;
  Vec3 heading = car.Forward();
  heading.y = 0;
  // A car on its nose or tail has no heading of its own: its roof or belly tells which way it lay.
  if (heading.Length() < 0.1f) heading = Vec3{car.Up().x, 0, car.Up().z};
  if (heading.Length() < 1e-3f) heading = Vec3::Forward();
  Vec3 at = car.Position();
  if (const RoadNetwork* roads = world.FindFirst<RoadNetwork>())
    if (auto spot = roads->Nearest(at, heading, kKeepFromEnds)) {
      at = spot->position;
      heading = spot->forward;
      if (eng::PhysicsWorld* physics = eng::PhysicsWorld::Of(world)) {
        constexpr uint32_t kNotCars = ~((1u << 8) | (1u << 9) | (1u << 12));
        constexpr float kAbove = 50;
        if (auto ground = physics->Raycast(at + Vec3{0, kAbove, 0}, Vec3{0, -1, 0}, 2 * kAbove, kNotCars, false)) at = ground->point;
      }
    }
  const float yaw = std::atan2(heading.x, heading.z) * eng::kRadToDeg;
  return {at + Vec3{0, lift, 0}, eng::Quat::FromEuler({0, yaw, 0})};
}
