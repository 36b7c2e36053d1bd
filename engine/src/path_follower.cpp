// Waypoint paths sampled into polylines, and followers that move objects along them.
#include "engine/path_follower.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/state_hash.h"

namespace eng {

namespace {

Vec3 LerpVec(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

/// Uniform Catmull-Rom between p1 (t = 0) and p2 (t = 1).
Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 + (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
         0.5f;
}

/// The rotation whose forward (z) is `forward` and whose up is as close to world up as it can be.
Quat LookRotation(Vec3 forward) {
  const Vec3 f = forward.Normalized();
  Vec3 up = Vec3::Up();
  if (std::fabs(f.Dot(up)) > 0.9999f) up = Vec3::Forward();  // looking straight up or down
  const Vec3 r = up.Cross(f).Normalized();
  const Vec3 u = f.Cross(r);
  // Columns r, u, f of the rotation matrix, as a quaternion.
  const float trace = r.x + u.y + f.z;
  Quat q;
  if (trace > 0) {
    const float s = 0.5f / std::sqrt(trace + 1.0f);
    q = {(u.z - f.y) * s, (f.x - r.z) * s, (r.y - u.x) * s, 0.25f / s};
  } else if (r.x > u.y && r.x > f.z) {
    const float s = 2.0f * std::sqrt(1.0f + r.x - u.y - f.z);
    q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
  } else if (u.y > f.z) {
    const float s = 2.0f * std::sqrt(1.0f + u.y - r.x - f.z);
    q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
  } else {
    const float s = 2.0f * std::sqrt(1.0f + f.z - r.x - u.y);
    q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
  }
  return q.Normalized();
}

constexpr float kMinLength = 1e-4f;  // metres; a shorter path cannot be travelled

}  // namespace

// ---- PathShape ------------------------------------------------------------------------------------

Vec3 PathShape::PointAt(float metres) const {
  if (points.empty()) return {};
  if (points.size() == 1 || metres <= 0) return points.front();
  if (metres >= Length()) return points.back();
  const size_t hi = static_cast<size_t>(std::upper_bound(distance.begin(), distance.end(), metres) - distance.begin());
  const size_t lo = hi - 1;
  const float span = distance[hi] - distance[lo];
  return span > 0 ? LerpVec(points[lo], points[hi], (metres - distance[lo]) / span) : points[hi];
}

// ---- WaypointPath -----------------------------------------------------------------------------------

void WaypointPath::Describe(TypeBuilder<WaypointPath>& t) {
  t.Field("closed", &WaypointPath::closed).Field("smooth", &WaypointPath::smooth).Field("resolution", &WaypointPath::resolution);
}

std::vector<Vec3> WaypointPath::Waypoints() const {
  std::vector<Vec3> out;
  out.reserve(Owner().ChildCount());
  for (const auto& child : Owner().Children()) out.push_back(child->Position());
  return out;
}

PathShape WaypointPath::Sample() const {
  PathShape s;
  s.closed = closed;
  const std::vector<Vec3> w = Waypoints();
  const size_t n = w.size();
  if (n == 0) return s;
  s.points.push_back(w[0]);
  s.marks.push_back({0, 0});
  if (n == 1) {
    s.distance.push_back(0);
    return s;
  }
  const bool loop = closed;
  const size_t legs = loop ? n : n - 1;
  const int steps = smooth ? std::max(1, resolution) : 1;
  // Ends of an open spline continue the first and last legs in a straight line.
  auto at = [&](std::ptrdiff_t i) -> Vec3 {
    const auto sn = static_cast<std::ptrdiff_t>(n);
    if (loop) return w[static_cast<size_t>(((i % sn) + sn) % sn)];
    if (i < 0) return w[0] * 2.0f - w[1];
    if (i >= sn) return w[n - 1] * 2.0f - w[n - 2];
    return w[static_cast<size_t>(i)];
  };
  for (size_t leg = 0; leg < legs; ++leg) {
    const auto i = static_cast<std::ptrdiff_t>(leg);
    for (int k = 1; k <= steps; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(steps);
      s.points.push_back(k == steps ? at(i + 1) : CatmullRom(at(i - 1), at(i), at(i + 1), at(i + 2), t));
    }
    s.marks.push_back({0, static_cast<int>((leg + 1) % n)});
  }
  s.distance.resize(s.points.size());
  s.distance[0] = 0;
  for (size_t i = 1; i < s.points.size(); ++i) s.distance[i] = s.distance[i - 1] + (s.points[i] - s.points[i - 1]).Length();
  for (size_t m = 0; m < s.marks.size(); ++m) s.marks[m].distance = s.distance[m * static_cast<size_t>(steps)];
  return s;
}

// ---- PathFollower -----------------------------------------------------------------------------------

void PathFollower::HashState(StateHasher& out) const {
  out.Add(position_).Add(int32_t{direction_}).Add(uint64_t{next_}).Add(int32_t{current_});
  out.Add(paused_).Add(finished_).Add(pauseLeft_);
}

void PathFollower::Describe(TypeBuilder<PathFollower>& t) {
  t.Field("path", &PathFollower::path).Field("speed", &PathFollower::speed).Field("loopType", &PathFollower::loopType);
  t.Field("orientToPath", &PathFollower::orientToPath).Field("lookAhead", &PathFollower::lookAhead);
  t.Field("startOffset", &PathFollower::startOffset);
  t.Field("onMovementBuilt", &PathFollower::onMovementBuilt).Field("onWaypointReached", &PathFollower::onWaypointReached);
  t.Method("Pause", &PathFollower::Pause).Method("Resume", &PathFollower::Resume).Method("Rebuild", &PathFollower::Rebuild);
  t.Method("IsPaused", &PathFollower::IsPaused).Method("CurrentWaypoint", &PathFollower::CurrentWaypoint);
}

Subscription PathFollower::ConnectMovementBuilt(std::function<void()> handler) {
  if (!handler) return {};
  return onMovementBuilt.Connect([handler = std::move(handler)](const Json&) { handler(); });
}

Subscription PathFollower::ConnectWaypointReached(std::function<void(int)> handler) {
  if (!handler) return {};
  return onWaypointReached.Connect([handler = std::move(handler)](const Json& v) { handler(v.get<int>()); });
}

void PathFollower::OnStart() { Rebuild(); }

bool PathFollower::Rebuild() {
  WaypointPath* p = path.get();
  PathShape shape = p ? p->Sample() : PathShape{};
  if (!p || shape.Length() < kMinLength) {
    log::Warning("PathFollower " + Owner().Path() + ": " +
                 (p ? "the path " + p->Owner().Path() + " needs two waypoints apart" : std::string("no path")));
    shape_ = {};
    current_ = -1;
    ++builds_;  // ends a move in progress when called from one of its events
    return false;
  }
  const uint64_t build = ++builds_;
  shape_ = std::move(shape);
  finished_ = false;
  const float length = shape_.Length();
  const float offset = std::max(0.0f, startOffset);
  direction_ = 1;
  if (loopType == PathLoop::Loop) {
    position_ = std::fmod(offset, length);
  } else if (loopType == PathLoop::PingPong) {
    // One round trip is twice the length; past the far end it is on its way back.
    position_ = std::fmod(offset, 2 * length);
    if (position_ > length) {
      position_ = 2 * length - position_;
      direction_ = -1;
    }
  } else {
    position_ = std::min(offset, length);
  }
  const auto& marks = shape_.marks;
  size_t on = 0;  // the last mark at or before the start
  while (on + 1 < marks.size() && marks[on + 1].distance <= position_) ++on;
  const bool onMark = marks[on].distance == position_;
  if (onMark) {
    // Of waypoints in one place, start on the first one met.
    if (direction_ > 0)
      while (on > 0 && marks[on - 1].distance == position_) --on;
    current_ = marks[on].waypoint;
    next_ = on;
  } else if (direction_ > 0) {
    current_ = marks[on].waypoint;
    next_ = on + 1;
  } else {
    current_ = marks[on + 1].waypoint;
    next_ = on;
  }
  Place();
  onMovementBuilt.Invoke();
  if (onMark && build == builds_) Arrive(on);
  return true;
}

int PathFollower::NextWaypoint() const {
  if (!Built() || finished_) return -1;
  return shape_.marks[next_].waypoint;
}

float PathFollower::Duration() const { return speed > 0 ? shape_.Length() / speed : 0.0f; }

void PathFollower::Pause(float seconds) {
  paused_ = true;
  pauseLeft_ = std::max(0.0f, seconds);
}

void PathFollower::Resume() {
  paused_ = false;
  pauseLeft_ = 0;
}

void PathFollower::OnFrame() {
  if (!Built() || finished_) return;
  float dt = World().Time().deltaTime;
  const uint64_t build = builds_;
  while (dt > 0 && build == builds_ && !finished_) {
    if (paused_) {
      if (pauseLeft_ <= 0) return;  // until Resume
      if (dt < pauseLeft_) {
        pauseLeft_ -= dt;
        return;
      }
      dt -= pauseLeft_;  // the pause ends inside this frame: the rest of the frame is travel
      Resume();
    }
    dt = Advance(dt);
  }
}

void PathFollower::Arrive(size_t mark) {
  const size_t last = shape_.marks.size() - 1;
  position_ = shape_.marks[mark].distance;
  // Where to go next is settled before the event, so a Pause or Rebuild in it finds a whole state.
  if (direction_ > 0) {
    if (mark < last) {
      next_ = mark + 1;
    } else if (loopType == PathLoop::PingPong) {
      direction_ = -1;
      next_ = last - 1;
    } else if (loopType == PathLoop::Loop) {
      if (shape_.closed) {
        position_ = 0;  // the same place as the start: on round
        next_ = 1;
      } else {
        next_ = 0;  // an open path jumps back to its start as the next step
      }
    } else {
      finished_ = true;
    }
  } else if (mark > 0) {
    next_ = mark - 1;
  } else {
    direction_ = 1;
    next_ = 1;
  }
  current_ = shape_.marks[mark].waypoint;
  Place();
  onWaypointReached.Invoke(current_);
}

float PathFollower::Advance(float seconds) {
  if (speed <= 0) return 0;
  const float length = shape_.Length();
  float left = speed * seconds;  // metres still to travel
  // Whole rounds add nothing but their events; a frame covers at most two.
  const float round = loopType == PathLoop::PingPong ? 2 * length : length;
  if (loopType != PathLoop::None && left > round) left = round + std::fmod(left, round);
  const uint64_t build = builds_;
  while (left > 0 && !finished_ && !paused_ && build == builds_) {
    if (direction_ > 0 && next_ == 0) {
      Arrive(0);  // an open loop's jump back to the start
      continue;
    }
    const float gap = std::fabs(shape_.marks[next_].distance - position_);
    if (left < gap) {
      position_ += static_cast<float>(direction_) * left;
      left = 0;
      break;
    }
    left -= gap;
    Arrive(next_);
  }
  if (build != builds_) return 0;
  Place();
  return paused_ ? left / speed : 0;
}

void PathFollower::Place() {
  SceneObject& o = Owner();
  const Vec3 here = shape_.PointAt(position_);
  o.SetPosition(here);
  if (!orientToPath) return;
  const float length = shape_.Length();
  const float ahead = std::max(lookAhead, 0.01f) * static_cast<float>(direction_);
  float at = position_ + ahead;
  if (loopType == PathLoop::Loop && shape_.closed) at = std::fmod(at + length, length);
  Vec3 dir = shape_.PointAt(at) - here;
  if (dir.Length() < 1e-5f) {
    // Looking past an open end: face along the last bit of the way instead.
    dir = here - shape_.PointAt(position_ - ahead);
  }
  if (dir.Length() >= 1e-5f) o.SetRotation(LookRotation(dir));
}

}  // namespace eng
