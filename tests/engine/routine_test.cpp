// Routines: where each wait resumes, nested routines, and every way a routine stops and is freed.
#include <memory>

#include "engine_fixture.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;

using eng::Routine;
using eng::Wait;

/// Marks each per-frame callback as "F<frame>.<phase>" and starts the case's routine in its first
/// OnFrame; the routine marks "resume" wherever it wakes up.
class Probe : public eng::Component {
  ENG_TYPE(Probe, eng::Component)
  std::function<Routine(Probe&)> body;

  void OnFixedStep() override { Mark("fixed"); }
  // Starting in the frame where frameCount is 1 gives each case one routine. Mark comes before
  // StartRoutine because the routine runs at once up to its first wait: a "resume" written there
  // must follow "F1.frame".
  void OnFrame() override {
    Mark("frame");
    if (body && World().Time().frameCount == 1) StartRoutine(body(*this));
  }
  void OnAfterFrame() override { Mark("after"); }
  void OnGuiPass() override { Mark("gui"); }
  // The journal line joins the frame number and the phase, so the second frame's fixed step reads
  // "F2.fixed".
  void Mark(const std::string& what) { Journal::Add("F" + std::to_string(World().Time().frameCount) + "." + what); }
  static void Describe(eng::TypeBuilder<Probe>&) {}
};

struct WaitCase {
  std::string name;
  float timeScale = 1;
  float fixedDeltaTime = 0.25f;  // one fixed step per frame of 0.25 s
  std::function<Routine(Probe&)> body;
  std::vector<std::string> resumedAfter;  // the callback each "resume" directly follows
};

class RoutineWaits : public EngineTest, public ::testing::WithParamInterface<WaitCase> {};

// Plays four frames of 0.25 s, then reduces the journal to the callback mark that stood just
// before each "resume". Comparing that list with resumedAfter checks both the frame and the phase
// of every wake-up.
TEST_P(RoutineWaits, ResumeWhereTheFrameOrderSays) {
  const WaitCase& c = GetParam();
  rt().Time().timeScale = c.timeScale;
  rt().Time().fixedDeltaTime = c.fixedDeltaTime;
  // The body is set after Add but before the first frame, in time for Probe's first OnFrame to
  // read it.
  rt().CreateObject("P").Add<Probe>().body = c.body;
  for (int i = 0; i < 4; ++i) rt().Frame(0.25);

  std::vector<std::string> after;
  // Stays "none" until a callback has left its mark, so a resume before that would show up in the
  // comparison.
  std::string last = "none";
  for (const std::string& line : journal) {
    // A resume line does not replace last. Two resumes in a row therefore both name the same
    // callback, as "F2.gui" twice in the nested case.
    if (line.ends_with(".resume")) after.push_back(last);
    else last = line;
  }
  EXPECT_EQ(after, c.resumedAfter);
}

// Awaited from frame 1, it wakes after frame 2's OnFrame and again at the end of that same frame.
// It then finishes, which lets the awaiting routine go on.
Routine Inner(Probe& p) {
  co_await Wait::NextFrame();
  p.Mark("resume");
  co_await Wait::EndOfFrame();
  p.Mark("resume");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RoutineWaits,
    ::testing::Values(
        WaitCase{"RunsAtOnceUpToItsFirstWait", 1, 0.25f,
                 [](Probe& p) -> Routine {
                   // Runs inside StartRoutine, before any wait, hence the expected "F1.frame".
                   p.Mark("resume");
                   co_await Wait::NextFrame();
                   p.Mark("resume");
                 },
                 {"F1.frame", "F2.frame"}},
        // Started at 0.25 s: due at 0.75 s.
        WaitCase{"SecondsOfScaledTime", 1, 0.25f,
                 [](Probe& p) -> Routine {
                   co_await Wait::Seconds(0.5f);
                   p.Mark("resume");
                 },
                 {"F3.frame"}},
        // Half speed: started at 0.125 s of game time, due at 0.375 s, reached in frame 3.
        WaitCase{"SecondsAtHalfTimeScale", 0.5f, 0.25f,
                 [](Probe& p) -> Routine {
                   co_await Wait::Seconds(0.25f);
                   p.Mark("resume");
                 },
                 {"F3.frame"}},
        WaitCase{"ZeroSecondsIsTheNextFrame", 1, 0.25f,
                 [](Probe& p) -> Routine {
                   // A wait of no length still gives up the rest of the frame, so the routine
                   // wakes in frame 2 and not in frame 1.
                   co_await Wait::Seconds(0);
                   p.Mark("resume");
                 },
                 {"F2.frame"}},
        WaitCase{"RealSecondsRunWhilePaused", 0, 0.25f,
                 [](Probe& p) -> Routine {
                   // With timeScale 0 game time stands still, but real time goes on: two more
                   // frames of 0.25 s make up the 0.5 s, so it wakes in frame 3.
                   co_await Wait::RealSeconds(0.5f);
                   p.Mark("resume");
                 },
                 {"F3.frame"}},
        WaitCase{"NextFrame", 1, 0.25f,
                 [](Probe& p) -> Routine {
                   co_await Wait::NextFrame();
                   p.Mark("resume");
                   co_await Wait::NextFrame();
                   p.Mark("resume");
                 },
                 {"F2.frame", "F3.frame"}},
        WaitCase{"FixedStepAfterTheNextStep", 1, 0.25f,
                 [](Probe& p) -> Routine {
                   // The routine starts in OnFrame of frame 1, so the next fixed step is the one
                   // in frame 2.
                   co_await Wait::FixedStep();
                   p.Mark("resume");
                   co_await Wait::FixedStep();
                   p.Mark("resume");
                 },
                 {"F2.fixed", "F3.fixed"}},
        WaitCase{"FixedStepTwiceInAFrameOfTwoSteps", 1, 0.125f,
                 [](Probe& p) -> Routine {
                   // Steps of 0.125 s fit twice into a frame of 0.25 s. Each wait takes one step,
                   // so both end in frame 2, after two separate "F2.fixed" marks.
                   co_await Wait::FixedStep();
                   p.Mark("resume");
                   co_await Wait::FixedStep();
                   p.Mark("resume");
                 },
                 {"F2.fixed", "F2.fixed"}},
        WaitCase{"EndOfFrameThisFrameThenTheNext", 1, 0.25f,
                 [](Probe& p) -> Routine {
                   // The end of frame 1 is still ahead when OnFrame starts the routine, so this
                   // wait ends in the same frame, after the GUI pass.
                   co_await Wait::EndOfFrame();
                   p.Mark("resume");
                   // Begun at the end of frame 1, this wait must not be met by that same end of
                   // frame, or the routine would spin without leaving it.
                   co_await Wait::EndOfFrame();
                   p.Mark("resume");
                 },
                 {"F1.gui", "F2.gui"}},
        WaitCase{"UntilTheFrameThePredicateHolds", 1, 0.25f,
                 [](Probe& p) -> Routine {
                   co_await Wait::Until([&p] { return p.World().Time().frameCount >= 3; });
                   p.Mark("resume");
                 },
                 {"F3.frame"}},
        WaitCase{"UntilAlreadyTrueWaitsForTheNextFrame", 1, 0.25f,
                 [](Probe& p) -> Routine {
                   // Even a predicate that already holds does not let the routine run straight on;
                   // it wakes in frame 2.
                   co_await Wait::Until([] { return true; });
                   p.Mark("resume");
                 },
                 {"F2.frame"}},
        WaitCase{"NestedRoutineRunsToItsEndFirst", 1, 0.25f,
                 [](Probe& p) -> Routine {
                   // Inner gives the first two marks, F2.frame and F2.gui. The outer routine goes
                   // on as soon as Inner ends, without waiting a frame, which gives the second
                   // F2.gui.
                   co_await Inner(p);
                   p.Mark("resume");
                   co_await Wait::NextFrame();
                   p.Mark("resume");
                 },
                 {"F2.frame", "F2.gui", "F2.gui", "F3.frame"}}),
    CaseName());

// ---- stopping ----------------------------------------------------------------------------------------

/// Counts frames in a routine whose frame holds `token`, so a test sees when the frame is freed.
class Ticker : public eng::Component {
  ENG_TYPE(Ticker, eng::Component)
  int ticks = 0;
  // 0 stands for no routine: StartRoutine returns it when the start fails.
  eng::RoutineId id = 0;
  static void Describe(eng::TypeBuilder<Ticker>&) {}

  // The token is a by-value parameter, so it lives in the coroutine frame and is released when
  // that frame is destroyed. The endless loop means the routine cannot end by itself; something
  // has to stop it.
  Routine Count(std::shared_ptr<int> token) {
    (void)token;
    while (true) {
      co_await Wait::NextFrame();
      ++ticks;
    }
  }
};

struct StopCase {
  std::string name;
  std::function<void(EngineTest&, Ticker&)> act;
  // When true, the two frames after act must bring ticks from 2 to 4; otherwise ticks stays at 2.
  bool keepsRunning;
  bool freedAtOnce;  // else at the end of the frame
};

class RoutineStops : public EngineTest, public ::testing::WithParamInterface<StopCase> {};

// Lets the routine tick twice, applies one way of stopping, then checks when its frame is freed
// and whether ticking goes on.
TEST_P(RoutineStops, AsTheOwnerSays) {
  const StopCase& c = GetParam();
  eng::SceneObject& parent = rt().CreateObject("Parent");
  Ticker& ticker = rt().CreateObject("T", &parent).Add<Ticker>();
  auto token = std::make_shared<int>(0);
  const std::weak_ptr<int> frame = token;
  // Moving the token leaves the coroutine frame as its sole owner, so the weak pointer expires
  // exactly when the frame is freed.
  ticker.id = ticker.StartRoutine(ticker.Count(std::move(token)));
  ASSERT_NE(ticker.id, 0u);
  Frames(2);
  ASSERT_EQ(ticker.ticks, 2);

  // Two cases destroy the ticker, after which the plain reference must not be read. This Ref turns
  // empty then and guards the last check.
  const eng::Ref<Ticker> alive = &ticker;
  c.act(*this, ticker);
  if (c.freedAtOnce) {
    EXPECT_TRUE(frame.expired());
  }
  Frames(2);
  EXPECT_EQ(frame.expired(), !c.keepsRunning);
  if (alive) {
    EXPECT_EQ(ticker.ticks, c.keepsRunning ? 4 : 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RoutineStops,
    ::testing::Values(
        StopCase{"StopRoutine", [](EngineTest&, Ticker& k) { k.StopRoutine(k.id); }, false, true},
        StopCase{"StopAllRoutines", [](EngineTest&, Ticker& k) { k.StopAllRoutines(); }, false, true},
        StopCase{"ObjectDeactivated", [](EngineTest&, Ticker& k) { k.Owner().SetActive(false); }, false, true},
        StopCase{"ParentDeactivated",
                 [](EngineTest&, Ticker& k) {
                   // The routine's owner is the child, so this checks that deactivating an object
                   // also stops routines below it.
                   k.Owner().Parent()->SetActive(false);
                   k.Owner().Parent()->SetActive(true);  // coming back does not restart it
                 },
                 false, true},
        StopCase{"ComponentDestroyed", [](EngineTest& f, Ticker& k) { f.rt().Destroy(&k); }, false, false},
        StopCase{"ObjectDestroyed", [](EngineTest& f, Ticker& k) { f.rt().Destroy(&k.Owner()); }, false, false},
        StopCase{"ComponentDisabledKeepsIt", [](EngineTest&, Ticker& k) { k.SetEnabled(false); }, true, false}),
    CaseName());

class RoutineSelfStop : public EngineTest {};

// Stops its own routine while it is running. The stop cannot destroy the frame under the executing
// code, so it takes effect at the next co_await, where the frame is freed.
Routine StopsItself(Ticker& t, std::shared_ptr<int> token, bool all) {
  (void)token;
  // Needed before t.id is read: StartRoutine runs the body up to its first wait before it returns
  // the id that the caller stores.
  co_await Wait::NextFrame();
  if (all) t.StopAllRoutines();
  else t.StopRoutine(t.id);
  ++t.ticks;  // runs on to its yield
  co_await Wait::NextFrame();
  t.ticks = 100;  // never reached
}

TEST_F(RoutineSelfStop, RunsToItsYieldAndIsFreedThere) {
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "StopAllRoutines" : "StopRoutine");
    Ticker& t = rt().CreateObject("T").Add<Ticker>();
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> frame = token;
    t.id = t.StartRoutine(StopsItself(t, std::move(token), all));
    Frames(1);
    EXPECT_EQ(t.ticks, 1);
    // Already freed by the end of the frame in which it stopped itself.
    EXPECT_TRUE(frame.expired());
    Frames(2);
    EXPECT_EQ(t.ticks, 1);
  }
}

TEST_F(RoutineSelfStop, StoppingAnotherFromInsideLeavesItsOwn) {
  Ticker& other = rt().CreateObject("Other").Add<Ticker>();
  // No token here, as this test watches the tick count and not the lifetime of the frame.
  other.id = other.StartRoutine(other.Count(nullptr));
  Ticker& stopper = rt().CreateObject("Stopper").Add<Ticker>();
  // The lambda takes both tickers as parameters instead of capturing them. Parameters are kept in
  // the coroutine frame, while captures would live in the temporary closure, which is gone after
  // this statement.
  stopper.StartRoutine([](Ticker& o, Ticker& self) -> Routine {
    co_await Wait::NextFrame();
    o.StopRoutine(o.id);
    while (true) {
      // Reached in the same wake-up as the stop, so self ticks in frames 1, 2 and 3.
      ++self.ticks;
      co_await Wait::NextFrame();
    }
  }(other, stopper));
  Frames(3);
  EXPECT_EQ(other.ticks, 1);  // ticked in frame 1, stopped in frame 1 after it
  EXPECT_EQ(stopper.ticks, 3);
}

class RoutineStart : public EngineTest {};

// A refused start must run none of the body, free the frame with its token, return 0 and log one
// error naming the call and the object's path.
TEST_F(RoutineStart, OnAnInactiveObjectFailsWithAnError) {
  eng::SceneObject& o = rt().CreateObject("Hidden");
  Ticker& t = o.Add<Ticker>();
  o.SetActive(false);
  auto token = std::make_shared<int>(0);
  const std::weak_ptr<int> frame = token;
  bool ran = false;
  // Calling the lambda only creates the frame; the body waits for StartRoutine to run it. That is
  // why flag can stay false although the coroutine has been made.
  const eng::RoutineId id = t.StartRoutine([](bool& flag, std::shared_ptr<int>) -> Routine {
    flag = true;
    co_return;
  }(ran, std::move(token)));
  EXPECT_EQ(id, 0u);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(frame.expired());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("StartRoutine"), std::string::npos);
  EXPECT_NE(Errors()[0].find("/Hidden"), std::string::npos);
}

}  // namespace
}  // namespace enginetest
