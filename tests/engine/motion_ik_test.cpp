// The animator: two-bone arm inverse kinematics (reach, straightening, weights, hints, the pass hook)
// and its named parameters.
#include "engine/animator.h"
#include "engine/engine_types.h"
#include "engine/reflect_codec.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;
using eng::Animator;
using eng::IkGoal;
using eng::Quat;
using eng::SceneObject;
using eng::Vec3;

std::string Str(Vec3 v) { return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")"; }

/// A driver turned 30° on the spot, its left arm (0.30 m upper arm, 0.28 m forearm) held straight
/// out to its left under a body object.
class IkTest : public EngineTest {
public:
  IkTest() {
    // The offset and turn keep world and local space apart, so a solver that mixes them up misses
    // its goals.
    driver.SetPosition({1, 0, 2});
    driver.SetLocalEuler({0, 30, 0});
    SceneObject& body = rt().CreateObject("Body", &driver);
    upper.SetParent(&body, false);
    upper.SetLocalPosition({-0.2f, 1.4f, 0.1f});
    fore.SetParent(&upper, false);
    fore.SetLocalPosition({-0.3f, 0, 0});
    hand.SetParent(&fore, false);
    hand.SetLocalPosition({-0.28f, 0, 0});
    // The first path starts at the driver and passes through Body. The forearm and the hand are
    // each a direct child of the bone named before them.
    animator.leftArm = {"Body/LeftUpperArm", "LeftForearm", "LeftHand"};
    // Runs a frame with no goals set, so tests begin with a started animator and the arm in its
    // rest pose.
    Frames(1);
  }

  Vec3 Shoulder() const { return upper.Position(); }
  /// Along the straight arm, shoulder to hand, in world space.
  Vec3 ArmDirection() const { return (hand.Position() - upper.Position()).Normalized(); }
  // Stores the goal and its weight without moving a bone. The arm follows in the next frame, so a
  // test must run one before it checks positions.
  void Reach(Vec3 goal, float weight = 1) {
    animator.SetIkPosition(IkGoal::LeftHand, goal);
    animator.SetIkPositionWeight(IkGoal::LeftHand, weight);
  }
  // The solver may turn the bones but not stretch them, so the upper arm stays 0.30 m long and the
  // forearm 0.28 m.
  void ExpectLengthsKept() const {
    EXPECT_NEAR((fore.Position() - upper.Position()).Length(), 0.30f, 1e-4f);
    EXPECT_NEAR((hand.Position() - fore.Position()).Length(), 0.28f, 1e-4f);
  }

  // These members are initialized in the order they are declared, after the base fixture has made
  // the runtime. `driver` has to stay above `animator`, which is added to it.
  SceneObject& driver = rt().CreateObject("Driver");
  SceneObject& upper = rt().CreateObject("LeftUpperArm");
  SceneObject& fore = rt().CreateObject("LeftForearm");
  SceneObject& hand = rt().CreateObject("LeftHand");
  Animator& animator = driver.Add<Animator>();
};

struct ReachCase {
  std::string name;
  Vec3 offset;  // from the shoulder, world space
};

class IkReach : public IkTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(IkReach, PutsTheHandOnAReachableGoal) {
  const Vec3 goal = Shoulder() + GetParam().offset;
  const Quat turn = Quat::FromEuler({20, 70, -40});
  Reach(goal);
  animator.SetIkHintPosition(IkGoal::LeftHand, Shoulder() + Vec3{0, -1, 0});
  animator.SetIkHintWeight(IkGoal::LeftHand, 1);
  animator.SetIkRotation(IkGoal::LeftHand, turn);
  animator.SetIkRotationWeight(IkGoal::LeftHand, 1);
  Frames(2);
  EXPECT_LT((hand.Position() - goal).Length(), 1e-3f) << Str(hand.Position()) << " for " << Str(goal);
  ExpectLengthsKept();
  // Two axes fix the whole orientation. Comparing vectors also avoids the sign question, since a
  // quaternion and its negative are the same turn.
  EXPECT_LT((hand.Forward() - turn * Vec3::Forward()).Length(), 1e-3f);
  EXPECT_LT((hand.Up() - turn * Vec3::Up()).Length(), 1e-3f);
}

// The goals lie between the arm's limits of 0.02 m (0.30 - 0.28) and 0.58 m (0.30 + 0.28). The
// nearest is about 0.058 m from the shoulder and the farthest about 0.572 m.
INSTANTIATE_TEST_SUITE_P(Goals, IkReach,
                         ::testing::Values(ReachCase{"InFrontAndDown", {-0.3f, -0.2f, 0.3f}},
                                           ReachCase{"AcrossTheBody", {0.2f, 0.1f, 0.4f}},
                                           ReachCase{"StraightDown", {0, -0.5f, 0.1f}},
                                           ReachCase{"NearlyAtFullStretch", {-0.57f, 0, 0.05f}},
                                           ReachCase{"CloseToTheShoulder", {-0.05f, 0, 0.03f}}),
                         CaseName());

TEST_F(IkTest, AnUnreachableGoalStraightensTheArmTowardsIt) {
  // About 2.29 m away, far beyond the arm's 0.58 m, so the hand should stop at full stretch on the
  // line to the goal.
  const Vec3 goal = Shoulder() + Vec3{-2, 0.5f, 1};
  const Vec3 toward = (goal - Shoulder()).Normalized();
  Reach(goal);
  Frames(1);
  EXPECT_LT((hand.Position() - (Shoulder() + toward * 0.58f)).Length(), 1e-3f) << Str(hand.Position());
  const Vec3 elbow = fore.Position() - Shoulder();
  // Subtracting the part along `toward` leaves the elbow's distance from the line, which is zero
  // for a straight arm.
  EXPECT_LT((elbow - toward * elbow.Dot(toward)).Length(), 1e-3f) << "the elbow lies on the line to the goal";
  ExpectLengthsKept();
}

TEST_F(IkTest, WeightZeroLeavesTheRestPoseAndGoesBackToIt) {
  const Vec3 rest[3] = {upper.Position(), fore.Position(), hand.Position()};
  const Quat restTurn[3] = {upper.LocalRotation(), fore.LocalRotation(), hand.LocalRotation()};
  auto expectRest = [&](const char* when) {
    const SceneObject* bones[3] = {&upper, &fore, &hand};
    for (int i = 0; i < 3; ++i) {
      EXPECT_LT((bones[i]->Position() - rest[i]).Length(), 1e-6f) << when << ", bone " << i;
      const Quat q = bones[i]->LocalRotation();
      // The dot product of two unit quaternions is 1 or -1 for the same rotation, hence the fabs.
      EXPECT_NEAR(std::fabs(q.x * restTurn[i].x + q.y * restTurn[i].y + q.z * restTurn[i].z + q.w * restTurn[i].w), 1, 1e-6f)
          << when << ", bone " << i;
    }
  };
  // A goal with weight 0 is stored but must not move the arm. The rotation goal below is set
  // without any weight for the same reason.
  Reach(Shoulder() + Vec3{0, -0.3f, 0.3f}, 0);
  animator.SetIkRotation(IkGoal::LeftHand, Quat::FromEuler({0, 90, 0}));
  Frames(3);
  expectRest("never weighted");
  animator.SetIkPositionWeight(IkGoal::LeftHand, 1);
  animator.SetIkRotationWeight(IkGoal::LeftHand, 1);
  Frames(3);
  // Makes sure the arm really left its rest pose, as the last check would otherwise prove nothing.
  ASSERT_GT((hand.Position() - rest[2]).Length(), 0.1f);
  animator.SetIkPositionWeight(IkGoal::LeftHand, 0);
  animator.SetIkRotationWeight(IkGoal::LeftHand, 0);
  // One frame has to be enough to return, so the solved pose must not become the new rest pose.
  Frames(1);
  expectRest("weighted, then not");
}

struct HintCase {
  std::string name;
  int side;  // 0 up, 1 down, 2 forward across the arm
};

class IkHint : public IkTest, public ::testing::WithParamInterface<HintCase> {};

TEST_P(IkHint, ChoosesTheSideTheElbowBendsTo) {
  // Read before Reach and the next frame, while the arm is still straight. Once it bends, shoulder
  // to hand is no longer the line of the rest pose.
  const Vec3 along = ArmDirection();
  // The arm is level, so all three directions are at right angles to it.
  const Vec3 sides[3] = {Vec3::Up(), -Vec3::Up(), along.Cross(Vec3::Up()).Normalized()};
  const Vec3 side = sides[GetParam().side];
  Reach(Shoulder() + along * 0.4f);  // nearer than the arm is long: it must bend
  animator.SetIkHintPosition(IkGoal::LeftHand, Shoulder() + along * 0.2f + side);
  animator.SetIkHintWeight(IkGoal::LeftHand, 1);
  Frames(1);
  const Vec3 elbow = fore.Position() - Shoulder();
  const Vec3 across = elbow - along * elbow.Dot(along);
  // With sides of 0.30, 0.28 and 0.4 the elbow sits about 0.21 m off the shoulder-hand line.
  // Passing 0.2 therefore needs almost the whole bend to point to the hinted side.
  EXPECT_GT(across.Dot(side), 0.2f) << Str(across);
  EXPECT_LT((hand.Position() - (Shoulder() + along * 0.4f)).Length(), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Sides, IkHint,
                         ::testing::Values(HintCase{"Up", 0}, HintCase{"Down", 1}, HintCase{"Forward", 2}), CaseName());

/// Keeps the left hand on a wheel another component moves in its OnFrame.
class WheelGrip : public eng::Component, public eng::IkPassHandler {
public:
  // Not owned, and used without a null check in OnIkPass, so it must be set before the next frame
  // runs.
  SceneObject* wheel = nullptr;
  int passes = 0;
  void OnIkPass(Animator& a) override {
    ++passes;
    a.SetIkPosition(IkGoal::LeftHand, wheel->Position());
    a.SetIkPositionWeight(IkGoal::LeftHand, 1);
  }
};

class WheelTurner : public eng::Component {
public:
  void OnFrame() override { Owner().SetPosition(Owner().Position() + Vec3{0, 0.02f, 0}); }
};

TEST_F(IkTest, HandlersSetGoalsInThePassAfterTheFramesMoves) {
  SceneObject& wheel = rt().CreateObject("Wheel");
  // The wheel rises 0.02 m a frame. After five frames its offset is {-0.2, -0.2, 0.2}, about 0.35
  // m from the shoulder and still within reach.
  wheel.SetPosition(Shoulder() + Vec3{-0.2f, -0.3f, 0.2f});
  wheel.Add<WheelTurner>();
  WheelGrip& grip = driver.Add<WheelGrip>();
  grip.wheel = &wheel;
  Frames(5);
  EXPECT_EQ(grip.passes, 5);
  // A hand one frame behind would be 0.02 m off, twenty times the tolerance.
  EXPECT_LT((hand.Position() - wheel.Position()).Length(), 1e-3f) << "follows this frame's wheel, not the last";
}

TEST_F(IkTest, BonesThatAreNotAChainAreRefusedWithOneWarning) {
  // The constructor's frame already ran with a good chain, so this also shows that a chain broken
  // later is noticed.
  hand.SetParent(&driver);  // no longer below the forearm
  Reach(Shoulder() + Vec3{0, -0.3f, 0.3f});
  Frames(5);
  // Index 2 is the hand, after the upper arm and the forearm.
  EXPECT_EQ(animator.Bone(IkGoal::LeftHand, 2), nullptr);
  size_t warnings = 0;
  for (const eng::LogLine& l : log.Lines())
    if (l.level == eng::LogLevel::Warning && l.message.find("left arm needs bones") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1u);
}

TEST_F(IkTest, ParametersKeepTheTypeTheyWereDeclaredOrFirstSetWith) {
  // Has to come before the scene loads, because the file names its component by the type name
  // "Animator".
  eng::RegisterEngineTypes();
  content.Write("scenes/Cab.json", R"({"objects": [{"name": "Cab", "components": [{"type": "Animator", "fields": {
    "parameters": [{"name": "Steer", "type": 2, "value": 0.25}, {"name": "Gear", "type": 1, "value": 3},
                   {"name": "Braking", "type": 0, "value": 1}],
    "rightArm": {"upperArm": "Shoulder", "forearm": "Elbow", "hand": "Wrist"}}}],
    "children": [{"name": "Shoulder", "children": [{"name": "Elbow", "position": [0.3, 0, 0],
      "children": [{"name": "Wrist", "position": [0.3, 0, 0]}]}]}]}]})");
  rt().SetSceneList({"Cab"});
  rt().LoadScene("Cab");
  Frames(1);
  Animator& a = *rt().FindByPath("/Cab")->Get<Animator>();
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  EXPECT_EQ(a.Bone(IkGoal::RightHand, 2), rt().FindByPath("/Cab/Shoulder/Elbow/Wrist"));

  // The reads show how the file's type numbers map: 2 is a float, 1 an integer and 0 a bool, whose
  // value 1 reads as true.
  EXPECT_FLOAT_EQ(a.GetFloat("Steer"), 0.25f);
  EXPECT_EQ(a.GetInteger("Gear"), 3);
  EXPECT_TRUE(a.GetBool("Braking"));
  a.SetInteger("Gear", 4);
  // "Horn" is not in the scene file. This first set creates it and fixes its type as bool.
  a.SetBool("Horn", true);
  EXPECT_EQ(a.GetInteger("Gear"), 4);
  EXPECT_TRUE(a.GetBool("Horn"));
  // Reading an unknown name gives 0, logs no error and doesn't create the parameter.
  EXPECT_EQ(a.GetFloat("Unknown"), 0);
  EXPECT_FALSE(a.HasParameter("Unknown"));
  EXPECT_TRUE(Errors().empty());

  // A write of the wrong type is refused, not converted: "Gear" stays 4. The wrong-typed read
  // below returns 0, although "Horn" is true.
  a.SetFloat("Gear", 1.5f);
  EXPECT_EQ(a.GetFloat("Horn"), 0);
  EXPECT_EQ(a.GetInteger("Gear"), 4);
  const std::vector<std::string> errors = {"Animator /Cab: parameter \"Gear\" is an integer, not a float",
                                           "Animator /Cab: parameter \"Horn\" is a bool, not a float"};
  EXPECT_EQ(Errors(), errors);
}

}  // namespace
}  // namespace enginetest
