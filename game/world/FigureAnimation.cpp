// Figures that live in the world: random idle picks, walkers that tell their animator their speed,
// and the limbs' pose.
#include "world/FigureAnimation.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/render_components.h"
#include "engine/state_hash.h"

// ---- RandomIdleAnimationController -------------------------------------------------------------

int32_t RandomIdleAnimationController::PickState(int32_t maxStates, std::mt19937& random) {
  // Below 2 there is nothing to choose, and 0 or less would give the distribution an upper bound
  // under its lower one, which it does not allow. With maxStates 4 the draw is 0, 1, 2 or 3.
  if (maxStates < 2) return 0;
  return std::uniform_int_distribution<int32_t>(0, maxStates - 1)(random);
}

void RandomIdleAnimationController::OnStart() {
  animator = Owner().Get<eng::Animator>();
  if (!animator) eng::log::Warning("RandomIdleAnimationController on " + Owner().Path() + ": no animator");
  if (maxStates < 1)
    eng::log::Warning("RandomIdleAnimationController on " + Owner().Path() + ": maxStates " + std::to_string(maxStates) +
                      " is below 1, state 0 only");
  // Runs without an animator too: states are still drawn and hashed, just not passed on.
  Begin();
}

void RandomIdleAnimationController::OnEnable() {
  // Before the first start OnStart begins the picks; afterwards a re-enabled figure picks again.
  if (animator) Begin();
}

void RandomIdleAnimationController::OnDisable() {
  StopRoutine(routine_);
  routine_ = 0;
}

void RandomIdleAnimationController::Begin() {
  // Ending the earlier loop first keeps a single one running; two would overwrite each other's
  // picks.
  StopRoutine(routine_);
  routine_ = StartRoutine(IdleRoutine());
}

eng::Routine RandomIdleAnimationController::IdleRoutine() {
  while (true) {
    // The pick comes before the wait, so a figure gets a state as soon as its loop runs. The same
    // state may come up twice in a row.
    state_ = PickState(maxStates, random_);
    if (eng::Animator* a = animator.get()) a->SetInteger(animatorTag, state_);
    co_await eng::Wait::Seconds(duration);  // 0 or less: the next frame
  }
}

void RandomIdleAnimationController::HashState(eng::StateHasher& out) const { out.Add(state_); }

void RandomIdleAnimationController::Describe(eng::TypeBuilder<RandomIdleAnimationController>& t) {
  t.Field("animator", &RandomIdleAnimationController::animator).Field("animatorTag", &RandomIdleAnimationController::animatorTag);
  t.Field("duration", &RandomIdleAnimationController::duration).Field("maxStates", &RandomIdleAnimationController::maxStates);
}

// ---- AnimatorSplineMove ------------------------------------------------------------------------

void AnimatorSplineMove::OnStart() {
  // The animator is taken before the follower's own start builds the movement, so the first build
  // already sets the speed.
  animator = Owner().Get<eng::Animator>();
  // The callback reads `speed` when it runs, so a later rebuild passes on the value of that
  // moment.
  built_ = ConnectMovementBuilt([this] {
    if (eng::Animator* a = animator.get()) a->SetFloat(animationTag, speed);
  });
  eng::PathFollower::OnStart();
}

void AnimatorSplineMove::Describe(eng::TypeBuilder<AnimatorSplineMove>& t) {
  t.Field("animator", &AnimatorSplineMove::animator).Field("animationTag", &AnimatorSplineMove::animationTag);
}

// ---- FigurePose --------------------------------------------------------------------------------

namespace {
// The order must match Part: OnSetUp fills parts_ by these names and OnFrame reads it by the enum.
constexpr const char* kParts[6] = {"Body", "Head", "ArmL", "ArmR", "LegL", "LegR"};
enum Part { kBody, kHead, kArmL, kArmR, kLegL, kLegR };
constexpr float kTau = 6.2831853f;
}  // namespace

void FigurePose::OnSetUp() {
  animator_ = Owner().Get<eng::Animator>();
  for (int i = 0; i < 6; ++i) parts_[i] = Owner().FindChild(kParts[i]);
  if (eng::SceneObject* body = parts_[kBody].get()) {
    body_ = body->Get<eng::MeshRenderer>();
    // The bob is added to this rest position each frame; adding it to the current one would let
    // the body drift.
    bodyRest_ = body->LocalPosition();
  }
}

void FigurePose::OnFrame() {
  const eng::Animator* a = animator_.get();
  // Nobody sees it: the limbs keep the last pose.
  if (!a || (body_ && !body_->IsVisible())) return;
  const float t = static_cast<float>(World().Time().time) + phase;
  const float speed = a->GetFloat(speedParameter);
  float legs = 0, arms = 0, head = 0, lean = 0, wave = 0, bob = 0;
  if (speed > 0.01f) {
    // At 1.4 m/s with a 1.4 m stride the sine runs one full cycle a second. The floor of 0.1 keeps
    // a stride of 0 from dividing by zero.
    const float s = std::sin(kTau * t * speed / std::max(0.1f, strideMetres));
    legs = 28 * s;
    arms = -22 * s;
    // The absolute value lifts the body twice per cycle, once for each leg's swing, and never
    // below its rest height.
    bob = 0.03f * std::fabs(s);
  } else {
    // State 0 and any number without a case of its own fall to the breathing default.
    switch (a->GetInteger(stateParameter)) {
      case 1: head = 50 * std::sin(t * 1.1f); break;                          // looks round
      // Swings between 125 and 175 degrees, so the arm stays raised throughout.
      case 2: wave = 150 + 25 * std::sin(t * 7.0f); break;                      // waves
      case 3: lean = 6 * std::sin(t * 0.9f); arms = 8 * std::sin(t * 0.9f); break;  // shifts its weight
      default: bob = 0.012f * std::sin(t * 2.2f); break;                       // breathes
    }
  }
  const auto turn = [&](int part, eng::Vec3 euler) {
    if (eng::SceneObject* o = parts_[part].get()) o->SetLocalEuler(euler);
  };
  turn(kLegL, {legs, 0, 0});
  turn(kLegR, {-legs, 0, 0});
  turn(kArmL, {arms, 0, wave > 0 ? 0 : lean});
  turn(kArmR, {-arms, 0, -wave});
  turn(kHead, {0, head, 0});
  if (eng::SceneObject* body = parts_[kBody].get()) {
    body->SetLocalEuler({0, 0, lean});
    body->SetLocalPosition({bodyRest_.x, bodyRest_.y + bob, bodyRest_.z});
  }
}

void FigurePose::Describe(eng::TypeBuilder<FigurePose>& t) {
  t.Field("stateParameter", &FigurePose::stateParameter).Field("speedParameter", &FigurePose::speedParameter);
  t.Field("strideMetres", &FigurePose::strideMetres).Field("phase", &FigurePose::phase);
}
