// Scene switching, kept objects, scene data errors, content paths that leave the folder, and assets.
#include <algorithm>
#include <fstream>
#include <functional>
#include <random>

#include "engine_fixture.h"
#include "engine/json_text.h"
#include "engine/reflect_codec.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;
using eng::Ref;
using eng::SceneObject;

// A parent and a child, each with a Recorder whose label starts its journal lines, such as
// "Sign.OnDestroyed".
constexpr const char* kStartScene = R"({"objects": [
  {"name": "World", "components": [{"type": "Recorder", "fields": {"label": "World"}}],
   "children": [{"name": "Sign", "components": [{"type": "Recorder", "fields": {"label": "Sign"}}]}]}
]})";

// Linker refers to an object inside this scene and to /Music, which the file does not contain:
// that one is found only if the kept object is there when references are resolved. Player is a
// prefab copy that replaces the prefab's name and sets its own position.
constexpr const char* kNextScene = R"({"fixedDeltaTime": 0.01, "objects": [
  {"name": "Level",
   "components": [{"type": "Recorder", "fields": {"label": "Level"}},
                  {"type": "Linker", "fields": {"target": "/Level/Spawn", "other": "/Music"}}],
   "children": [{"name": "Spawn", "position": [1, 2, 3]}]},
  {"prefab": "Cars/Sedan", "name": "Player", "position": [0, 0, 5]}
]})";

constexpr const char* kSedan = R"({"objects": [{"name": "Sedan", "active": true,
  "components": [{"type": "Recorder", "fields": {"label": "Sedan"}}]}]})";

class SceneLoading : public EngineTest {
public:
  // Big and Bad are listed but not written here; the tests that use them write the file first.
  SceneLoading() {
    content.Write("scenes/Start.json", kStartScene);
    content.Write("scenes/Next.json", kNextScene);
    content.Write("resources/Cars/Sedan.json", kSedan);
    // The position in this list is the scene's index, so Next is 1.
    rt().SetSceneList({"Start", "Next", "Big", "Bad"});
  }

  /// Makes Start the active scene and a kept /Music object, and forgets the journal.
  void StartWithMusic() {
    ASSERT_TRUE(rt().LoadScene("Start"));
    // LoadScene only asks for the switch, which happens at the end of a frame, so one frame must
    // run before Start is active.
    Frames(1);
    ASSERT_EQ(rt().ActiveScene().Name(), "Start");
    rt().KeepAcrossScenes(Recorded("Music").Owner());
    TakeJournal();
  }

  // Returns j.size() when the line is absent. Comparing with the size therefore tells whether a
  // line was logged: equal means it was not, less means it was.
  std::ptrdiff_t IndexOf(const std::vector<std::string>& j, const std::string& line) {
    return std::find(j.begin(), j.end(), line) - j.begin();
  }
};

// Checks the state between the call and the frame's end, the order of callbacks during the switch,
// and then that references, placements and the fixed step of the new scene have arrived.
TEST_F(SceneLoading, LoadSceneSwitchesAtTheEndOfTheFrameAndKeepsKeptObjects) {
  StartWithMusic();
  // The Ref outlives the object and turns empty when it is destroyed, so it shows whether the old
  // scene is still there.
  const Ref<SceneObject> world = rt().FindByPath("/World");
  ASSERT_TRUE(world);

  ASSERT_TRUE(rt().LoadScene("Next"));
  EXPECT_TRUE(rt().SceneChangePending());
  // Until the frame ends, the old scene stays active and its objects stay alive.
  EXPECT_EQ(rt().ActiveScene().Name(), "Start");
  EXPECT_TRUE(world);

  Frames(1);
  const std::vector<std::string> j = TakeJournal();
  EXPECT_EQ(rt().ActiveScene().Name(), "Next");
  EXPECT_EQ(rt().ActiveScene().Index(), 1);
  EXPECT_FALSE(rt().SceneChangePending());
  EXPECT_FALSE(world);
  // The old scene runs its frame, then goes, then the new one is set up; kept objects go on.
  EXPECT_LT(IndexOf(j, "World.OnFrame"), IndexOf(j, "World.OnDisable"));
  EXPECT_LT(IndexOf(j, "World.OnDisable"), IndexOf(j, "World.OnDestroyed"));
  EXPECT_LT(IndexOf(j, "Sign.OnDestroyed"), IndexOf(j, "Level.OnSetUp"));
  EXPECT_LT(IndexOf(j, "Level.OnSetUp"), IndexOf(j, "Level.OnEnable"));
  EXPECT_LT(IndexOf(j, "Sedan.OnEnable"), static_cast<std::ptrdiff_t>(j.size()));
  // OnStart is held back: the switch sets up and enables Level, and its start comes first in the
  // following frame, as checked at the end.
  EXPECT_EQ(IndexOf(j, "Level.OnStart"), static_cast<std::ptrdiff_t>(j.size()));
  // Absent from the journal: a kept object is not disabled by the switch, and its OnFrame still
  // ran.
  EXPECT_EQ(IndexOf(j, "Music.OnDisable"), static_cast<std::ptrdiff_t>(j.size()));
  EXPECT_LT(IndexOf(j, "Music.OnFrame"), static_cast<std::ptrdiff_t>(j.size()));

  SceneObject* level = rt().FindByPath("/Level");
  ASSERT_NE(level, nullptr);
  const Linker* link = level->Get<Linker>();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->target.get(), rt().FindByPath("/Level/Spawn"));
  // A scene reference can reach a kept object from outside its own file.
  EXPECT_EQ(link->other.get(), rt().FindByPath("/Music"));
  EXPECT_EQ(rt().FindByPath("/Level/Spawn")->Position(), (eng::Vec3{1, 2, 3}));
  SceneObject* player = rt().FindByPath("/Player");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->Position(), (eng::Vec3{0, 0, 5}));
  EXPECT_NE(player->Get<Recorder>(), nullptr);
  EXPECT_FLOAT_EQ(rt().Time().fixedDeltaTime, 0.01f);
  // Exactly zero, because the switch came at the end of the frame and no time has passed since.
  EXPECT_EQ(rt().Time().TimeSinceSceneLoad(), 0.0);
  EXPECT_TRUE(rt().IsKept(*rt().FindByPath("/Music")));

  Frames(1);
  const std::vector<std::string> next = TakeJournal();
  EXPECT_EQ(next.front(), "Level.OnStart");
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(SceneLoading, LoadSceneAsyncRisesOverFramesThenSwitches) {
  // Plain objects first, then objects with many fields: progress must still only go up.
  std::string big = R"({"objects": [)";
  // Objects without components, "Empty0" to "Empty3", each followed by a comma because the busy
  // ones come after them.
  for (int i = 0; i < 4; ++i) big += R"({"name": "Empty)" + std::to_string(i) + R"("},)";
  for (int i = 0; i < 4; ++i) {
    big += R"({"name": "Busy)" + std::to_string(i) + R"(", "components": [)";
    // Three Recorders on each of four objects make the 12 set-ups and enables counted below.
    for (int k = 0; k < 3; ++k) big += std::string(k ? "," : "") + R"({"type": "Recorder", "fields": {"label": "Busy"}})";
    // The last object gets no trailing comma, which JSON does not allow.
    big += i < 3 ? "]}," : "]}";
  }
  big += "]}";
  content.Write("scenes/Big.json", big);
  // A new runtime that builds two objects a frame. It starts without the fixture's scene list, so
  // the list and the starting scene are set again; the content files stay.
  MakeRuntime(2);
  rt().SetSceneList({"Start", "Next", "Big"});
  StartWithMusic();

  const std::shared_ptr<eng::SceneLoad> op = rt().LoadSceneAsync("Big");
  ASSERT_NE(op, nullptr);
  EXPECT_FLOAT_EQ(op->Progress(), 0.0f);
  std::vector<float> progress;
  // The bound of 100 frames turns a load that does not finish into a failed assertion instead of
  // an endless loop.
  while (!op->Done() && progress.size() < 100) {
    Frames(1);
    progress.push_back(op->Progress());
    if (!op->Done()) {
      // While the load is under way the old scene stays active, and progress must not claim 1
      // before the switch is done.
      EXPECT_EQ(rt().ActiveScene().Name(), "Start");
      EXPECT_LT(op->Progress(), 1.0f);
    }
  }
  ASSERT_TRUE(op->Done());
  EXPECT_FALSE(op->Failed());
  // Eight objects at two a frame need at least four frames.
  EXPECT_GE(progress.size(), 4u);
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << ::testing::PrintToString(progress);
  // Looks for two equal neighbours. Together with the sorted check this means progress rises in
  // every frame, without standing still.
  EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end()), progress.end()) << ::testing::PrintToString(progress);
  EXPECT_EQ(rt().ActiveScene().Name(), "Big");
  // Four empty and four busy objects; the kept Music is not counted as a root of the new scene.
  EXPECT_EQ(rt().ActiveScene().Roots().size(), 8u);

  const std::vector<std::string> j = TakeJournal();
  EXPECT_EQ(std::count(j.begin(), j.end(), "Busy.OnSetUp"), 12);
  EXPECT_EQ(std::count(j.begin(), j.end(), "Busy.OnEnable"), 12);
  // The new objects may have been built over several frames, but none is set up until the old
  // scene is destroyed.
  EXPECT_LT(IndexOf(j, "World.OnDestroyed"), IndexOf(j, "Busy.OnSetUp"));
  EXPECT_NE(rt().FindByPath("/Music"), nullptr);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

// One load can be pending at a time. A later request takes the place of the first, whose handle
// reports done and failed at once, with a warning and no error.
TEST_F(SceneLoading, AReplacedLoadReportsThatItFailed) {
  StartWithMusic();
  const std::shared_ptr<eng::SceneLoad> first = rt().LoadSceneAsync("Next");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(rt().LoadScene("Start"));  // a second button pressed before the first load ends
  EXPECT_TRUE(first->Done());
  EXPECT_TRUE(first->Failed());
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1u);
  // Enough frames to show that nothing of the replaced load turns up later.
  Frames(3);
  EXPECT_EQ(rt().ActiveScene().Name(), "Start");
  EXPECT_EQ(rt().FindByPath("/Level"), nullptr);
}

// The caller shares ownership of the load, so the handle can outlive the runtime. The runtime has
// to mark it as ended when it goes, or a loading screen would wait on it forever.
TEST_F(SceneLoading, AnAsyncLoadOutlivingItsRuntimeIsHarmless) {
  content.Write("scenes/Big.json", kNextScene);
  // One object a frame, so the scene cannot be complete after the single frame below.
  MakeRuntime(1);
  rt().SetSceneList({"Big"});
  const std::shared_ptr<eng::SceneLoad> op = rt().LoadSceneAsync("Big");
  ASSERT_NE(op, nullptr);
  Frames(1);  // half built
  ASSERT_FALSE(op->Done());
  // Replaces the runtime while op is still held here.
  MakeRuntime();  // the game quits with a loading screen still holding the load
  EXPECT_TRUE(op->Done());
  EXPECT_TRUE(op->Failed());
}

// Unknown names and indexes are refused in both forms of the call: LoadScene returns false,
// LoadSceneAsync returns null. Each refusal logs one error, four in all, and leaves no change
// pending.
TEST_F(SceneLoading, ASceneOutsideTheListIsRefused) {
  StartWithMusic();
  EXPECT_FALSE(rt().LoadScene("Nowhere"));
  EXPECT_FALSE(rt().LoadScene(17));
  EXPECT_EQ(rt().LoadSceneAsync("Nowhere"), nullptr);
  EXPECT_EQ(rt().LoadSceneAsync(-1), nullptr);
  EXPECT_FALSE(rt().SceneChangePending());
  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 4u) << ::testing::PrintToString(errors);
  EXPECT_NE(errors[0].find("Nowhere"), std::string::npos);
  EXPECT_NE(errors[1].find("17"), std::string::npos);
  Frames(1);
  EXPECT_EQ(rt().ActiveScene().Name(), "Start");
}

/// Draws its stream when made, as a game component does, and keeps the first number.
class Dice : public eng::Component {
  // Scene files refer to this component as "PreloadTestDice", not by its class name.
  ENG_TYPE_NAMED(Dice, eng::Component, "PreloadTestDice")
  std::mt19937 random = eng::NewRandomStream();
  // Must stay below random: members are initialised in the order they are declared, and this one
  // draws from the stream.
  uint32_t first = random();
  static void Describe(eng::TypeBuilder<Dice>&) {}
};

/// A scene of dice (one in a prefab) built ahead while Start runs, in slices of two objects.
class Preloading : public SceneLoading {
public:
  // Seven objects in all: one copy of a prefab and D0 to D5. The prefab has a die but no Recorder,
  // so the journal counts six "D" lines while seven dice are drawn.
  Preloading() {
    // The type has to be registered before a scene can name it.
    eng::RegisterType<Dice>();
    std::string dice = R"({"objects": [{"prefab": "Cars/Dice", "name": "Prefab"})";
    for (int i = 0; i < 6; ++i)
      dice += R"(, {"name": "D)" + std::to_string(i) + R"(", "components": [{"type": "PreloadTestDice"}, {"type": "Recorder", "fields": {"label": "D"}}]})";
    content.Write("scenes/Dice.json", dice + "]}");
    content.Write("resources/Cars/Dice.json", R"({"objects": [{"name": "Dice", "components": [{"type": "PreloadTestDice"}]}]})");
  }
  // Gives every run the same beginning: a new runtime, two objects a slice, seed 7 and Start
  // active. Two runs can then be compared number by number.
  void Restart() {
    MakeRuntime(2);
    rt().SetSceneList({"Start", "Next", "Big", "Bad", "Dice"});
    rt().SetSeed(7);
    StartWithMusic();
  }
  /// What the dice scene drew: every die's first number, then the stream counts.
  std::vector<uint64_t> Drawn() {
    std::vector<uint64_t> out;
    // Seven dice, followed by the two counters, give the nine values that PreloadDraws expects.
    for (Dice* d : rt().FindAll<Dice>()) out.push_back(d->first);
    out.push_back(rt().StreamsAtLastLoad());
    out.push_back(rt().StreamsHandedOut());
    return out;
  }
};

// A preload must stay invisible until its scene is asked for: no pending change, no new active
// scene and no set-up. The load then takes over the finished objects and switches within one
// frame.
TEST_F(Preloading, BuildsAheadWithNothingPendingAndOnlySwitchesAtTheLoad) {
  Restart();
  ASSERT_TRUE(rt().PreloadScene("Dice"));
  // Ten frames of two objects are more than the seven objects need.
  Frames(10);  // long enough to build it all
  EXPECT_FALSE(rt().SceneChangePending());
  EXPECT_EQ(rt().ActiveScene().Name(), "Start");
  // Dice is the fifth name in the list, so its index is 4; -1 means that nothing is preloaded.
  EXPECT_EQ(rt().PreloadedScene(), 4);
  const std::vector<std::string> before = TakeJournal();
  EXPECT_EQ(std::count(before.begin(), before.end(), "D.OnSetUp"), 0) << "nothing built ahead is set up before its load";

  // Built in slices of two, an asynchronous load of seven objects would take four frames.
  ASSERT_NE(rt().LoadSceneAsync("Dice"), nullptr);
  Frames(1);
  EXPECT_EQ(rt().ActiveScene().Name(), "Dice");
  EXPECT_EQ(rt().PreloadedScene(), -1);
  const std::vector<std::string> j = TakeJournal();
  EXPECT_EQ(std::count(j.begin(), j.end(), "D.OnSetUp"), 6) << "built once, set up once";
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

// Whatever happens between the call and the load, the loaded scene draws exactly what it would
// have drawn had nothing been built ahead.
struct PreloadCase {
  const char* name;
  std::function<void(Preloading&)> between;  // after the preload's slices, before the load
  // Chooses LoadSceneAsync instead of LoadScene for the final load.
  bool async;
};
class PreloadDraws : public Preloading, public ::testing::WithParamInterface<PreloadCase> {};

// Plays the same steps twice from the same seed, once without and once with the preload, and
// expects equal draws and equal stream counts. Streams taken while building ahead must therefore
// leave no trace.
TEST_P(PreloadDraws, WhatALoadWithoutItWouldDraw) {
  auto run = [&](bool preload) {
    Restart();
    if (preload) {
      EXPECT_TRUE(rt().PreloadScene("Dice"));
    }
    // Four of the seven objects are built when preloading. The run without a preload plays these
    // frames too, so that both runs differ in nothing else.
    Frames(2);  // partly built
    GetParam().between(*this);
    if (GetParam().async) {
      EXPECT_NE(rt().LoadSceneAsync("Dice"), nullptr);
    } else {
      EXPECT_TRUE(rt().LoadScene("Dice"));
    }
    // A load without finished objects may need several frames, so this waits for the switch but
    // gives up after 20.
    for (int i = 0; i < 20 && rt().ActiveScene().Name() != "Dice"; ++i) Frames(1);
    EXPECT_EQ(rt().ActiveScene().Name(), "Dice");
    return Drawn();
  };
  const std::vector<uint64_t> plain = run(false);
  // Guards the comparison below: two runs that both found no dice would otherwise agree.
  EXPECT_EQ(plain.size(), 9u);
  EXPECT_EQ(run(true), plain);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreloadDraws,
    ::testing::Values(PreloadCase{"TakenOverAtOnce", [](Preloading&) {}, false},
                      PreloadCase{"TakenOverAsync", [](Preloading&) {}, true},
                      PreloadCase{"StreamDrawnMeanwhile", [](Preloading& f) { f.rt().NextRandomStream(); }, false},
                      PreloadCase{"NewSeedMeanwhile", [](Preloading& f) { f.rt().SetSeed(99); }, false},
                      PreloadCase{"OtherSceneLoadedFirst",
                                  [](Preloading& f) {
                                    EXPECT_TRUE(f.rt().LoadScene("Next"));
                                    // Lets the switch to Next take place before Dice is requested,
                                    // so the preload has to cope with a change of scene in
                                    // between.
                                    f.Frames(1);
                                  },
                                  true}),
    [](const ::testing::TestParamInfo<PreloadCase>& p) { return std::string(p.param.name); });

// PreloadScene checks the name and reads the file during the call, so both failures return false
// straight away and nothing counts as preloaded.
TEST_F(Preloading, ASceneThatCannotBeBuiltIsRefused) {
  Restart();
  content.Write("scenes/Bad.json", "{not json");
  EXPECT_FALSE(rt().PreloadScene("Nowhere"));
  EXPECT_FALSE(rt().PreloadScene("Bad"));
  EXPECT_EQ(rt().PreloadedScene(), -1);
  EXPECT_EQ(Errors().size(), 3u) << ::testing::PrintToString(Errors());  // the name; the bad JSON and its scene
  Frames(2);
  EXPECT_EQ(rt().ActiveScene().Name(), "Start");
}

struct UnreadableCase {
  std::string name;
  std::string text;  // empty: no file at all
};

class UnreadableScene : public SceneLoading, public ::testing::WithParamInterface<UnreadableCase> {};

// The scene is on the list, but its file cannot be used. Both ways of loading must report that
// during the call and leave Start as it was.
TEST_P(UnreadableScene, LeavesTheCurrentSceneRunning) {
  StartWithMusic();
  if (!GetParam().text.empty()) content.Write("scenes/Bad.json", GetParam().text);
  EXPECT_FALSE(rt().LoadScene("Bad"));
  const std::shared_ptr<eng::SceneLoad> op = rt().LoadSceneAsync("Bad");
  // Unlike a scene outside the list, which gives null, a listed scene with a bad file gives a
  // handle that is already done and failed.
  ASSERT_NE(op, nullptr);
  EXPECT_TRUE(op->Done());
  EXPECT_TRUE(op->Failed());
  Frames(1);
  EXPECT_EQ(rt().ActiveScene().Name(), "Start");
  // The old scene's child objects must still be there, not just its name.
  EXPECT_NE(rt().FindByPath("/World/Sign"), nullptr);
  ASSERT_FALSE(Errors().empty());
  EXPECT_NE(Errors()[0].find("scenes/Bad.json"), std::string::npos) << Errors()[0];
}

/// Lists inside lists, `depth` deep: a file no copy or walk of the parsed document may recurse through.
std::string NestedLists(size_t depth) { return R"({"objects": [], "deep": )" + std::string(depth, '[') + std::string(depth, ']') + "}"; }

INSTANTIATE_TEST_SUITE_P(Files, UnreadableScene,
                         ::testing::Values(UnreadableCase{"Missing", ""},
                                           UnreadableCase{"MalformedJson", R"({"objects": [{"name": "A",]})"},
                                           UnreadableCase{"NoObjectList", R"({"objects": {"name": "A"}})"},
                                           // Thrown by the JSON library as "out of range", not as a parse error.
                                           UnreadableCase{"NumberOutOfRange", R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})"},
                                           UnreadableCase{"NestedFortyThousandDeep", NestedLists(40000)},
                                           UnreadableCase{"NestedJustPastTheLimit", NestedLists(eng::kMaxJsonDepth)}),
                         CaseName());

TEST_F(SceneLoading, NestingUpToTheLimitStillReads) {
  // The enclosing object counts as a level as well, so kMaxJsonDepth - 1 lists reach the limit
  // exactly. The case NestedJustPastTheLimit uses one list more and is refused.
  content.Write("scenes/Bad.json", NestedLists(eng::kMaxJsonDepth - 1));
  EXPECT_TRUE(rt().LoadScene("Bad"));
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

// Objects past the deepest chain allowed are left out with one error; the chain above them loads.
TEST_F(SceneLoading, ObjectsNestedTooDeepAreLeftOut) {
  std::string chain = R"({"name": "Leaf"})";
  // Wraps the chain from the inside out: kMaxSceneDepth objects named N with Leaf one level below
  // them, so only Leaf is too deep.
  for (int i = 0; i < eng::kMaxSceneDepth; ++i) chain = R"({"name": "N", "children": [)" + chain + "]}";
  content.Write("scenes/Bad.json", R"({"objects": [)" + chain + "]}");
  ASSERT_TRUE(rt().LoadScene("Bad"));
  Frames(1);
  ASSERT_EQ(Errors().size(), 1u) << ::testing::PrintToString(Errors());
  EXPECT_NE(Errors()[0].find("deeper than 256"), std::string::npos) << Errors()[0];
  int depth = 0;
  // Walks down the first children. A count of kMaxSceneDepth shows that every N was loaded and
  // Leaf was not.
  for (const SceneObject* o = rt().FindByPath("/N"); o; o = o->ChildCount() ? o->Child(0) : nullptr) ++depth;
  EXPECT_EQ(depth, eng::kMaxSceneDepth);
}

// A step the physics could not run (hundreds a frame, or one a minute) keeps the default, with a warning.
TEST_F(SceneLoading, AFixedStepOutOfRangeKeepsTheDefault) {
  struct Case {
    const char* step;
    // The same number as the warning prints it: 1e308 in the file becomes "1e+308" in the log.
    const char* shown;
  };
  for (const Case& c : {Case{"1e308", "1e+308"}, Case{"1e-9", "1e-09"}}) {
    SCOPED_TRACE(c.step);
    // Without this, a warning from the first pass would still be in the log during the second.
    log.Clear();
    content.Write("scenes/Bad.json", std::string(R"({"fixedDeltaTime": )") + c.step + R"(, "objects": []})");
    ASSERT_TRUE(rt().LoadScene("Bad"));
    Frames(1);
    // The refused step does not stop the scene from loading; 0.02 s is the default that stays in
    // force.
    EXPECT_FLOAT_EQ(rt().Time().fixedDeltaTime, 0.02f);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, std::string("scenes/Bad.json: fixedDeltaTime: ") + c.shown +
                                                         " s is outside 0.0001..1 s; using the default step"));
  }
}

// One reference that cannot be read (a prefab missing from the content) is left out; the others
// stay, in their order.
TEST_F(SceneLoading, AListKeepsItsGoodElements) {
  // Element 1 names a prefab that does not exist. Elements 0 and 2 must close up to a list of two.
  content.Write("scenes/Bad.json", R"({"objects": [
    {"name": "Root"},
    {"name": "Good", "components": [{"type": "Linker", "fields": {"list": ["/Root", "prefab:Cars/Gone", "prefab:Cars/Sedan"]}}]}
  ]})");
  ASSERT_TRUE(rt().LoadScene("Bad"));
  Frames(1);
  const Linker* linker = rt().FindByPath("/Good")->Get<Linker>();
  ASSERT_EQ(linker->list.size(), 2u);
  EXPECT_EQ(linker->list[0].get(), rt().FindByPath("/Root"));
  // A "prefab:" reference points at the template itself, the same object LoadTemplate returns, and
  // not at a copy in the scene.
  EXPECT_EQ(linker->list[1].get(), rt().LoadTemplate("Cars/Sedan"));
  const std::vector<std::string> errors = Errors();
  ASSERT_FALSE(errors.empty());
  // The error counts elements as they stand in the file, so the missing one is 1 although the
  // finished list has no gap.
  EXPECT_NE(errors.back().find("Linker.list: element 1: "), std::string::npos) << errors.back();
  EXPECT_NE(errors.back().find("(left out)"), std::string::npos) << errors.back();
}

struct DataErrorCase {
  std::string name;
  std::string broken;  // the JSON of /Root/Broken
  std::vector<std::string> mentions;
};

class SceneDataErrors : public SceneLoading, public ::testing::WithParamInterface<DataErrorCase> {};

// Puts one broken object between two good ones and expects a single error that names its place,
// with everything else loaded.
TEST_P(SceneDataErrors, LogOneErrorWithFilePathAndFieldAndLoadTheRest) {
  // The case's JSON becomes Root's only child, so error paths start with /Root.
  content.Write("scenes/Bad.json", R"({"objects": [
    {"name": "Root", "children": [)" + GetParam().broken + R"(]},
    {"name": "Good", "components": [{"type": "Linker", "fields": {"value": 5, "target": "/Root"}}]}
  ]})");
  ASSERT_TRUE(rt().LoadScene("Bad"));
  Frames(2);
  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  for (const std::string& m : GetParam().mentions) EXPECT_NE(errors[0].find(m), std::string::npos) << errors[0];

  EXPECT_EQ(rt().ActiveScene().Name(), "Bad");
  // The faulty object is still created; just the part that could not be read is dropped.
  EXPECT_EQ(rt().FindByPath("/Root")->ChildCount(), 1u);
  SceneObject* good = rt().FindByPath("/Good");
  ASSERT_NE(good, nullptr);
  ASSERT_NE(good->Get<Linker>(), nullptr);
  // Good comes after the broken object in the file, so its values show that reading went on past
  // the error.
  EXPECT_EQ(good->Get<Linker>()->value, 5);
  EXPECT_EQ(good->Get<Linker>()->target.get(), rt().FindByPath("/Root"));
}

// The last case gives its prefab copy no name. The copy then goes by the prefab's name, which is
// why its error says /Root/Sedan.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SceneDataErrors,
    ::testing::Values(
        DataErrorCase{"UnknownComponentType", R"({"name": "Broken", "components": [{"type": "Turbo"}]})",
                      {"scenes/Bad.json", "/Root/Broken", "Turbo"}},
        DataErrorCase{"UnknownField", R"({"name": "Broken", "components": [{"type": "Linker", "fields": {"valu": 1}}]})",
                      {"scenes/Bad.json", "/Root/Broken", "valu"}},
        DataErrorCase{"WrongValueType",
                      R"({"name": "Broken", "components": [{"type": "Linker", "fields": {"value": "five"}}]})",
                      {"scenes/Bad.json", "/Root/Broken", "Linker.value"}},
        DataErrorCase{"MissingReference",
                      R"({"name": "Broken", "components": [{"type": "Linker", "fields": {"target": "/Nowhere"}}]})",
                      {"scenes/Bad.json", "/Root/Broken", "Linker.target", "/Nowhere"}},
        DataErrorCase{"WrongPlacementType", R"({"name": "Broken", "position": "here"})",
                      {"scenes/Bad.json", "/Root/Broken", "position"}},
        DataErrorCase{"OnAPrefabCopyWithoutAName",
                      R"({"prefab": "Cars/Sedan", "components": [{"type": "Linker", "fields": {"valu": 1}}],
                          "children": [{"name": "Broken"}]})",
                      {"scenes/Bad.json", "/Root/Sedan", "valu"}}),
    CaseName());

// ---- content paths and assets ------------------------------------------------------------------------

class Content : public EngineTest {
public:
  Content() {
    // The field next names another asset by its resource path, so loading Engine brings in Gearbox
    // too.
    content.Write("resources/Data/Engine.json",
                  R"({"asset": "TestAsset", "fields": {"title": "V8", "number": 8, "next": "Data/Gearbox"}})");
    content.Write("resources/Data/Gearbox.json", R"({"asset": "TestAsset", "fields": {"title": "Box"}})");
  }
};

// Every way of reading content must turn down paths that climb out of their folder, are absolute
// or use backslashes, and must say so in the log.
TEST_F(Content, PathsThatLeaveTheContentFolderAreRefused) {
  const std::string asset = R"({"asset": "TestAsset", "fields": {"title": "secret"}})";
  content.Write("outside.json", asset);
  // With real files both in the content folder and in its base, a null result cannot simply come
  // from a missing file; the check for "refused" confirms the reason.
  std::ofstream(content.Base() / "outside.json") << asset;
  rt().SetSceneList({"../../outside"});

  for (const std::string path : {"../outside", "../../outside", "Data/../../../outside", "/etc/passwd", "..\\outside"}) {
    SCOPED_TRACE(path);
    log.Clear();
    EXPECT_EQ(rt().Load<TestAsset>(path), nullptr);
    EXPECT_EQ(rt().LoadTemplate(path), nullptr);
    EXPECT_FALSE(rt().ReadContentFile(path + ".json"));
    ASSERT_FALSE(Errors().empty());
    EXPECT_NE(Errors()[0].find("refused"), std::string::npos) << Errors()[0];
  }
  // Being on the scene list does not exempt a name from the path check.
  EXPECT_FALSE(rt().LoadScene(0));
  EXPECT_TRUE(rt().ReadContentFile("outside.json"));  // inside the folder it is fine
}

// Prefabs and data assets go through the same reader as scenes: every library error is an error line.
TEST_F(Content, BrokenPrefabsAndAssetsAreRefusedWithTheirFile) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"number out of range", R"({"asset": "TestAsset", "fields": {"number": 1e400}})"},
      {"nested too deep", std::string(100000, '[')},
      {"malformed", R"({"asset": )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case counts its own errors, so the log starts empty.
    log.Clear();
    content.Write("resources/Data/Broken.json", c.text);
    content.Write("resources/Cars/Broken.json", c.text);
    EXPECT_EQ(rt().Load<TestAsset>("Data/Broken"), nullptr);
    EXPECT_EQ(rt().LoadTemplate("Cars/Broken"), nullptr);
    const std::vector<std::string> errors = Errors();
    // One error from each call, in the order of the calls: the asset first, then the prefab.
    ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("Content: resources/Data/Broken.json is not valid JSON: "), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("Content: resources/Cars/Broken.json is not valid JSON: "), std::string::npos) << errors[1];
  }
}

TEST_F(Content, AFileOverTheCapIsNotRead) {
  std::string error;
  // This device yields bytes without end, so the cap has to hold while reading; a size asked for
  // beforehand would not help.
  EXPECT_FALSE(eng::ReadFileCapped("/dev/zero", 1000, error));
  EXPECT_EQ(error, "longer than 1000 bytes");
  EXPECT_FALSE(eng::ReadFileCapped(content.Dir(), 1000, error));  // a folder
  // A position of 0 means the text begins this way. The rest, which gives the reason, is left
  // open.
  EXPECT_EQ(error.rfind("cannot be read: ", 0), 0u) << error;
  EXPECT_FALSE(eng::ReadFileCapped(content.Dir() + "/none.json", 1000, error));
  // A file that does not exist has its own message, apart from one that exists but cannot be read.
  EXPECT_EQ(error, "missing");
  // A file of exactly the cap's length is still accepted; the limit is met at 1000 bytes and
  // passed at 1001.
  content.Write("exact.json", std::string(1000, ' '));
  EXPECT_EQ(eng::ReadFileCapped(content.Dir() + "/exact.json", 1000, error).value_or("").size(), 1000u);
}

// Loading a path again returns the same object, so assets are shared and a change to one is seen
// by everyone who loads it.
TEST_F(Content, AssetsAreLoadedOnceAndTypeChecked) {
  TestAsset* engine = rt().Load<TestAsset>("Data/Engine");
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->title, "V8");
  EXPECT_EQ(engine->number, 8);
  EXPECT_EQ(engine->ResourcePath(), "Data/Engine");
  TestAsset* gearbox = rt().Load<TestAsset>("Data/Gearbox");
  // The reference and a direct load lead to the same Gearbox object.
  EXPECT_EQ(engine->next.get(), gearbox);
  // The file says 8. Finding 9 after another Load shows that the file was not read into the asset
  // again.
  engine->number = 9;
  EXPECT_EQ(rt().Load<TestAsset>("Data/Engine"), engine);
  EXPECT_EQ(rt().Load<TestAsset>("Data/Engine")->number, 9);
  // Asking for the base type is allowed and gives the same object.
  EXPECT_EQ(rt().Load<eng::Asset>("Data/Engine"), engine);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());

  // The asset is already loaded but has another type, so the request gives null and one error with
  // the path and the type asked for.
  EXPECT_EQ(rt().Load<OtherAsset>("Data/Engine"), nullptr);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("Data/Engine"), std::string::npos);
  EXPECT_NE(Errors()[0].find("OtherAsset"), std::string::npos);

  rt().UnloadAsset("Data/Gearbox");
  // Unloading destroys the asset even though Engine still refers to it. The reference turns empty
  // instead of dangling.
  EXPECT_FALSE(engine->next);
  // The path is not spent by unloading: the next Load makes the asset again.
  EXPECT_NE(rt().Load<TestAsset>("Data/Gearbox"), nullptr);
}

struct AssetErrorCase {
  std::string name;
  std::string text;  // empty: no file
  bool loads;        // the asset is still made, with the bad field left alone
  std::vector<std::string> mentions;
};

class AssetErrors : public Content, public ::testing::WithParamInterface<AssetErrorCase> {};

// Each bad file must give exactly one error with the expected words. A wrong field value alone
// still yields an asset, while the other cases yield null.
TEST_P(AssetErrors, LogOneErrorNamingTheFile) {
  if (!GetParam().text.empty()) content.Write("resources/Data/Bad.json", GetParam().text);
  TestAsset* a = rt().Load<TestAsset>("Data/Bad");
  EXPECT_EQ(a != nullptr, GetParam().loads);
  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  for (const std::string& m : GetParam().mentions) EXPECT_NE(errors[0].find(m), std::string::npos) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(
    Files, AssetErrors,
    ::testing::Values(AssetErrorCase{"Missing", "", false, {"Data/Bad"}},
                      AssetErrorCase{"MalformedJson", R"({"asset": )", false, {"resources/Data/Bad.json"}},
                      AssetErrorCase{"UnknownType", R"({"asset": "Turbo"})", false, {"resources/Data/Bad.json", "Turbo"}},
                      AssetErrorCase{"WrongFieldType", R"({"asset": "TestAsset", "fields": {"number": "x"}})", true,
                                     {"resources/Data/Bad.json", "number"}}),
    CaseName());

}  // namespace
}  // namespace enginetest
