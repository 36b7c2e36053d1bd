// Animator parameters and the analytic two-bone inverse kinematics of the arms.
#include "engine/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/reflect_codec.h"

namespace eng {

namespace {

/// The shortest rotation taking direction `from` onto direction `to`.
Quat FromTo(Vec3 from, Vec3 to) {
  const Vec3 a = from.Normalized(), b = to.Normalized();
  const float d = a.Dot(b);
  if (d >= 1.0f - 1e-7f) return Quat::Identity();
  // Near opposite directions 1 + d approaches zero and the cross product vanishes, so the general
  // formula below would have nothing left to normalise.
  if (d <= -1.0f + 1e-6f) {
    // Opposite: half a turn about any axis across them.
    Vec3 axis = a.Cross(Vec3::Right());
    // A direction along Right gives no cross product with it; such a direction cannot also lie
    // along Up, so the second try yields an axis.
    if (axis.Length() < 1e-3f) axis = a.Cross(Vec3::Up());
    return Quat::AngleAxis(180.0f, axis);
  }
  const Vec3 c = a.Cross(b);
  // The cross product has length sin(angle) and w is 1 + cos(angle), which after normalising is
  // the half-angle form a quaternion needs. For 90 degrees that is length 1 and w 1, normalised to
  // 0.707 each, the sine and cosine of 45 degrees.
  return Quat(c.x, c.y, c.z, 1.0f + d).Normalized();
}

Quat Slerp(Quat a, Quat b, float t) {
  float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // A quaternion and its negation are the same rotation, so flipping one changes only which way
  // round the blend travels.
  if (cosine < 0) {  // the short way round
    b = {-b.x, -b.y, -b.z, -b.w};
    cosine = -cosine;
  }
  float wa = 1 - t, wb = t;
  // For nearly equal rotations the sine below is close to zero and dividing by it loses precision.
  // The plain linear weights are good enough there, and the final normalising restores unit
  // length.
  if (cosine < 0.9995f) {
    const float angle = std::acos(cosine);
    const float s = std::sin(angle);
    wa = std::sin((1 - t) * angle) / s;
    wb = std::sin(t * angle) / s;
  }
  return Quat(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb).Normalized();
}

/// The part of v across the unit direction n.
Vec3 Across(Vec3 v, Vec3 n) { return v - n * v.Dot(n); }

// Searches depth first and returns the first match: a child is tested before its own descendants,
// and its whole branch before the next sibling. The starting object itself is not tested.
SceneObject* FindByName(SceneObject& o, std::string_view name) {
  for (const auto& child : o.Children()) {
    if (child->Name() == name) return child.get();
    if (SceneObject* found = FindByName(*child, name)) return found;
  }
  return nullptr;
}

/// The type with its article, for messages.
const char* TypeName(AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::Bool: return "a bool";
    case AnimatorParameterType::Integer: return "an integer";
    case AnimatorParameterType::Float: return "a float";
  }
  // Reached only when the enum holds a number outside its named values.
  return "an unknown type";
}

constexpr float kMinBone = 1e-5f;  // metres; a shorter bone has no direction to turn

}  // namespace

void IkArm::Describe(TypeBuilder<IkArm>& t) {
  t.Field("upperArm", &IkArm::upperArm).Field("forearm", &IkArm::forearm).Field("hand", &IkArm::hand);
}

void AnimatorParameter::Describe(TypeBuilder<AnimatorParameter>& t) {
  t.Field("name", &AnimatorParameter::name).Field("type", &AnimatorParameter::type).Field("value", &AnimatorParameter::value);
}

void Animator::Describe(TypeBuilder<Animator>& t) {
  t.Field("leftArm", &Animator::leftArm).Field("rightArm", &Animator::rightArm).Field("ikEnabled", &Animator::ikEnabled);
  t.Field("parameters", &Animator::parameters);
  t.Method("SetBool", &Animator::SetBool).Method("SetInteger", &Animator::SetInteger).Method("SetFloat", &Animator::SetFloat);
  t.Method("GetBool", &Animator::GetBool).Method("GetInteger", &Animator::GetInteger).Method("GetFloat", &Animator::GetFloat);
}

// ---- parameters ---------------------------------------------------------------------------------

std::optional<Animator::Value> Animator::Lookup(std::string_view name) const {
  // Values set at run time hide the described parameters, which serve as defaults and are not
  // written to by Set.
  for (const Value& v : values_)
    if (v.name == name) return v;
  // A described value is a plain number whatever the type, so bools and integers are rounded: 0.4
  // on a bool reads as false, 0.6 as true, and 2.5 on an integer as 3.
  for (const AnimatorParameter& p : parameters)
    if (p.name == name) return Value{p.name, p.type, p.type == AnimatorParameterType::Float ? p.value : std::round(p.value)};
  return std::nullopt;
}

bool Animator::HasParameter(std::string_view name) const { return Lookup(name).has_value(); }

// A name that nobody described is created by its first Set, and that call fixes its type. Later
// calls with another type log an error and leave the value as it was.
void Animator::Set(const std::string& name, AnimatorParameterType type, double number) {
  const std::optional<Value> known = Lookup(name);
  if (known && known->type != type) {
    log::Error("Animator " + Owner().Path() + ": parameter \"" + name + "\" is " + TypeName(known->type) + ", not " + TypeName(type));
    return;
  }
  for (Value& v : values_)
    if (v.name == name) {
      v.number = number;
      return;
    }
  values_.push_back({name, type, number});
}

double Animator::Get(const std::string& name, AnimatorParameterType type) const {
  const std::optional<Value> known = Lookup(name);
  // An unknown name reads as zero without a message, so GetBool gives false; only a mismatch of
  // types is logged.
  if (!known) return 0;
  if (known->type != type) {
    log::Error("Animator " + Owner().Path() + ": parameter \"" + name + "\" is " + TypeName(known->type) + ", not " + TypeName(type));
    return 0;
  }
  return known->number;
}

void Animator::SetBool(const std::string& name, bool value) { Set(name, AnimatorParameterType::Bool, value ? 1 : 0); }
// Numbers are stored as double, which holds every 32-bit integer exactly, so GetInteger returns
// what was set.
void Animator::SetInteger(const std::string& name, int value) { Set(name, AnimatorParameterType::Integer, value); }
void Animator::SetFloat(const std::string& name, float value) { Set(name, AnimatorParameterType::Float, value); }
bool Animator::GetBool(const std::string& name) const { return Get(name, AnimatorParameterType::Bool) != 0; }
int Animator::GetInteger(const std::string& name) const { return static_cast<int>(Get(name, AnimatorParameterType::Integer)); }
float Animator::GetFloat(const std::string& name) const { return static_cast<float>(Get(name, AnimatorParameterType::Float)); }

// ---- goals ----------------------------------------------------------------------------------------

void Animator::SetIkPositionWeight(IkGoal goal, float weight) { Goal(goal).positionWeight = Clamp01(weight); }
void Animator::SetIkRotationWeight(IkGoal goal, float weight) { Goal(goal).rotationWeight = Clamp01(weight); }
void Animator::SetIkPosition(IkGoal goal, Vec3 position) { Goal(goal).position = position; }
// Slerp takes the dot product of two quaternions as the cosine of the angle between them, which
// holds only at unit length.
void Animator::SetIkRotation(IkGoal goal, Quat rotation) { Goal(goal).rotation = rotation.Normalized(); }
void Animator::SetIkHintPosition(IkGoal goal, Vec3 position) { Goal(goal).hint = position; }
void Animator::SetIkHintWeight(IkGoal goal, float weight) { Goal(goal).hintWeight = Clamp01(weight); }

// ---- bones ----------------------------------------------------------------------------------------

SceneObject* Animator::Bone(IkGoal goal, int index) {
  const int arm = static_cast<int>(goal);
  // Index 0 is the upper arm, 1 the forearm and 2 the hand. Resolve runs on each call, so the
  // answer is null whenever the chain as a whole is not usable, even if the bone asked for exists.
  if (index < 0 || index > 2 || !Resolve(arm)) return nullptr;
  return arms_[arm].bones[index].get();
}

// Brings the three bone references up to date with the configured names and tells whether they
// form a usable chain. Solve dereferences the bones unchecked, so it may only follow a true
// result.
bool Animator::Resolve(int arm) {
  const IkArm& config = ArmConfig(arm);
  ArmState& a = arms_[arm];
  const std::string* names[3] = {&config.upperArm, &config.forearm, &config.hand};
  bool renamed = false, missing = false;
  for (int i = 0; i < 3; ++i) {
    renamed = renamed || a.resolvedFor[i] != *names[i];
    missing = missing || !a.bones[i];
  }
  // Missing bones are looked for again each pass: a model may get them later.
  if (renamed || missing) {
    // The stored rest and written rotations describe the bones held until now. With the flag
    // cleared, RestorePose records the new bones' rotations instead of applying the old ones to
    // them.
    a.posed = false;
    // New names earn a new warning, while bones that merely stay missing are reported once and not
    // every frame.
    if (renamed) a.warned = false;
    for (int i = 0; i < 3; ++i) {
      const std::string& n = *names[i];
      a.resolvedFor[i] = n;
      // A name with a slash is looked up as a path from the owner; a plain name is searched for at
      // any depth. An empty name gives no bone.
      a.bones[i] = n.empty() ? nullptr : n.find('/') != std::string::npos ? Owner().FindChild(n) : FindByName(Owner(), n);
    }
  }
  if (config.upperArm.empty()) return false;  // the arm is not used
  // The chain is checked each pass: bones can be moved under other parents at any time.
  SceneObject *up = a.bones[0].get(), *fore = a.bones[1].get(), *hand = a.bones[2].get();
  // The three must be different objects as well as nested, so naming one bone twice fails here
  // however IsChildOf treats an object and itself.
  const bool chain = up && fore && hand && fore != up && fore->IsChildOf(*up) && hand != fore && hand->IsChildOf(*fore);
  if (!chain && !a.warned) {
    a.warned = true;
    log::Warning("Animator " + Owner().Path() + ": the " + (arm == 0 ? "left" : "right") + " arm needs bones " +
                 config.upperArm + " > " + config.forearm + " > " + config.hand + ", each below the one before");
  }
  return chain;
}

// Undoes the last pass bone by bone and leaves rest holding each bone's present rotation,
// whichever branch runs. Without it a solve would start from the previous solve's result, and
// partial weights would creep towards the goal frame by frame.
void Animator::RestorePose(int arm) {
  ArmState& a = arms_[arm];
  for (int i = 0; i < 3; ++i) {
    SceneObject* bone = a.bones[i].get();
    if (!bone) continue;
    // A bone still as the pass left it goes back to its rest pose; one posed since is the new rest.
    if (a.posed && bone->LocalRotation() == a.written[i]) bone->SetLocalRotation(a.rest[i]);
    else a.rest[i] = bone->LocalRotation();
  }
  a.posed = false;
}

void Animator::RestoreAll() {
  for (int arm = 0; arm < 2; ++arm)
    if (arms_[arm].posed) RestorePose(arm);
}

// Leaves the arms in their rest pose; no later pass of a disabled animator would undo the last
// one.
void Animator::OnDisable() { RestoreAll(); }

// ---- the pass ---------------------------------------------------------------------------------------

void Animator::OnAfterFrame() {
  if (!ikEnabled) {
    RestoreAll();
    return;
  }
  // Both arms go back to rest before the first handler runs, so handlers that set goals see the
  // model's own pose and not last frame's result. Solving waits until every handler has had its
  // say.
  bool ready[2];
  for (int arm = 0; arm < 2; ++arm) {
    ready[arm] = Resolve(arm);
    if (ready[arm]) RestorePose(arm);
  }
  // By index: a handler may add components.
  const auto& components = Owner().Components();
  for (size_t i = 0; i < components.size(); ++i) {
    Component* c = components[i].get();
    // Skips the animator itself and components that are switched off or on their way out, which
    // should no longer steer the arms.
    if (c == this || !c->ActiveAndEnabled() || c->PendingDestroy()) continue;
    if (auto* handler = dynamic_cast<IkPassHandler*>(c)) handler->OnIkPass(*this);
  }
  for (int arm = 0; arm < 2; ++arm) {
    if (!ready[arm] || !Resolve(arm)) continue;  // a handler may have renamed the bones
    Solve(arm);
  }
}

void Animator::Solve(int arm) {
  const GoalState& g = goals_[arm];
  // With both weights at zero the bones stay untouched and posed stays false, so the next pass
  // simply records the rest pose afresh.
  if (g.positionWeight <= 0 && g.rotationWeight <= 0) return;
  ArmState& a = arms_[arm];
  SceneObject& up = *a.bones[0];
  SceneObject& fore = *a.bones[1];
  SceneObject& hand = *a.bones[2];

  if (g.positionWeight > 0) {
    const Vec3 shoulder = up.Position(), elbow = fore.Position(), wrist = hand.Position();
    // Bone lengths are measured in world space on each solve, so scaled models and moved bones
    // need no setup.
    const float l1 = (elbow - shoulder).Length(), l2 = (wrist - elbow).Length();
    Vec3 toGoal = g.position - shoulder;
    if (toGoal.Length() < kMinBone) toGoal = wrist - shoulder;  // a goal on the shoulder: keep the way it points
    // A bone without length, or a goal without direction, skips the positioning only; the hand's
    // rotation below is still applied.
    if (l1 >= kMinBone && l2 >= kMinBone && toGoal.Length() >= kMinBone) {
      // Bones of 0.3 and 0.25 allow a reach from 0.05 to 0.55, so a goal 0.8 away is solved as
      // 0.55 along the same direction. The small lower bound matters for equal bones, where the
      // difference is zero and the cosine below would divide by a zero reach.
      const Vec3 n = toGoal.Normalized();
      // Out of reach the arm straightens towards the goal; too near, it folds as far as it can.
      const float reach = std::clamp(toGoal.Length(), std::max(std::fabs(l1 - l2), 1e-4f * (l1 + l2)), l1 + l2);
      // The plane of the bend: the rest pose's elbow side, turned towards the hint by its weight.
      Vec3 bend = Across(elbow - shoulder, n).Normalized() * (1 - g.hintWeight);
      if (g.hintWeight > 0) bend += Across(g.hint - shoulder, n).Normalized() * g.hintWeight;
      // The bend vanishes when the arm already lies along the goal direction, or when the elbow
      // side and the hint cancel out. The upper arm's own up axis then picks a side, and after it
      // the world's right.
      if (bend.Length() < 1e-4f) bend = Across(up.Rotation() * Vec3::Up(), n);
      if (bend.Length() < 1e-4f) bend = Across(Vec3::Right(), n);
      bend = bend.Normalized();
      // Law of cosines: the angle at the shoulder between the goal and the elbow.
      const float cosShoulder = std::clamp((l1 * l1 + reach * reach - l2 * l2) / (2 * l1 * reach), -1.0f, 1.0f);
      // With bones of 0.3 and 0.4 and a reach of 0.5 the cosine is (0.09 + 0.25 - 0.16) / 0.3 =
      // 0.6 and the sine 0.8. The elbow lands 0.18 along the goal direction and 0.24 to the side,
      // which is 0.4 from the wrist, as it must be. The max keeps rounding from putting a negative
      // number under the root.
      const float sinShoulder = std::sqrt(std::max(0.0f, 1 - cosShoulder * cosShoulder));
      const Vec3 newElbow = shoulder + n * (l1 * cosShoulder) + bend * (l1 * sinShoulder);
      const Vec3 newWrist = shoulder + n * reach;

      up.SetRotation(FromTo(elbow - shoulder, newElbow - shoulder) * up.Rotation());
      // Turning the upper arm has carried the forearm and hand along, so both positions are read
      // again; the ones taken at the start are out of date.
      const Vec3 elbowNow = fore.Position();
      fore.SetRotation(FromTo(hand.Position() - elbowNow, newWrist - elbowNow) * fore.Rotation());
      // The full solution is found first and then blended back towards rest in local rotations. At
      // a weight of 0.5 each joint makes half its turn, so the hand follows an arc and need not be
      // midway on a straight line.
      if (g.positionWeight < 1) {
        up.SetLocalRotation(Slerp(a.rest[0], up.LocalRotation(), g.positionWeight));
        fore.SetLocalRotation(Slerp(a.rest[1], fore.LocalRotation(), g.positionWeight));
      }
    }
  }
  // Comes after the arm is placed, since turning the forearm turns the hand too. The blend starts
  // from that carried rotation, in world space.
  if (g.rotationWeight > 0) hand.SetRotation(Slerp(hand.Rotation(), g.rotation, g.rotationWeight));

  a.posed = true;
  // Read back from the bones instead of kept from the calculation, because RestorePose compares
  // for exact equality and the bone's stored value may differ by rounding.
  for (int i = 0; i < 3; ++i) a.written[i] = a.bones[i]->LocalRotation();
}

}  // namespace eng
