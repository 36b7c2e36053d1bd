/// Waypoint paths (an object whose children mark the way) and followers that travel along them.
///
/// A scene sets it up as
///   {"name": "BusRoute", "components": [{"type": "WaypointPath", "fields": {"closed": true}}],
///    "children": [{"name": "A", "position": [0, 0, 0]}, {"name": "B", "position": [10, 0, 0]}, …]},
///   {"name": "Bus", "components": [{"type": "PathFollower", "fields": {"path": "/BusRoute",
///    "speed": 8, "loopType": 1, "onWaypointReached": [{"target": "/Bus", "component": "BusStop",
///    "method": "Arrived"}]}}]}
/// The follower builds its movement at its start (or on Rebuild) from the waypoints' world positions
/// at that moment, puts its object at the start offset, then moves it each OnFrame by scaled game
/// time (World().Time().deltaTime), so a paused game (time scale near 0) freezes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

namespace eng {

/// A path sampled as a polyline in world space, with the distance of every waypoint along it.
struct PathShape {
  struct Mark {
    float distance = 0;  // metres from the start of the path
    int waypoint = 0;    // index of the waypoint among the path's children
  };
  std::vector<Vec3> points;     // world positions, start to end; a closed path ends where it began
  std::vector<float> distance;  // metres from the start to each point (same size as points)
  /// Every waypoint in path order; a closed path repeats waypoint 0 at its full length.
  std::vector<Mark> marks;
  bool closed = false;

  float Length() const { return distance.empty() ? 0.0f : distance.back(); }
  /// The point `metres` along the path, clamped to [0, Length()]; the origin when empty.
  Vec3 PointAt(float metres) const;
};

/// The children of its object are the waypoints, in child order. Straight legs join them, or a
/// Catmull-Rom spline through every waypoint when `smooth` is set.
class WaypointPath : public Component {
  ENG_TYPE(WaypointPath, Component)
  bool closed = false;     // a last leg joins the last waypoint back to the first
  bool smooth = false;     // a Catmull-Rom spline in place of straight legs
  int resolution = 8;      // points per leg of the spline (at least 1); unused for straight legs

  size_t WaypointCount() const { return Owner().ChildCount(); }
  /// The waypoints' world positions now.
  std::vector<Vec3> Waypoints() const;
  /// The path through the waypoints' world positions now. Fewer than two waypoints give a shape
  /// with at most one point and a length of 0.
  PathShape Sample() const;

  static void Describe(TypeBuilder<WaypointPath>& t);
};

/// What a follower does at an end of its path.
enum class PathLoop : uint8_t {
  None,      // stops at the end
  Loop,      // starts again from the beginning (a closed path simply goes round)
  PingPong,  // turns back, and again at the start
};

/// Moves its own object along a WaypointPath at a constant speed.
class PathFollower : public Component {
  ENG_TYPE(PathFollower, Component)
  Ref<WaypointPath> path;
  float speed = 5;                    // metres per second of scaled game time along the path (>= 0)
  PathLoop loopType = PathLoop::None;
  bool orientToPath = true;           // turns the object to face along its direction of travel
  float lookAhead = 0.5f;             // metres ahead on the path the object faces (small: the tangent)
  float startOffset = 0;              // metres along the path where it starts (wrapped round when looping)
  /// Called when the movement is built (path sampled, object placed at its start), before it first
  /// moves; no value.
  ui::Event onMovementBuilt;
  /// Called each time a waypoint is reached, in the order they are reached; the value is the
  /// waypoint's index. The waypoint the follower starts on counts as reached, right after
  /// onMovementBuilt. A call inside it may Pause: the follower then stops on that waypoint.
  ui::Event onWaypointReached;

  /// Typed code handlers on the two events (run after the bound calls), connected while the
  /// subscription is held.
  Subscription ConnectMovementBuilt(std::function<void()> handler);
  Subscription ConnectWaypointReached(std::function<void(int waypoint)> handler);

  /// Samples the path again from its waypoints' current positions, puts the object at the start
  /// offset and calls onMovementBuilt. False (and a warning logged) when there is no path or it has
  /// no length; the follower then stays where it is until a Rebuild succeeds. Done by itself at the
  /// component's start.
  bool Rebuild();
  /// Stops moving. After `seconds` of scaled game time it goes on by itself; seconds <= 0 waits for
  /// Resume. A pause during a waypoint event holds the follower on that waypoint.
  void Pause(float seconds = 0);
  void Resume();
  bool IsPaused() const { return paused_; }
  /// True once a follower with loop type None has reached the end.
  bool Finished() const { return finished_; }
  bool Built() const { return !shape_.marks.empty(); }
  /// The last waypoint reached (or started on), -1 before the movement is built.
  int CurrentWaypoint() const { return current_; }
  /// The waypoint it is heading for, -1 before the movement is built or once finished.
  int NextWaypoint() const;
  /// Metres from the start of the path to where it is now.
  float Distance() const { return position_; }
  /// +1 while travelling from the start to the end of the path, -1 on the way back of a ping-pong.
  int Direction() const { return direction_; }
  /// Seconds one pass over the whole path takes at the current speed (0 when not moving).
  float Duration() const;
  /// The path as it was sampled by the last build.
  const PathShape& Shape() const { return shape_; }

  void OnStart() override;
  void OnFrame() override;
  /// Where it is on its path and how it goes on from there.
  void HashState(StateHasher& out) const override;
  static void Describe(TypeBuilder<PathFollower>& t);

private:
  /// Moves by `seconds` of travel; returns the seconds left over when a pause stops it on the way.
  float Advance(float seconds);
  /// Puts the follower on a mark, settles what comes next and calls onWaypointReached.
  void Arrive(size_t mark);
  void Place();

  PathShape shape_;
  float position_ = 0;     // metres along the path
  int direction_ = 1;
  size_t next_ = 0;        // the mark it reaches next
  int current_ = -1;
  bool paused_ = false;
  bool finished_ = false;
  float pauseLeft_ = 0;    // seconds of a timed pause still to wait; 0 for a pause until Resume
  uint64_t builds_ = 0;    // counts builds, so a listener's Rebuild ends the move it was called from
};

}  // namespace eng
