// A computer driver for a car: follows a route of waypoints with the car's own controller.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene_object.h"
#include "vehicle/CarController.h"

/// Sits beside the car's CarController and drives it through its inputs (it sets the controller's
/// externalInput, and its engine running, when enabled). The route is `waypointsContainer`'s
/// children in order, a closed loop unless `loop` is off. It aims at a point ahead on the route,
/// slows before curves to what `cornerGrip` allows, and brakes for whatever its forward ray meets.
/// The component's enabled flag is the driver's: disabled, it lets go of the throttle and brakes.
class AIDriver : public eng::Component {
  ENG_TYPE(AIDriver, eng::Component)
public:
  static constexpr float kDefaultPassRadius = 40;

  eng::Ref<eng::SceneObject> waypointsContainer;
  /// A waypoint counts as passed when the car goes by it within this many metres (across the
  /// line through it square to the route), or comes within a few metres of it.
  float waypointPassRadius = kDefaultPassRadius;
  bool loop = true;
  /// Set: the route is left alone; the driver heads for `followTarget`, or stops without one.
  bool ignoreWaypoints = false;
  eng::Ref<eng::SceneObject> followTarget;

  float maxSpeed = 80;            // km/h it cruises at
  float cornerGrip = 6;           // m/s² of sideways acceleration it takes curves at
  float brakeDeceleration = 6;    // m/s² it plans its braking with
  float lookAheadTime = 0.6f;     // s: how far ahead on the route it aims, by its speed
  float minLookAhead = 7;         // m
  float maxLookAhead = 25;        // m
  /// Where its forward ray starts, in the car's space: inside the car's nose, so that nothing can
  /// come between the ray and the car.
  eng::Vec3 sensorOffset{0, 0.6f, 1.0f};
  float noseLength = 1.2f;        // m from sensorOffset forward to the car's front
  float sensorLength = 45;        // m at most
  float stopGap = 4;              // m it keeps between its front and what is ahead
  uint32_t obstacleMask = 0xffffffffu;

  // Progress (also set by Reset).
  int32_t currentWaypoint = 0;  // index of the waypoint it is heading for
  int32_t passedWaypoints = 0;
  int32_t lap = 0;               // times it has passed the route's last waypoint

  /// Back to the first waypoint: lap and passed counts 0, pass radius 40, waypoints not ignored.
  void Reset();
  int32_t CurrentWaypoint() const { return currentWaypoint; }
  int32_t PassedWaypoints() const { return passedWaypoints; }
  int32_t Lap() const { return lap; }
  /// km/h it wanted in the latest step.
  float TargetSpeed() const { return targetSpeed_ * 3.6f; }
  /// Metres from its front to what its ray met in the latest look; negative when nothing.
  float ObstacleDistance() const { return obstacle_; }
  CarController* Controller() const { return controller_.get(); }

  void OnEnable() override;
  void OnDisable() override;
  void OnFixedStep() override;

  static void Describe(eng::TypeBuilder<AIDriver>& t);

private:
  void ReadRoute();
  void CountPassing(eng::Vec3 position);
  eng::Vec3 AimPoint(eng::Vec3 position, float lookAhead) const;
  float RouteSpeed(eng::Vec3 position) const;
  float LookAhead(float speed);
  eng::Vec3 Point(int index) const;  // the route's waypoint, wrapping on a loop

  eng::Ref<CarController> controller_;
  std::vector<eng::Vec3> route_;
  float targetSpeed_ = 0;  // m/s
  float obstacle_ = -1;
  int64_t steps_ = 0;
  float stuckTime_ = 0, reverseTime_ = 0;
};
