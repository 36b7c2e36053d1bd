// A camera the player flies round the car (replays, photo mode): it orbits a target within a
// radius, steered by the keys or a gamepad through the controls, a mouse drag or a finger.
#pragma once

#include "engine/controls.h"
#include "engine/input.h"
#include "engine/math.h"

namespace replay {

struct FreeOrbit {
  float yaw = 180;     // degrees about the target, 0: looking along +z
  float pitch = 15;    // degrees above the horizon, clamped to [-5, 80]
  float distance = 7;  // metres from the target, clamped to [1.5, radius]
  float radius = 15;   // the farthest the camera may go from the car

  /// Moves by this frame's input over `realSeconds` (the game may be frozen): steer turns,
  /// throttle and brake come closer and go away, a drag (mouse or first finger) turns and tilts,
  /// the wheel zooms. The controls are read live (a replay's feed is suspended by the caller).
  void Update(const eng::Input& in, const eng::Controls& controls, float realSeconds);
  /// Where the camera stands and how it turns to look at `target` (metres, world space).
  eng::Vec3 Position(eng::Vec3 target) const;
  eng::Quat Rotation(eng::Vec3 target) const;

  eng::Vec2 prevMouse_;  // the pointer last frame, for drags
};

}  // namespace replay
