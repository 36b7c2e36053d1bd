// The frame loop: callback order, deferred destruction, fixed steps, time scale and single objects.
#include <algorithm>

#include "engine_fixture.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;

using eng::Ref;
using eng::SceneObject;

// Works on its own copy, so the caller's vector keeps its order. Sorting keeps duplicates, so a
// callback that fires twice still makes a comparison with the expected list fail.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

constexpr double kOneFixedStep = 0.02;  // one frame that holds exactly one default fixed step

// ---- callback order ------------------------------------------------------------------------------

struct OrderCase {
  std::string name;
  std::function<void(EngineTest&)> act;
  std::vector<std::string> expected;
};

class CallbackOrder : public EngineTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(CallbackOrder, FollowsTheFrameOrder) {
  // Nothing empties the journal between the fixture's construction and the comparison, so an
  // expected list has to include the set-up callbacks and any marker line the case adds itself.
  GetParam().act(*this);
  EXPECT_EQ(TakeJournal(), GetParam().expected);
}

// OnFixedStep belongs here because the cases pass kOneFixedStep to Frame. A first frame of the
// default 1/60 s is shorter than a step and would hold none.
const std::vector<std::string> kOneFrameOfA = {"A.OnStart", "A.OnFixedStep", "A.OnFrame", "A.OnAfterFrame", "A.OnGuiPass"};

// Takes `a` by value and extends that copy, so the shared kOneFrameOfA can be the tail of several
// expected lists without changing.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Components, CallbackOrder,
    ::testing::Values(
        OrderCase{"CreatedActive",
                  [](EngineTest& f) {
                    f.Recorded("A");
                    f.rt().Frame(kOneFixedStep);
                  },
                  Concat({"A.OnSetUp", "A.OnEnable"}, kOneFrameOfA)},
        OrderCase{"CreatedInactiveThenActivated",
                  [](EngineTest& f) {
                    SceneObject& o = f.rt().CreateObject("A");
                    // Must come before Add: on an active object Add runs OnSetUp and OnEnable at
                    // once, and both would land ahead of the "activate" marker.
                    o.SetActive(false);
                    o.Add<Recorder>("A");
                    // A whole frame passes while the object is off. The expected list starts with
                    // "activate", so this frame must leave no entry at all.
                    f.rt().Frame(kOneFixedStep);
                    Journal::Add("activate");
                    o.SetActive(true);
                    f.rt().Frame(kOneFixedStep);
                  },
                  Concat({"activate", "A.OnSetUp", "A.OnEnable"}, kOneFrameOfA)},
        OrderCase{"UnderAnInactiveParentUntilItIsActivated",
                  [](EngineTest& f) {
                    SceneObject& parent = f.rt().CreateObject("P");
                    parent.SetActive(false);
                    // The child is active itself and held back by its parent alone. No frame
                    // follows the activation, so the expected list ends at OnEnable, without
                    // OnStart.
                    f.Recorded("A", &parent);
                    Journal::Add("activate");
                    parent.SetActive(true);
                  },
                  {"activate", "A.OnSetUp", "A.OnEnable"}},
        OrderCase{"DisabledIsSetUpButStartsOnlyOnceEnabled",
                  [](EngineTest& f) {
                    SceneObject& o = f.rt().CreateObject("A");
                    o.SetActive(false);
                    // The object is still off here, so the component is already disabled when
                    // activation reaches it. It then gets OnSetUp but neither OnEnable nor, in the
                    // next frame, OnStart.
                    o.Add<Recorder>("A").SetEnabled(false);
                    o.SetActive(true);
                    f.rt().Frame(kOneFixedStep);
                    Journal::Add("enable");
                    // Get still finds a disabled component. Enabling it brings OnEnable without a
                    // second OnSetUp, and OnStart waits for the next frame.
                    o.Get<Recorder>()->SetEnabled(true);
                    f.rt().Frame(kOneFixedStep);
                  },
                  Concat({"A.OnSetUp", "enable", "A.OnEnable"}, kOneFrameOfA)},
        OrderCase{"AddedDuringOnFrameStartsNextFrame",
                  [](EngineTest& f) {
                    // The lambda is mutable and stored in the component, so `added` keeps its
                    // value from one callback to the next. Without it the second frame's OnFrame
                    // would add another Recorder.
                    f.Recorded("A").hook = [added = false](Recorder& r, const std::string& cb) mutable {
                      if (cb == "OnFrame" && !added) {
                        added = true;
                        // Adds a component while the loop is in its OnFrame pass. OnSetUp and
                        // OnEnable run inside Add, between A's OnFrame and OnAfterFrame, but B
                        // gets no per-frame callback until it has started.
                        r.Owner().Add<Recorder>("B");
                      }
                    };
                    f.rt().Frame(kOneFixedStep);
                    f.rt().Frame(kOneFixedStep);
                  },
                  {"A.OnSetUp", "A.OnEnable",                                                          //
                   "A.OnStart", "A.OnFixedStep", "A.OnFrame", "B.OnSetUp", "B.OnEnable", "A.OnAfterFrame",  //
                   "A.OnGuiPass",                                                                       //
                   "B.OnStart", "A.OnFixedStep", "B.OnFixedStep", "A.OnFrame", "B.OnFrame", "A.OnAfterFrame",
                   "B.OnAfterFrame", "A.OnGuiPass", "B.OnGuiPass"}},
        OrderCase{"AddedDuringAFixedStepStartsBeforeOnFrame",
                  [](EngineTest& f) {
                    f.Recorded("A").hook = [added = false](Recorder& r, const std::string& cb) mutable {
                      if (cb == "OnFixedStep" && !added) {
                        added = true;
                        // B's OnStart is expected after the fixed step and before A's OnFrame, so
                        // components waiting to start are also picked up between the fixed steps
                        // and the OnFrame pass. B joins that pass but misses the step it was added
                        // in.
                        r.Owner().Add<Recorder>("B");
                      }
                    };
                    f.rt().Frame(kOneFixedStep);
                  },
                  {"A.OnSetUp", "A.OnEnable", "A.OnStart", "A.OnFixedStep", "B.OnSetUp", "B.OnEnable", "B.OnStart",
                   "A.OnFrame", "B.OnFrame", "A.OnAfterFrame", "B.OnAfterFrame", "A.OnGuiPass", "B.OnGuiPass"}}),
    CaseName());

class Activation : public EngineTest {};

TEST_F(Activation, DeactivatingAParentDisablesItsWholeSubtreeOnce) {
  Recorder& parent = Recorded("P");
  Recorder& child = Recorded("C", &parent.Owner());
  Recorded("G", &child.Owner());
  SceneObject& off = rt().CreateObject("Off", &parent.Owner());
  // Switched off before its Recorder is added, so that component is not set up and has nothing to
  // disable or enable when the parent changes.
  off.SetActive(false);
  off.Add<Recorder>("Off");
  Frames(1);
  // Drops the set-up and first-frame entries so that the next comparison sees the deactivation
  // alone.
  TakeJournal();

  parent.Owner().SetActive(false);
  // The order within the subtree is left open, but each callback must appear exactly once. An
  // entry from "Off" would also fail here.
  EXPECT_EQ(Sorted(TakeJournal()), Sorted({"P.OnDisable", "C.OnDisable", "G.OnDisable"}));
  EXPECT_FALSE(child.Owner().ActiveInHierarchy());
  // The child's own flag survives the parent's change. That flag is what lets the subtree come
  // back below while "Off" stays off.
  EXPECT_TRUE(child.Owner().ActiveSelf());

  // Back on: enabled again, but never set up or started a second time; the child that is off
  // itself stays untouched.
  parent.Owner().SetActive(true);
  // The exact match also rules out a second OnSetUp. OnStart would show up in the frame after,
  // which is why one is run and searched below.
  EXPECT_EQ(Sorted(TakeJournal()), Sorted({"P.OnEnable", "C.OnEnable", "G.OnEnable"}));
  Frames(1);
  const std::vector<std::string> frame = TakeJournal();
  EXPECT_EQ(std::count_if(frame.begin(), frame.end(), [](const std::string& l) { return l.find("OnStart") != std::string::npos; }), 0);
  EXPECT_EQ(std::count(frame.begin(), frame.end(), "Off.OnFrame"), 0);
}

// ---- destruction -------------------------------------------------------------------------------------

class Destruction : public EngineTest {};

TEST_F(Destruction, IsDeferredToTheEndOfTheFrame) {
  Recorder& victim = Recorded("V");
  Recorded("VC", &victim.Owner());
  // A Ref turns false once its object is destroyed, so it can be tested after the frame. The plain
  // reference `victim` must not be used by then.
  const Ref<SceneObject> object = &victim.Owner();
  const Ref<SceneObject> child = victim.Owner().Child(0);
  Recorder& killer = Recorded("K");
  Frames(1);
  TakeJournal();
  killer.hook = [&](Recorder&, const std::string& cb) {
    // Marks the object in the middle of the OnFrame pass. The Ref must still hold in K's
    // OnAfterFrame, which is what the line below writes down.
    if (cb == "OnFrame") rt().Destroy(object.get());
    if (cb == "OnAfterFrame") Journal::Add(object ? "still there" : "gone");
  };

  Frames(1);
  const std::vector<std::string> j = TakeJournal();
  EXPECT_FALSE(object);
  EXPECT_FALSE(child);
  EXPECT_EQ(rt().FindByPath("/V"), nullptr);
  // Still readable for the rest of the frame, and no longer updated once marked.
  EXPECT_NE(std::find(j.begin(), j.end(), "still there"), j.end());
  EXPECT_EQ(std::count(j.begin(), j.end(), "V.OnAfterFrame"), 0);
  // OnDisable before OnDestroyed for each, after everything else of the frame.
  const auto at = [&](const std::string& s) { return std::find(j.begin(), j.end(), s) - j.begin(); };
  EXPECT_LT(at("K.OnGuiPass"), at("V.OnDisable"));
  EXPECT_LT(at("V.OnDisable"), at("V.OnDestroyed"));
  EXPECT_LT(at("VC.OnDisable"), at("VC.OnDestroyed"));
  // Needed because a missing VC.OnDestroyed would have index j.size() and still pass the
  // comparison above.
  EXPECT_LT(at("VC.OnDestroyed"), static_cast<std::ptrdiff_t>(j.size()));
}

TEST_F(Destruction, WithADelayWaitsForScaledTime) {
  Recorder& victim = Recorded("V");
  const Ref<SceneObject> object = &victim.Owner();
  // With a delay the object isn't marked yet, so PendingDestroy stays false and it goes on being
  // updated until the time is reached.
  rt().Destroy(&victim.Owner(), 0.5f);
  EXPECT_FALSE(victim.Owner().PendingDestroy());

  // Two quarter-second frames add up to exactly 0.5 in floating point. One frame of 0.5 s would
  // not do, since a frame counts for at most the maximum of about 0.333 s.
  rt().Frame(0.25);
  EXPECT_TRUE(object);
  rt().Frame(0.25);  // time reaches 0.5: updated this frame, gone at its end
  EXPECT_FALSE(object);
  const std::vector<std::string> j = TakeJournal();
  EXPECT_EQ(std::count(j.begin(), j.end(), "V.OnFrame"), 2);
  EXPECT_EQ(j.back(), "V.OnDestroyed");
}

TEST_F(Destruction, OfAComponentLeavesItsObject) {
  Recorder& doomed = Recorded("A");
  SceneObject& o = doomed.Owner();
  Recorder& kept = o.Add<Recorder>("B");
  const Ref<Recorder> ref = &doomed;
  Frames(1);
  TakeJournal();

  rt().Destroy(&doomed);
  // The component still exists until the end of the frame, although Get already passes over it and
  // returns B.
  EXPECT_TRUE(ref);
  EXPECT_EQ(o.Get<Recorder>(), &kept);  // look-ups skip it at once
  Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(rt().FindByPath("/A"), &o);
  ASSERT_EQ(o.Components().size(), 1u);
  const std::vector<std::string> j = TakeJournal();
  EXPECT_EQ(std::count(j.begin(), j.end(), "A.OnFrame"), 0);
  EXPECT_EQ(std::count(j.begin(), j.end(), "B.OnFrame"), 1);
  // The component's own teardown closes the frame, after B's last callback. B's entries also
  // ensure there are enough elements for end() - 2.
  EXPECT_EQ(std::vector<std::string>(j.end() - 2, j.end()), (std::vector<std::string>{"A.OnDisable", "A.OnDestroyed"}));
}

TEST_F(Destruction, OfAnObjectNeverActiveCallsNothing) {
  SceneObject& o = rt().CreateObject("Idle");
  o.SetActive(false);
  o.Add<Recorder>("Idle");
  // The component was not set up, so its destruction has no callbacks to balance: neither
  // OnDisable nor OnDestroyed may appear.
  rt().Destroy(&o);
  Frames(1);
  EXPECT_TRUE(TakeJournal().empty());
  EXPECT_EQ(rt().FindByPath("/Idle"), nullptr);
}

TEST_F(Destruction, AskedForInOnDestroyedHappensInTheSameFrame) {
  // A car removing its own marker when it goes: the marker must not outlive the frame.
  const Ref<SceneObject> marker = &Recorded("Marker").Owner();
  Recorder& car = Recorded("Car");
  car.hook = [&](Recorder&, const std::string& cb) {
    // This runs while the end-of-frame destruction is already under way, so that work has to take
    // in objects marked during it. Otherwise the marker would survive the single frame below.
    if (cb == "OnDestroyed") rt().Destroy(marker.get());
  };
  rt().Destroy(&car.Owner());
  Frames(1);
  EXPECT_FALSE(marker);
}

// ---- fixed steps and time ----------------------------------------------------------------------------

class FrameTime : public EngineTest {};

TEST_F(FrameTime, SixtyFramesASecondGiveFiftyFixedStepsOfTwentyMilliseconds) {
  // The step counts below hold for 0.02 s alone, so the test stops here if the default differs.
  ASSERT_FLOAT_EQ(rt().Time().fixedDeltaTime, 0.02f);
  std::vector<float> stepDeltas;
  Recorded("A").hook = [&](Recorder& r, const std::string& cb) {
    if (cb == "OnFixedStep") {
      EXPECT_TRUE(r.World().Time().inFixedStep);
      // During a step deltaTime holds the fixed step, not the frame's time, so the same movement
      // code works in both passes.
      stepDeltas.push_back(r.World().Time().deltaTime);
    }
  };
  std::vector<int64_t> perFrame;
  for (int i = 0; i < 6; ++i) {
    const int64_t before = rt().Time().fixedStepCount;
    Frames(1);
    perFrame.push_back(rt().Time().fixedStepCount - before);
  }
  // Time left over carries to the next frame. The first 0.0167 s is too short for a step, the
  // second makes 0.0333 s, which gives one step and leaves 0.0133 s. The sixth frame reaches 0.1 s
  // in total, or five steps.
  EXPECT_EQ(perFrame, (std::vector<int64_t>{0, 1, 1, 1, 1, 1}));
  Frames(54);
  EXPECT_EQ(rt().Time().fixedStepCount, 50);
  EXPECT_NEAR(rt().Time().fixedTime, 1.0, 1e-6);
  EXPECT_NEAR(rt().Time().time, 1.0, 1e-5);
  EXPECT_EQ(rt().Time().frameCount, 60);
  ASSERT_EQ(stepDeltas.size(), 50u);
  EXPECT_TRUE(std::all_of(stepDeltas.begin(), stepDeltas.end(), [](float d) { return d == 0.02f; }));
  EXPECT_FLOAT_EQ(rt().Time().deltaTime, 1.0f / 60.0f);  // back to the frame's own time after the steps
}

class PausedTime : public EngineTest, public ::testing::WithParamInterface<float> {};

TEST_P(PausedTime, StopsFixedStepsAndScaledTimeButNotFrames) {
  rt().Time().timeScale = GetParam();
  Recorder& r = Recorded("A");
  // 120 frames of 1/60 s are 2 s of unscaled time. At a scale of 1e-9 that is about 2e-9 s of
  // scaled time, far below one fixed step.
  Frames(120);
  const std::vector<std::string> j = TakeJournal();
  EXPECT_EQ(rt().Time().fixedStepCount, 0);
  EXPECT_EQ(std::count(j.begin(), j.end(), "A.OnFixedStep"), 0);
  EXPECT_EQ(std::count(j.begin(), j.end(), "A.OnFrame"), 120);
  EXPECT_LT(rt().Time().time, 1e-6);
  EXPECT_LT(rt().Time().deltaTime, 1e-6f);
  EXPECT_NEAR(rt().Time().unscaledTime, 2.0, 1e-4);
  EXPECT_TRUE(r.Enabled());
}

// The tiny scale covers a game that pauses with a value just above zero. It must behave like a
// true zero.
INSTANTIATE_TEST_SUITE_P(Scales, PausedTime, ::testing::Values(0.0f, 1e-9f));

TEST_F(FrameTime, ALongStallCountsOnlyTheMaximumFrameTime) {
  rt().Frame(5.0);
  // A reference to the runtime's own time, so the check after the next Frame reads the updated
  // values.
  const eng::FrameTime& t = rt().Time();
  EXPECT_FLOAT_EQ(t.unscaledDeltaTime, t.maximumDeltaTime);
  EXPECT_FLOAT_EQ(t.deltaTime, t.maximumDeltaTime);
  EXPECT_NEAR(t.time, 1.0 / 3.0, 1e-6);
  // 0.3333 / 0.02 is 16.67, so 16 steps run and about 0.013 s is left.
  EXPECT_EQ(t.fixedStepCount, 16);  // 0.333 s of 0.02 s steps
  // A frame of no length adds nothing to the remainder, which is still short of a step. Any
  // further step here would come from the part of the stall that was cut off.
  rt().Frame(0.0);
  EXPECT_EQ(t.fixedStepCount, 16);  // no backlog carried over
}

// ---- single objects ----------------------------------------------------------------------------------

struct Counted {
  // Static, so the counts outlive a runtime and can show what its end freed. They also outlive a
  // test, hence the reset in the fixture's constructor.
  static inline int made = 0;
  static inline int freed = 0;
  int value = 0;
  Counted() { ++made; }
  ~Counted() { ++freed; }
};

class SingleObjects : public EngineTest {
public:
  SingleObjects() { Counted::made = Counted::freed = 0; }
};

TEST_F(SingleObjects, AreMadeOncePerRuntime) {
  Counted& first = rt().Single<Counted>();
  // A mark that tells this object from a later one, which starts again at 0.
  first.value = 7;
  EXPECT_EQ(&rt().Single<Counted>(), &first);
  EXPECT_EQ(Counted::made, 1);

  // Frees the object at once, so `first` dangles from here on. The next Single call makes a new
  // one.
  rt().ResetSingle<Counted>();
  EXPECT_EQ(Counted::freed, 1);
  EXPECT_EQ(rt().Single<Counted>().value, 0);
  EXPECT_EQ(Counted::made, 2);

  MakeRuntime();  // a new runtime starts without it
  // The second object went with the old runtime, and the third is not made until Single is called
  // below.
  EXPECT_EQ(Counted::freed, 2);
  EXPECT_EQ(rt().Single<Counted>().value, 0);
  EXPECT_EQ(Counted::made, 3);
}

// A component made in code from a described base, without a description of its own.
class UndescribedTicker : public eng::Component {
public:
  int frames = 0, steps = 0;
  void OnFrame() override { ++frames; }
  void OnFixedStep() override { ++steps; }
};

// The frame loop skips components whose type does not override a callback; a type that is not
// described must still get the callbacks it overrides.
TEST_F(FrameTime, AnUndescribedComponentStillGetsItsPerFrameCallbacks) {
  auto& ticker = rt().CreateObject("Ticker").Add<UndescribedTicker>();
  Frames(60);
  EXPECT_EQ(ticker.frames, 60);  // started in the first frame's start pass, then updated
  // Sixty frames of 1/60 s make one second, or 50 steps of 0.02 s. The component exists before the
  // first frame, so it misses none.
  EXPECT_EQ(ticker.steps, 50);
}

TEST_F(FrameTime, ANonPositiveFixedStepIsRefusedAndReset) {
  // Steps of zero length could never use up the frame's time, so the runtime puts back 0.02 and
  // logs an error instead of stepping.
  rt().Time().fixedDeltaTime = 0;
  Frames(2);
  EXPECT_FLOAT_EQ(rt().Time().fixedDeltaTime, 0.02f);
  EXPECT_FALSE(Errors().empty());
}

}  // namespace
}  // namespace enginetest
