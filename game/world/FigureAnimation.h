// Figures that live in the world: idle states picked at random, walkers on paths, and the pose
// a figure's limbs take from its animator's parameters.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "engine/animator.h"
#include "engine/path_follower.h"
#include "engine/render_components.h"
#include "engine/routine.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

/// Every `duration` seconds sets its animator's integer parameter `animatorTag` to a random
/// state in 0..maxStates-1 (0 when maxStates is below 1). Runs while enabled.
class RandomIdleAnimationController : public eng::Component {
  ENG_TYPE(RandomIdleAnimationController, eng::Component)
public:
  eng::Ref<eng::Animator> animator;  // state: the animator on its own object, taken at start
  std::string animatorTag = "state";
  float duration = 5;   // seconds between picks; 0 or less picks every frame
  int32_t maxStates = 1;

  /// The state drawn for a pick: uniform in 0..maxStates-1, always 0 below 2 states.
  static int32_t PickState(int32_t maxStates, std::mt19937& random);

  void OnStart() override;
  /// Picks go on again after a disable (the first start begins them).
  void OnEnable() override;
  void OnDisable() override;
  void HashState(eng::StateHasher& out) const override;
  static void Describe(eng::TypeBuilder<RandomIdleAnimationController>& t);

private:
  eng::Routine IdleRoutine();
  void Begin();

  eng::RoutineId routine_ = 0;
  int32_t state_ = 0;
  std::mt19937 random_ = eng::NewRandomStream();
};

/// A path follower that also tells its animator how fast it goes: each time it builds its movement
/// the animator's float parameter `animationTag` gets the follower's speed (metres per second).
class AnimatorSplineMove : public eng::PathFollower {
  ENG_TYPE(AnimatorSplineMove, eng::PathFollower)
public:
  eng::Ref<eng::Animator> animator;  // state: the animator on its own object
  std::string animationTag = "speed";

  void OnStart() override;
  static void Describe(eng::TypeBuilder<AnimatorSplineMove>& t);

private:
  eng::Subscription built_;
};

/// Poses a simple figure (children "Body", "Head", "ArmL", "ArmR", "LegL", "LegR", each turning
/// about its own joint) from its animator: a walk whose stride follows the float "speed", else
/// the idle of the integer "state" (0 stands and breathes, 1 looks round, 2 waves, 3 shifts its
/// weight). Works only while some camera sees the figure's body.
class FigurePose : public eng::Component {
  ENG_TYPE(FigurePose, eng::Component)
public:
  std::string stateParameter = "state";
  std::string speedParameter = "speed";
  float strideMetres = 1.4f;  // one full step cycle covers this much ground
  float phase = 0;            // seconds added to the clock, so a crowd does not move as one

  void OnSetUp() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<FigurePose>& t);

private:
  eng::Ref<eng::Animator> animator_;
  eng::Ref<eng::SceneObject> parts_[6];
  eng::Ref<eng::MeshRenderer> body_;
  eng::Vec3 bodyRest_;  // the body's local position as authored
};
