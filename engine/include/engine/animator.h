/// The animator of a character model (the driver): named parameters the game sets for its pose,
/// and two-bone inverse kinematics that puts the hands on goals (the steering wheel, the gear lever).
///
/// The inverse-kinematics pass runs in the animator's OnAfterFrame, after every OnFrame and the
/// routines of the frame:
///   1. each arm's bones go back to their pose before the last pass (a pose something else set since
///      is kept and becomes the new rest pose);
///   2. OnIkPass of every active IkPassHandler among the components of the animator's object, in
///      component order: the place to set goals that follow things moved this frame;
///   3. each arm with a goal weight above 0 is solved and blended with its rest pose.
/// Goals and weights keep their values from frame to frame, so they may also be set at any time
/// before the pass (for example in OnFrame).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/scene_object.h"

namespace eng {

class Animator;

enum class IkGoal : uint8_t { LeftHand, RightHand };

/// The bones of one arm: objects below the animator's object, by relative path ("Body/UpperArm.L")
/// or, for a bare name, the first object of that name found depth first. Each must be below the one
/// before it (upper arm → forearm → hand). An empty upper arm leaves the arm out.
struct IkArm {
  ENG_STRUCT(IkArm)
  std::string upperArm, forearm, hand;
  static void Describe(TypeBuilder<IkArm>& t);
};

enum class AnimatorParameterType : uint8_t { Bool, Integer, Float };

/// A parameter a scene declares with its starting value (booleans as 0 / 1).
struct AnimatorParameter {
  ENG_STRUCT(AnimatorParameter)
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float value = 0;
  static void Describe(TypeBuilder<AnimatorParameter>& t);
};

/// Implemented by a component on the animator's object (beside eng::Component) to set goals during
/// the inverse-kinematics pass.
class IkPassHandler {
public:
  virtual ~IkPassHandler() = default;
  virtual void OnIkPass(Animator& animator) = 0;
};

class Animator : public Component {
  ENG_TYPE(Animator, Component)
  IkArm leftArm, rightArm;
  bool ikEnabled = true;                     // false: no pass; posed bones go back to their rest pose
  std::vector<AnimatorParameter> parameters;  // declared with their starting values

  // ---- parameters. A parameter's type is fixed by its declaration or its first Set; a Set or Get
  // of another type logs an error and changes nothing. Get of an unknown name gives false / 0.
  void SetBool(const std::string& name, bool value);
  void SetInteger(const std::string& name, int value);
  void SetFloat(const std::string& name, float value);
  bool GetBool(const std::string& name) const;
  int GetInteger(const std::string& name) const;
  float GetFloat(const std::string& name) const;
  bool HasParameter(std::string_view name) const;

  // ---- inverse-kinematics goals, in world space; weights 0..1 (clamped).
  /// How far the arm goes from its rest pose to the pose that reaches the goal position.
  void SetIkPositionWeight(IkGoal goal, float weight);
  /// How far the hand turns from where the arm leaves it to the goal rotation.
  void SetIkRotationWeight(IkGoal goal, float weight);
  void SetIkPosition(IkGoal goal, Vec3 position);
  void SetIkRotation(IkGoal goal, Quat rotation);
  /// A point the elbow bends towards. With hint weight 0 the elbow keeps the side it bends to in the
  /// rest pose; 1 bends it towards the hint.
  void SetIkHintPosition(IkGoal goal, Vec3 position);
  void SetIkHintWeight(IkGoal goal, float weight);
  float IkPositionWeight(IkGoal goal) const { return Goal(goal).positionWeight; }
  float IkRotationWeight(IkGoal goal) const { return Goal(goal).rotationWeight; }
  Vec3 IkPosition(IkGoal goal) const { return Goal(goal).position; }
  Quat IkRotation(IkGoal goal) const { return Goal(goal).rotation; }
  Vec3 IkHintPosition(IkGoal goal) const { return Goal(goal).hint; }

  /// The bone objects of an arm (index 0 upper arm, 1 forearm, 2 hand); null when the arm's bones
  /// are not all found or do not form a chain.
  SceneObject* Bone(IkGoal goal, int index);

  void OnDisable() override;  // puts the bones back in their rest pose
  void OnAfterFrame() override;
  static void Describe(TypeBuilder<Animator>& t);

private:
  struct GoalState {
    float positionWeight = 0, rotationWeight = 0, hintWeight = 0;
    Vec3 position, hint;
    Quat rotation;
  };
  struct ArmState {
    std::string resolvedFor[3];  // the names the bones were looked up by
    Ref<SceneObject> bones[3];
    bool warned = false;
    bool posed = false;          // the pass has written the bones
    Quat rest[3];                // local rotations before the pass
    Quat written[3];             // local rotations the pass left
  };
  struct Value {
    std::string name;
    AnimatorParameterType type;
    double number;  // booleans and integers too; a double holds every int exactly
  };

  const GoalState& Goal(IkGoal g) const { return goals_[static_cast<int>(g)]; }
  GoalState& Goal(IkGoal g) { return goals_[static_cast<int>(g)]; }
  const IkArm& ArmConfig(int arm) const { return arm == 0 ? leftArm : rightArm; }
  bool Resolve(int arm);
  void RestorePose(int arm);
  void RestoreAll();  // the arms the pass has posed
  void Solve(int arm);
  void Set(const std::string& name, AnimatorParameterType type, double number);
  /// The parameter set so far, else as declared; nullopt when unknown.
  std::optional<Value> Lookup(std::string_view name) const;
  double Get(const std::string& name, AnimatorParameterType type) const;

  GoalState goals_[2];
  ArmState arms_[2];
  std::vector<Value> values_;
};

}  // namespace eng
