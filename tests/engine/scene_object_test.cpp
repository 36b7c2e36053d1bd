// Scene objects: named messages, transforms through parents, re-parenting and the runtime's look-ups.
#include <algorithm>
#include <any>
#include <optional>

#include "engine_fixture.h"
#include "engine/reflect_codec.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;

using eng::Quat;
using eng::SceneObject;
using eng::Vec3;

// ---- messages ----------------------------------------------------------------------------------------

class Receiver : public eng::Component {
  ENG_TYPE(Receiver, eng::Component)
  int pings = 0;
  int total = 0;
  void Ping() { ++pings; }
  void Add(int amount) { total += amount; }
  // Messages are sent by name as text, so these registered names are what tie "Ping" and "Add" to
  // the methods.
  static void Describe(eng::TypeBuilder<Receiver>& t) { t.Method("Ping", &Receiver::Ping).Method("Add", &Receiver::Add); }
};

// Takes Ping but not Add, so on an object holding both components Ping has two takers and Add has
// one.
class Echo : public eng::Component {
  ENG_TYPE(Echo, eng::Component)
  int pings = 0;
  void Ping() { ++pings; }
  static void Describe(eng::TypeBuilder<Echo>& t) { t.Method("Ping", &Echo::Ping); }
};

struct MessageCase {
  std::string name;
  std::string message;
  // An empty optional means Send is called with no argument at all.
  std::optional<std::any> argument;
  // What Send must return: how many components ran the method. One that has the method but cannot
  // accept the argument does not count.
  int taken;
  int pings;  // Receiver's and Echo's together
  int total;
  std::vector<std::string> errorMentions;  // empty: no error
};

class Messages : public EngineTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(Messages, ReachEveryComponentThatTakesThem) {
  const MessageCase& c = GetParam();
  SceneObject& o = rt().CreateObject("Car");
  Receiver& r = o.Add<Receiver>();
  Echo& e = o.Add<Echo>();
  const int taken = c.argument ? o.Send(c.message, *c.argument) : o.Send(c.message);
  EXPECT_EQ(taken, c.taken);
  EXPECT_EQ(r.pings + e.pings, c.pings);
  EXPECT_EQ(r.total, c.total);
  const std::vector<std::string> errors = Errors();
  if (c.errorMentions.empty()) {
    EXPECT_TRUE(errors.empty());
  } else {
    // Fatal, because errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    for (const std::string& m : c.errorMentions) EXPECT_NE(errors[0].find(m), std::string::npos) << errors[0];
  }
}

// Ping with 5 still runs both parameterless methods, giving 2 taken and 2 pings. Add with the text
// "five" meets Receiver's method but does not fit its int, so nothing is taken, total stays 0 and
// the single error names the method, the component and the object's path.
INSTANTIATE_TEST_SUITE_P(
    Arguments, Messages,
    ::testing::Values(MessageCase{"NoArgumentToEveryReceiver", "Ping", std::nullopt, 2, 2, 0, {}},
                      MessageCase{"OneArgument", "Add", std::any(5), 1, 0, 5, {}},
                      MessageCase{"ArgumentIgnoredByAReceiverTakingNone", "Ping", std::any(5), 2, 2, 0, {}},
                      MessageCase{"WrongArgumentType", "Add", std::any(std::string("five")), 0, 0, 0, {"Add", "Receiver", "/Car"}},
                      MessageCase{"NoReceiver", "Honk", std::nullopt, 0, 0, 0, {"Honk", "no receiver", "/Car"}}),
    CaseName());

// ---- transform ---------------------------------------------------------------------------------------

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The same rotation, whatever the sign of the quaternion.
void ExpectSameRotation(Quat a, Quat b) {
  // A quaternion and its negation turn the same way, so the dot product of equal unit rotations is
  // 1 or -1. It equals the cosine of half the angle between them, so this tolerance lets through
  // about 1.6 degrees.
  EXPECT_NEAR(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0f, 1e-4f);
}

class Transform : public EngineTest {
public:
  // The parent member is initialised before this body runs. The tests' expected numbers all derive
  // from this placement: x = 10, a yaw of 90 degrees and a scale of 2.
  Transform() {
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalEuler({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
  }
  SceneObject& parent = rt().CreateObject("Parent");
};

TEST_F(Transform, WorldValuesGoThroughARotatedScaledParent) {
  SceneObject& child = rt().CreateObject("Child", &parent);
  child.SetLocalPosition({0, 0, 1});
  // Scale, then rotate, then translate: (0, 0, 1) doubles to (0, 0, 2), the yaw turns +z into +x
  // giving (2, 0, 0), and the parent's x adds 10.
  ExpectNear(child.Position(), {12, 0, 0});
  ExpectNear(child.Forward(), Vec3::Right());
  ExpectNear(child.LossyScale(), {2, 2, 2});
  ExpectNear(child.Euler(), {0, 90, 0});

  child.SetPosition({10, 0, 4});
  // The same steps undone: (10, 0, 4) less the parent's position is (0, 0, 4), turning back gives
  // (-4, 0, 0), and halving gives -2.
  ExpectNear(child.LocalPosition(), {-2, 0, 0});
  ExpectNear(child.Position(), {10, 0, 4});
  ExpectNear(parent.InverseTransformPoint(parent.TransformPoint({1, 2, 3})), {1, 2, 3});

  child.SetRotation(Quat::Identity());
  // Cancelling the parent's yaw of 90 takes a local yaw of -90, which must be reported as 270.
  // ExpectNear compares plain numbers and would not treat the two as equal.
  ExpectNear(child.LocalEuler(), {0, 270, 0});
  ExpectNear(child.Forward(), Vec3::Forward());
}

TEST_F(Transform, SetParentKeepsTheWorldPlacementOrTheLocalOne) {
  for (bool keepWorld : {true, false}) {
    SCOPED_TRACE(keepWorld ? "keepWorld" : "keep local");
    SceneObject& o = rt().CreateObject("Moved");
    o.SetLocalPosition({1, 2, 3});
    o.SetLocalEuler({0, 45, 0});
    const Quat rotation = o.LocalRotation();
    o.SetParent(&parent, keepWorld);
    ASSERT_EQ(o.Parent(), &parent);
    if (keepWorld) {
      ExpectNear(o.Position(), {1, 2, 3});
      ExpectSameRotation(o.Rotation(), rotation);
      ExpectNear(o.LossyScale(), {1, 1, 1});
      // Keeping a world scale of 1 under a parent scaled by 2 needs a local scale of one half.
      ExpectNear(o.LocalScale(), {0.5f, 0.5f, 0.5f});
    } else {
      ExpectNear(o.LocalPosition(), {1, 2, 3});
      ExpectSameRotation(o.LocalRotation(), rotation);
      // Here the object jumps in the world: (1, 2, 3) doubles to (2, 4, 6), turns to (6, 4, -2)
      // and lands at (16, 4, -2).
      ExpectNear(o.Position(), parent.TransformPoint({1, 2, 3}));
      ExpectNear(o.LossyScale(), {2, 2, 2});
    }
    // Back to a root: the world placement survives the way out too.
    const Vec3 world = o.Position();
    o.SetParent(nullptr, true);
    EXPECT_EQ(o.Parent(), nullptr);
    ExpectNear(o.Position(), world);
    EXPECT_EQ(rt().FindByPath("/Moved"), &o);
    // The next pass creates another root called "Moved". This one has to be gone by then, or the
    // path look-up could return it instead.
    rt().Destroy(&o);
    Frames(1);
  }
}

TEST_F(Transform, SetParentUnderAnInactiveParentDisablesAndBackEnables) {
  SceneObject& hidden = rt().CreateObject("Hidden");
  hidden.SetActive(false);
  Recorder& r = Recorded("Widget");
  // Drops what creating the widget journaled, so the final comparison holds only the effects of
  // re-parenting.
  TakeJournal();
  // The widget's own active flag is not touched; it is disabled purely through its new parent.
  r.Owner().SetParent(&hidden);
  EXPECT_FALSE(r.Owner().ActiveInHierarchy());
  r.Owner().SetParent(nullptr);
  EXPECT_TRUE(r.Owner().ActiveInHierarchy());
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"Widget.OnDisable", "Widget.OnEnable"}));
}

// ---- look-ups ----------------------------------------------------------------------------------------

class LookUps : public EngineTest {};

TEST_F(LookUps, TagsFindOnlyActiveObjects) {
  SceneObject& hidden = rt().CreateObject("Hidden");
  hidden.SetTag("Player");
  hidden.SetActive(false);
  // Active itself but under an inactive parent, so the tag look-up has to judge the whole chain of
  // parents.
  SceneObject& under = rt().CreateObject("Under", &hidden);
  under.SetTag("Player");
  EXPECT_EQ(rt().FindWithTag("Player"), nullptr);

  SceneObject& shown = rt().CreateObject("Shown");
  shown.SetTag("Player");
  EXPECT_EQ(rt().FindWithTag("Player"), &shown);
  EXPECT_EQ(rt().FindAllWithTag("Player"), std::vector<SceneObject*>{&shown});
}

TEST_F(LookUps, FindComponentsWithOrWithoutInactiveOnes) {
  Recorder& off = Recorded("Off");
  off.Owner().SetActive(false);
  Recorder& underOff = Recorded("UnderOff", &off.Owner());
  Recorder& on = Recorded("On");

  EXPECT_EQ(rt().FindFirst<Recorder>(), &on);
  // Passing true includes inactive objects, and "Off" was created before "On", so it now comes
  // first.
  EXPECT_EQ(rt().FindFirst<Recorder>(true), &off);
  EXPECT_EQ(rt().FindAll<Recorder>(), std::vector<Recorder*>{&on});
  // The order matters here: a parent comes before its child, and an earlier root before a later
  // one.
  EXPECT_EQ(rt().FindAll<Recorder>(true), (std::vector<Recorder*>{&off, &underOff, &on}));
  EXPECT_EQ(rt().FindAllOfType(eng::TypeOf<Recorder>(), true).size(), 3u);
}

TEST_F(LookUps, SkipWhatWasDestroyedThisFrame) {
  // The last enemy destroyed in OnFrame: a count later in the same frame must not include it.
  Recorder& enemy = Recorded("Enemy");
  enemy.Owner().SetTag("Enemy");
  Recorder& other = Recorded("Other");
  // No frame is run after this, so the look-ups below happen while the destruction is still
  // pending.
  rt().Destroy(&enemy.Owner());
  EXPECT_EQ(rt().FindWithTag("Enemy"), nullptr);
  EXPECT_EQ(rt().FindFirst<Recorder>(), &other);
  // Including inactive objects must not bring back a destroyed one.
  EXPECT_EQ(rt().FindFirst<Recorder>(true), &other);
  EXPECT_EQ(rt().FindAll<Recorder>(), std::vector<Recorder*>{&other});
  EXPECT_EQ(rt().FindAllOfType(eng::TypeOf<Recorder>(), false), std::vector<eng::Component*>{&other});
}

TEST_F(LookUps, PathsReachInactiveObjectsAndTryEveryRootOfThatName) {
  SceneObject& first = rt().CreateObject("Group");
  SceneObject& second = rt().CreateObject("Group");
  SceneObject& panel = rt().CreateObject("Panel", &second);
  SceneObject& button = rt().CreateObject("Button", &panel);
  panel.SetActive(false);

  EXPECT_EQ(rt().FindByPath("/Group"), &first);
  // The first "Group" has no "Panel", so the search must go on to the second root of that name
  // instead of giving up. The inactive panel does not block it, unlike in a look-up by tag.
  EXPECT_EQ(rt().FindByPath("/Group/Panel/Button"), &button);
  EXPECT_EQ(button.Path(), "/Group/Panel/Button");
  EXPECT_EQ(rt().FindByPath("/Group/Panel/Nope"), nullptr);
  EXPECT_EQ(rt().FindByPath(""), nullptr);
}

TEST_F(LookUps, KeptRootsCountAsRoots) {
  Recorder& music = Recorded("Music");
  music.Owner().SetTag("Audio");
  SceneObject& child = rt().CreateObject("Track", &music.Owner());
  rt().KeepAcrossScenes(music.Owner());
  ASSERT_TRUE(rt().IsKept(music.Owner()));

  // Keeping a root takes it out of the active scene's own list, while the runtime's Roots and
  // every look-up below must still reach it and its children.
  EXPECT_TRUE(rt().ActiveScene().Roots().empty());
  EXPECT_EQ(rt().Roots(), std::vector<SceneObject*>{&music.Owner()});
  EXPECT_EQ(rt().FindByPath("/Music/Track"), &child);
  EXPECT_EQ(rt().FindWithTag("Audio"), &music.Owner());
  EXPECT_EQ(rt().FindFirst<Recorder>(), &music);
}

}  // namespace
}  // namespace enginetest
