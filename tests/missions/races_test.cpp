// Checkpoint races on real triggers: the gate sequence and its messages, the layout switch, the
// entry points, and the race owner's laps, restart, finish and best times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTypes.h"
#include "core/EConstants.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "missions/Checkpoints.h"
#include "missions/RaceSession.h"
#include "physics/physics_fixture.h"

namespace {

using Strings = std::vector<std::string>;

/// Stands in for the level's main object: writes down every progress message it receives.
class MainProbe : public eng::Component {
  ENG_TYPE(MainProbe, eng::Component)
public:
  Strings heard;
  // The handlers keep call order and the number text in one list, so a test compares the whole
  // conversation at once: a skipped, doubled or swapped message shows up as a different list.
  void CheckpointTriggered(std::string n) { heard.push_back("gate:" + n); }
  void FinishLineTriggered(std::string n) { heard.push_back("finish:" + n); }
  static void Describe(eng::TypeBuilder<MainProbe>& t) {
    // Messages are sent by string, as in Send("CheckpointTriggered"), so the names given here have
    // to match those strings exactly.
    t.Method("CheckpointTriggered", &MainProbe::CheckpointTriggered).Method("FinishLineTriggered", &MainProbe::FinishLineTriggered);
  }
};

class Races : public physicstest::PhysicsTest {
protected:
  // Registration comes before a test builds its scene, because the type tables have to know
  // MainProbe before one is added to an object.
  Races() {
    RegisterGameTypes();
    eng::RegisterType<MainProbe>();
  }

  /// A layout of `count` gates 20 m apart along +z under `parent`; only gate 0 is live at first.
  Checkpoints& Layout(eng::SceneObject& parent, int count, float x = 0) {
    // The gates hang under a child named "Checkpoints", not under the parent itself. CpController
    // looks for that child in a layout, so the name is part of the contract.
    eng::SceneObject& cps = rt().CreateObject("Checkpoints", &parent);
    auto& list = cps.Add<Checkpoints>();
    for (int k = 0; k < count; ++k) {
      eng::SceneObject& g = rt().CreateObject("Gate" + std::to_string(k), &cps);
      // Gate k stands at z = 20 * (k + 1), so three gates are at 20, 40 and 60. Through() computes
      // the same position; change both together or the car will miss the gates.
      g.SetPosition({x, 0, 20.0f * (k + 1)});
      auto& box = g.Add<eng::BoxCollider>();
      box.isTrigger = true;
      box.size = {10, 4, 1.6f};
      g.Add<Checkpoint>();
      g.SetActive(k == 0);
      // The order of this list is the driving order: passing entry k switches on entry k + 1.
      list.checkpoints.emplace_back(&g);
    }
    return list;
  }
  eng::SceneObject& Main() {
    eng::SceneObject& m = rt().CreateObject("Main");
    m.SetTag(EConstants::MAIN_TAG);
    return m;
  }
  /// The player's car for the triggers: a kinematic ball tagged "Player", moved by hand.
  eng::SceneObject& Car(const std::string& tag = EConstants::PLAYER_TAG) {
    // z = -50 is the parking place, outside all the gates and race entries these tests build, so a
    // new car starts without touching a trigger.
    eng::RigidBody& rb = Ball("Car", {0, 1, -50});
    rb.isKinematic = true;
    rb.useGravity = false;
    rb.Owner().SetTag(tag);
    return rb.Owner();
  }
  /// Puts the car in gate k's place for a few steps, then well away again.
  void Through(eng::SceneObject& car, float x, int k) {
    // The car jumps instead of driving. A jump from z = -50 to gate 1 at 40 goes past gate 0 at 20
    // without entering it, which the skipped-gate case depends on. The two steps after each move
    // let physics notice the entry and then the exit, so a later visit counts as a new entry.
    car.SetPosition({x, 1, 20.0f * (k + 1)});
    Steps(2);
    car.SetPosition({x, 1, -50});
    Steps(2);
  }
  static std::vector<bool> Live(const Checkpoints& c) {
    std::vector<bool> out;
    // ActiveSelf is the gate's own switch, so the result shows which gates are lit even while the
    // layout above them is hidden.
    for (const auto& g : c.checkpoints) out.push_back(g->ActiveSelf());
    return out;
  }

  eng::LogCapture log;
  eng::MemorySettingsStore store;
  eng::ManualClock clock;
  // The binding takes the store and the clock, so it is declared after them and therefore
  // destroyed before them. Each test gets a new store, so best times don't leak from one test to
  // the next.
  eng::services::Binding binding{store, clock};
};

// Gates are counted from 0 but reported from 1: passing gate 0 sends "gate:1". The last pass sends
// "finish:3" in place of "gate:3", and leaves no gate lit.
TEST_F(Races, ThreeGatesReportEachPassThenTheFinishToMain) {
  MainProbe& main = Main().Add<MainProbe>();
  Checkpoints& layout = Layout(rt().CreateObject("Race"), 3);
  eng::SceneObject& car = Car();
  Steps(1);
  Through(car, 0, 0);
  EXPECT_EQ(Live(layout), (std::vector<bool>{false, true, false}));
  Through(car, 0, 1);
  EXPECT_EQ(Live(layout), (std::vector<bool>{false, false, true}));
  Through(car, 0, 2);
  EXPECT_EQ(main.heard, (Strings{"gate:1", "gate:2", "finish:3"}));
  EXPECT_EQ(Live(layout), (std::vector<bool>{false, false, false}));
}

// What the player can do wrong or out of turn at the gates, and what it must not count.
struct GateCase {
  const char* name;
  std::vector<int> passes;        // gates driven through, in this order
  std::string tag;                // of the car
  Strings heard;                  // at the main object
  // Passes that counted, not gates driven through: four passes with a second visit to the finish
  // still give 3.
  int count;                      // countFindedCheckpoints after
};

class GateOrder : public Races, public ::testing::WithParamInterface<GateCase> {};

// Gates that are switched off raise nothing, so order is enforced by which gate is lit. For passes
// {2, 0, 1}, gate 2 is still off and ignored, gate 0 sends "gate:1" and lights gate 1, and gate 1
// sends "gate:2", for a count of 2.
TEST_P(GateOrder, OnlyTheLiveGateCounts) {
  const GateCase& c = GetParam();
  MainProbe& main = Main().Add<MainProbe>();
  Checkpoints& layout = Layout(rt().CreateObject("Race"), 3);
  eng::SceneObject& car = Car(c.tag);
  Steps(1);
  for (int k : c.passes) Through(car, 0, k);
  EXPECT_EQ(main.heard, c.heard);
  EXPECT_EQ(layout.countFindedCheckpoints, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GateOrder,
    ::testing::Values(GateCase{"SkippedGateIsNotLive", {1, 2}, "Player", {}, 0},
                      GateCase{"OutOfOrderThenInOrder", {2, 0, 1}, "Player", {"gate:1", "gate:2"}, 2},
                      GateCase{"PassedGateAgain", {0, 0, 0}, "Player", {"gate:1"}, 1},
                      GateCase{"NotThePlayer", {0, 1, 2}, "Untagged", {}, 0},
                      GateCase{"FinishDrivenTwice", {0, 1, 2, 2}, "Player", {"gate:1", "gate:2", "finish:3"}, 3}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Races, AGateTakesOnlyItsFirstEntryOfAStep) {
  // Two colliders of the player in one step: both entries come from the step's list, made before
  // the first one switched the gate off.
  MainProbe& main = Main().Add<MainProbe>();
  Checkpoints& layout = Layout(rt().CreateObject("Race"), 3);
  eng::SceneObject& car = Car();
  Steps(1);
  auto& gate = *layout.checkpoints[0]->Get<Checkpoint>();
  auto& collider = *car.Get<eng::Collider>();
  // Calling the handler directly skips the physics check for inactive objects, so the gate itself
  // has to turn down the second entry. If it didn't, the layout would count 2 and send "gate:2"
  // for one crossing.
  gate.OnTriggerEnter(collider);
  gate.OnTriggerEnter(collider);
  EXPECT_EQ(main.heard, (Strings{"gate:1"}));
  EXPECT_EQ(layout.countFindedCheckpoints, 1);
}

TEST_F(Races, TheFinishIsReportedOnce) {
  MainProbe& main = Main().Add<MainProbe>();
  Checkpoints& layout = Layout(rt().CreateObject("Race"), 2);
  Steps(1);
  // Four messages go to a layout with two gates, without any trigger involved. The first two give
  // "gate:1" and "finish:2"; the other two arrive after the finish and must change neither the
  // count nor the messages.
  for (int i = 0; i < 4; ++i) layout.Owner().Send("CheckpointTriggered");
  EXPECT_EQ(main.heard, (Strings{"gate:1", "finish:2"}));
  EXPECT_EQ(layout.countFindedCheckpoints, 2);
}

TEST_F(Races, BrokenLayoutsAreLoggedAndIgnored) {
  Main().Add<MainProbe>();
  eng::SceneObject& race = rt().CreateObject("Empty");
  Checkpoints& empty = race.Add<Checkpoints>();
  eng::SceneObject& holder = rt().CreateObject("Switch");
  CpController& cp = holder.Add<CpController>();
  eng::SceneObject& bare = rt().CreateObject("NoGates");  // a layout without its "Checkpoints" child
  // Index 0 is an object that exists but has no gates, index 1 an empty reference: two different
  // ways for a level list to be broken.
  cp.levels = {eng::Ref<eng::SceneObject>(&bare), eng::Ref<eng::SceneObject>()};
  Steps(1);
  empty.CheckpointTriggered();
  EXPECT_EQ(empty.countFindedCheckpoints, 0);
  cp.SetLevel(5);
  cp.SetLevel(-1);
  // An index outside the list, above or below, is refused before the current level changes.
  EXPECT_EQ(cp.indexCurrentLevel, 0);
  cp.SetLevel(0);
  EXPECT_EQ(cp.checkpoints.get(), nullptr);
  // No layout is chosen at this point, so there is nobody to pass the message to and the call must
  // simply return.
  cp.CheckpointTriggered();
  cp.SetLevel(1);  // a missing layout object
  EXPECT_EQ(cp.checkpoints.get(), nullptr);
  // Six calls above are bad, but the test asks for at least four warnings, leaving some freedom in
  // which ones report. None may be raised as an error.
  EXPECT_GE(log.Count(eng::LogLevel::Warning), 4u);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

TEST_F(Races, SetLevelShowsOneLayoutAndSwitchesOffTheControllersChildren) {
  eng::SceneObject& a = rt().CreateObject("A");
  eng::SceneObject& b = rt().CreateObject("B");
  Layout(a, 2);
  Checkpoints& second = Layout(b, 2, 30);
  eng::SceneObject& holder = rt().CreateObject("Switch");
  eng::SceneObject& child = rt().CreateObject("Preview", &holder);
  CpController& cp = holder.Add<CpController>();
  cp.levels = {eng::Ref<eng::SceneObject>(&a), eng::Ref<eng::SceneObject>(&b)};
  cp.SetLevel(1);
  EXPECT_FALSE(a.ActiveSelf());
  EXPECT_TRUE(b.ActiveSelf());
  EXPECT_FALSE(child.ActiveSelf());
  // The controller keeps the "Checkpoints" child that carries the gate list, not the layout object
  // named in levels.
  EXPECT_EQ(cp.checkpoints.get(), &second.Owner());
  // The controller passes a gate's message on to the chosen layout.
  Main().Add<MainProbe>();
  Steps(1);
  // The message goes to the controller's object, yet the count rises on the second layout, so it
  // was handed on.
  holder.Send("CheckpointTriggered");
  EXPECT_EQ(second.countFindedCheckpoints, 1);
}

TEST_F(Races, EntryPointsFillTheirLabelsAndReportThePlayer) {
  eng::SceneObject& canvas = rt().CreateObject("Labels");
  auto& name = rt().CreateObject("Name", &canvas).Add<eng::ui::Text>();
  auto& laps = rt().CreateObject("Laps", &canvas).Add<eng::ui::Text>();
  eng::SceneObject& entry = rt().CreateObject("Entry");
  entry.SetPosition({0, 0, 40});
  auto& box = entry.Add<eng::BoxCollider>();
  box.isTrigger = true;
  box.size = {8, 3, 5};
  RaceInfo& info = entry.Add<RaceInfo>();
  info.nameText = eng::Ref<eng::ui::Text>(&name);
  info.lapsText = eng::Ref<eng::ui::Text>(&laps);
  Strings heard;
  // Declared after heard, so the subscriptions end before the list their callbacks write to is
  // destroyed.
  eng::SubscriptionSet subs;
  subs += info.onRaceEnter.Connect([&](RaceInfo&) { heard.push_back("enter"); });
  subs += info.onRaceExit.Connect([&](RaceInfo&) { heard.push_back("exit"); });
  eng::SceneObject& stranger = Car("Untagged");
  Steps(1);
  // The labels are filled during the first step from RaceInfo's own defaults, since the test sets
  // neither a name nor a lap count.
  EXPECT_EQ(name.text, "Race");
  EXPECT_EQ(laps.text, "3");
  stranger.SetPosition({0, 1, 40});
  Steps(2);
  stranger.SetPosition({0, 1, -50});
  Steps(2);
  // The untagged ball went in and out of the same box, so silence here comes from the tag check
  // and not from a missed overlap.
  EXPECT_EQ(heard, Strings{});
  eng::SceneObject& car = Car();
  car.SetPosition({0, 1, 40});
  Steps(2);
  car.SetPosition({0, 1, -50});
  Steps(2);
  EXPECT_EQ(heard, (Strings{"enter", "exit"}));

  // A holder with no race keeps its labels.
  RaceInfoHolder& holder = canvas.Add<RaceInfoHolder>();
  holder.raceNameText = eng::Ref<eng::ui::Text>(&name);
  holder.lapsText = eng::Ref<eng::ui::Text>(&laps);
  info.raceName = "Ring";
  info.laps = 2;
  // Null means no race is chosen. The label still reads "Race" although info already says "Ring",
  // so changing the fields alone doesn't refresh the text.
  holder.SetRaceInfo(nullptr);
  EXPECT_EQ(name.text, "Race");
  holder.SetRaceInfo(&info);
  EXPECT_EQ(name.text, "Ring");
  EXPECT_EQ(laps.text, "2");
}

// ---- the race owner -----------------------------------------------------------------------------------

/// One race of `laps` laps over three gates, owned by a RaceSession on the main object.
class Owner : public Races {
protected:
  // All references are set before the closing Steps(1), because the session starts up in that step
  // and hides the layout and the result screen through them.
  void Build(int laps) {
    eng::SceneObject& main = Main();
    session = &main.Add<RaceSession>();
    eng::SceneObject& layouts = rt().CreateObject("Layouts");
    eng::SceneObject& layout = rt().CreateObject("0", &layouts);
    list = &Layout(layout, 3);
    eng::SceneObject& holder = rt().CreateObject("Selector");
    auto& cp = holder.Add<CpController>();
    cp.levels = {eng::Ref<eng::SceneObject>(&layout)};
    eng::SceneObject& entry = rt().CreateObject("Entry");
    // The entry covers z from -22.5 to -17.5, between the parking place at -50 and gate 0 at 20,
    // so laps made with Through() don't set it off.
    entry.SetPosition({0, 0, -20});
    auto& box = entry.Add<eng::BoxCollider>();
    box.isTrigger = true;
    box.size = {8, 3, 5};
    info = &entry.Add<RaceInfo>();
    info->raceName = "Test";
    info->laps = laps;
    eng::SceneObject& start = rt().CreateObject("Start", &entry);
    start.SetLocalPosition({2, 0, 0});
    info->spawnPoint = eng::Ref<eng::SceneObject>(&start);
    session->selector = eng::Ref<CpController>(&cp);
    session->races = {eng::Ref<RaceInfo>(info)};
    result = &rt().CreateObject("Result");
    session->resultUI = eng::Ref<eng::SceneObject>(result);
    session->resultTimeText = eng::Ref<eng::ui::Text>(&rt().CreateObject("Time", result).Add<eng::ui::Text>());
    car = &Car();
    Steps(1);
  }
  void Lap() {
    for (int k = 0; k < 3; ++k) Through(*car, 0, k);
  }
  // "Test" has to match the raceName set in Build(), since times are looked up by scene and race
  // name. With lapOnly the answer is the best single lap, otherwise the best whole race; a
  // negative value means no time is stored.
  float Best(bool lapOnly) { return RaceSession::BestTime(rt().ActiveScene().Name(), "Test", lapOnly); }

  RaceSession* session = nullptr;
  Checkpoints* list = nullptr;
  RaceInfo* info = nullptr;
  eng::SceneObject* result = nullptr;
  eng::SceneObject* car = nullptr;
};

TEST_F(Owner, DrivingIntoTheEntryStartsTheRaceAtItsStartLine) {
  Build(2);
  EXPECT_FALSE(list->Owner().Parent()->ActiveSelf());  // no gates out in free ride
  EXPECT_FALSE(result->ActiveSelf());
  car->SetPosition({0, 1, -20});
  Steps(2);
  EXPECT_EQ(session->state, RaceSession::State::Running);
  EXPECT_EQ(session->lap, 1);
  // The start object is a child of the entry: (0, 0, -20) plus its local (2, 0, 0) gives (2, 0,
  // -20). The car is moved there from (0, 1, -20), height included.
  EXPECT_EQ(car->Position(), (eng::Vec3{2, 0, -20}));
  EXPECT_TRUE(list->checkpoints[0]->ActiveSelf());
}

TEST_F(Owner, TheLastGateOfTheLastLapFinishesAndKeepsTheBestTimes) {
  Build(2);
  session->StartRace(0);
  Lap();
  EXPECT_EQ(session->lap, 2);
  // Ending a lap that isn't the last resets the layout, so the next lap starts with a count of 0
  // and gate 0 lit.
  EXPECT_EQ(list->countFindedCheckpoints, 0);
  EXPECT_TRUE(list->checkpoints[0]->ActiveSelf());
  EXPECT_EQ(session->state, RaceSession::State::Running);
  Lap();
  EXPECT_EQ(session->state, RaceSession::State::Finished);
  EXPECT_TRUE(result->ActiveSelf());
  const float time = session->raceTime;
  EXPECT_GT(time, 0);
  EXPECT_FLOAT_EQ(Best(false), time);
  EXPECT_GT(Best(true), 0);
  // Two laps add up to the race time, so the faster one can't exceed half of it. The small margin
  // covers float rounding.
  EXPECT_LE(Best(true), time / 2 + 1e-4f);
  // The clock stopped; gates left in the world count for nothing now.
  Steps(20);
  EXPECT_EQ(session->raceTime, time);
  // A slower run keeps the better time.
  session->OnBtnRaceRestart();
  // A lap takes 12 steps, four for each of its three gates. Waiting 100 steps first makes this run
  // clearly slower than the 24-step one before it.
  Steps(100);
  Lap();
  Lap();
  EXPECT_EQ(session->state, RaceSession::State::Finished);
  EXPECT_FLOAT_EQ(Best(false), time);
}

TEST_F(Owner, ARestartMidLapStartsOverFromGateZero) {
  Build(2);
  session->StartRace(0);
  Lap();
  Through(*car, 0, 0);
  // These two checks make sure the restart really happens in the middle of lap 2, with one gate
  // passed; otherwise the expectations below would prove little.
  ASSERT_EQ(session->lap, 2);
  ASSERT_EQ(list->countFindedCheckpoints, 1);
  session->OnBtnRaceRestart();
  EXPECT_EQ(session->lap, 1);
  EXPECT_EQ(session->raceTime, 0);
  EXPECT_EQ(list->countFindedCheckpoints, 0);
  EXPECT_EQ(Live(*list), (std::vector<bool>{true, false, false}));
  // The gate passed before the restart counts again.
  Through(*car, 0, 0);
  EXPECT_EQ(list->countFindedCheckpoints, 1);
}

TEST_F(Owner, LeavingEndsTheRaceAndABadIndexStartsNothing) {
  Build(1);
  // Build() lists one race, so 0 is the sole valid index and 3 must leave the session idle.
  session->StartRace(3);
  EXPECT_EQ(session->state, RaceSession::State::Idle);
  session->StartRace(0);
  session->OnBtnRaceLeave();
  EXPECT_EQ(session->state, RaceSession::State::Idle);
  EXPECT_FALSE(list->Owner().Parent()->ActiveSelf());
  // Leaving isn't finishing: the race was under way, but no time is stored for it.
  EXPECT_LT(Best(false), 0);
}

TEST(RaceTime, Format) {
  EXPECT_EQ(RaceSession::FormatTime(0), "0:00.00");
  // 65.426 s is one minute and 5.426 s, rounded to hundredths as 5.43, with the seconds padded to
  // two digits. Negative times are shown as zero.
  EXPECT_EQ(RaceSession::FormatTime(65.426f), "1:05.43");
  EXPECT_EQ(RaceSession::FormatTime(-3), "0:00.00");
}

}  // namespace
