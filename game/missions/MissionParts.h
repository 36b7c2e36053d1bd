// The small pieces the missions share: the host that runs a dismissed mission's re-arm, a spawn
// point's occupancy flag, the arrow that turns to a target, the mount that carries it over the
// player's car, and the number formats of the mission panels.
#pragma once

#include <cstdint>
#include <string>

#include "engine/math.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

namespace eng {
class Collider;
}

/// Sits on an object that stays active, above the mission controllers: a controller dismissed
/// (its own object switched off) runs its re-arm wait here. Disabled, it enables itself again.
class CoroutineHost : public eng::Component {
  ENG_TYPE(CoroutineHost, eng::Component)
public:
  void OnDisable() override;
  static void Describe(eng::TypeBuilder<CoroutineHost>& t);
};

/// A spawn point's trigger volume: occupied while a collider on one of `layers` stays in it, free
/// when such a collider leaves. Colliders on other layers change nothing.
class SpawnPointController : public eng::Component {
  ENG_TYPE(SpawnPointController, eng::Component)
public:
  uint32_t layers = 0xffffffffu;  // layer mask (bit n for layer n)

  bool IsOccupied() const { return occupied_; }
  void SetIsOccupied(bool value) { occupied_ = value; }

  void OnTriggerStay(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;
  static void Describe(eng::TypeBuilder<SpawnPointController>& t);

private:
  bool occupied_ = false;
};

/// An arrow that turns, each physics step, towards where its target stood when SetTarget was
/// called (at most 7 rad/s), about the vertical: it keeps only the heading of the look, so the
/// arrow lies flat. Without a target it does nothing; a target straight above, below or on it
/// leaves the rotation as it was.
class Navigator : public eng::Component {
  ENG_TYPE(Navigator, eng::Component)
public:
  static constexpr float kTurnRate = 7;  // rad/s

  eng::Ref<eng::SceneObject> target;
  eng::Ref<eng::SceneObject> myTransform;  // its own object, from start
  eng::Vec3 targetCalc;                    // the target's position when SetTarget was called

  /// Copies the target's position now; later moves of the target are not followed until the
  /// next call. Null clears the target.
  void SetTarget(eng::Ref<eng::SceneObject> newTarget);

  void OnStart() override;
  void OnFixedStep() override;
  static void Describe(eng::TypeBuilder<Navigator>& t);
};

/// Keeps its object `offset` metres above the player's car (the session's), world axes, each frame;
/// where there is no car it stays where it is. Carries the missions' arrows.
class FollowPlayerCar : public eng::Component {
  ENG_TYPE(FollowPlayerCar, eng::Component)
public:
  eng::Vec3 offset{0, 2.2f, 0};

  void OnAfterFrame() override;
  static void Describe(eng::TypeBuilder<FollowPlayerCar>& t);
};

namespace missions {
/// Shows or hides an object that may be missing.
void Show(const eng::Ref<eng::SceneObject>& o, bool shown);
/// Sets a label that may be missing.
void SetText(const eng::Ref<eng::ui::Text>& label, const std::string& text);
/// `value` with `decimals` decimals, rounded half away from zero, and never "-0.0": a countdown
/// that has just passed 0 reads 0.
std::string Fixed(double value, int decimals);
/// Whole seconds of a timer (truncated towards zero) as at least two digits: 5.9 reads "05".
std::string TwoDigits(float seconds);
}  // namespace missions
