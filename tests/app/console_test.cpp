// The automation console in process against the real game, and the zevdrive program through pipes.
#include "console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/ui.h"
#include "game_host.h"
#include "support/test_support.h"

// Compares the console's answers, character for character, with JSON written out in tables. Most
// tests boot a game in the test process through a fixture and pass command lines straight to the
// console, while the last group spawns the built program and talks to it over its standard input
// and output. Rows of a table in the fixture tests run in order against one game, so a row may
// rely on what earlier rows changed. The word splitter is tested by itself, without a game. The
// `environ` declared here is handed to the spawned program as its environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using eng::Json;

// Shared by the fixture and the digest test, so both boot from the same content. With the store in
// memory, values written by one test cannot turn up in a later run.
HostOptions TestHostOptions() {
  HostOptions o;
  o.contentDir = testsupport::GameContentDir();
  o.memoryStore = true;
  return o;
}

/// One command line and the exact line the console must answer.
struct Exchange {
  // The line is passed as typed, without a line break. The answer is compared as text and not as
  // parsed JSON, so key order and number form count: `1.0` and `1` are different answers.
  const char* line;
  const char* answer;
};

/// The real game booted at its start-up scene with a store that forgets everything.
class ConsoleTest : public ::testing::Test {
protected:
  // Runs before each test. The console is built only once the boot has succeeded; if the ASSERT
  // fails, SetUp returns early and GoogleTest skips the test body, so the empty `console` pointer
  // is not used there.
  void SetUp() override {
    eng::log::SetEcho(false);
    std::string error;
    ASSERT_TRUE(host.Boot(error)) << error;
    console = std::make_unique<Console>(host);
  }

  // Sends the rows in order to the same console. EXPECT lets the remaining rows run after a
  // mismatch, so one wrong answer can cause others further down; read the first failure first. The
  // trace adds the command to the failure message, since all rows share one source line.
  void Expect(std::span<const Exchange> exchanges) {
    for (const Exchange& e : exchanges) {
      SCOPED_TRACE(e.line);
      EXPECT_EQ(console->Handle(e.line), e.answer);
    }
  }

  // Declared before `console` on purpose: members are destroyed in reverse order, so the console
  // goes before the host it was built on. GoogleTest makes a new fixture object for each test,
  // which gives each test its own game.
  GameHost host{TestHostOptions()};
  std::unique_ptr<Console> console;
};

// One long session that reads like a script. Many rows check the one before: `click` on BtnExit is
// confirmed by `active /Canvas/ExitPanel` turning true, and the Cancel click by it turning false.
// Insert new rows where they don't disturb the scene, prefs or clock that later rows read.
TEST_F(ConsoleTest, AnswersEveryCommand) {
  // Some values are picked for their edges. 9007199254740993 is 2^53 + 1, which a double would
  // round to ...992. Mask 5 is binary 101, so layer 2 is in it. `prefs clear` comes before the
  // prefs rows so that `prefs dump` can be given in full, and the dump lists `name` before `speed`
  // although `speed` was set first. `wait 0.5` gives 30 frames, which shows a default rate of 60
  // per second.
  const Exchange exchanges[] = {
      {"scene current", R"({"ok":true,"value":{"index":0,"name":"Init"}})"},
      {"scene load 2", R"({"ok":true,"value":{"index":2,"name":"Garage"}})"},
      {"scene load Menu", R"({"ok":true,"value":{"index":1,"name":"Menu"}})"},
      {"scene current", R"({"ok":true,"value":{"index":1,"name":"Menu"}})"},

      {"objects", R"({"ok":true,"value":["/MenuWorld","/MenuCamera","/Main","/Canvas","/AdsManager","/ScreenShots"]})"},
      {"objects /Canvas/ExitPanel",
       R"({"ok":true,"value":["/Canvas/ExitPanel/Question","/Canvas/ExitPanel/BtnOk","/Canvas/ExitPanel/BtnCancel"]})"},
      {"objects /Canvas/MenuPanel/Title", R"({"ok":true,"value":[]})"},
      // The exit panel's buttons are inactive and still found.
      {"find Button",
       R"({"ok":true,"value":["/Canvas/MenuPanel/BtnGarage","/Canvas/MenuPanel/BtnSettings","/Canvas/MenuPanel/BtnExit","/Canvas/MenuPanel/BtnArcade","/Canvas/MenuPanel/BtnVk",)"
       R"("/Canvas/MenuPanel/BtnFb","/Canvas/MenuPanel/BtnMore","/Canvas/MenuPanel/BtnRate",)"
       R"("/Canvas/ExitPanel/BtnOk","/Canvas/ExitPanel/BtnCancel","/Canvas/LinkPanel/Box/BtnOk"]})"},
      {"find MainMenuController", R"({"ok":true,"value":["/Main"]})"},
      {"active /Canvas/MenuPanel", R"({"ok":true,"value":true})"},
      {"active /Canvas/ExitPanel/BtnOk", R"({"ok":true,"value":false})"},  // inactive through its parent
      {"text /Canvas/MenuPanel/BtnGarage/Label", R"({"ok":true,"value":"Play"})"},

      {"click /Canvas/MenuPanel/BtnExit", R"({"ok":true,"value":true})"},
      {"active /Canvas/ExitPanel", R"({"ok":true,"value":true})"},
      {"click /Canvas/ExitPanel/BtnCancel", R"({"ok":true,"value":true})"},
      {"active /Canvas/ExitPanel", R"({"ok":true,"value":false})"},

      {"get /Canvas/MenuPanel/Title Text fontSize", R"({"ok":true,"value":64})"},
      {"set /Canvas/MenuPanel/Title Text fontSize 30", R"({"ok":true,"value":30})"},
      {"set /Canvas/MenuPanel/Title Text color [1,0,0.5,1]", R"({"ok":true,"value":[1.0,0.0,0.5,1.0]})"},
      {R"(set /Canvas/MenuPanel/Title Text text "Zo\u00e9 says \"go\"")", R"({"ok":true,"value":"Zoé says \"go\""})"},
      {"text /Canvas/MenuPanel/Title", R"({"ok":true,"value":"Zoé says \"go\""})"},
      {R"(set /Canvas/MenuPanel/Title Text text "42")", R"({"ok":true,"value":"42"})"},  // quoted: a text
      {R"(set /Canvas/MenuPanel/Title Text text "two\nlines")", R"({"ok":true,"value":"two\nlines"})"},
      {"get /Main MainMenuController exitPanel", R"({"ok":true,"value":"/Canvas/ExitPanel"})"},
      {"get /Canvas/MenuPanel/BtnRate Selectable interactable", R"({"ok":true,"value":true})"},  // a base type

      {"call /Main MainMenuController OnBtnExit", R"({"ok":true,"value":null})"},
      {"active /Canvas/ExitPanel", R"({"ok":true,"value":true})"},
      {"call /Main MainMenuController OnBtnExitCancel", R"({"ok":true,"value":null})"},
      {"call /Canvas/MenuPanel/BtnRate Button IsInteractable", R"({"ok":true,"value":true})"},

      {"static Utilities IsMaskContainsLayer 5 2", R"({"ok":true,"value":true})"},
      {"static ExtendedPrefs GetBool missing", R"({"ok":true,"value":false})"},
      {"static ExtendedPrefs GetBool missing true", R"({"ok":true,"value":true})"},  // the overload by arity
      {"static ExtendedPrefs SetLong big 9007199254740993", R"({"ok":true,"value":null})"},
      {"static ExtendedPrefs GetLong big", R"({"ok":true,"value":9007199254740993})"},  // beyond a double
      {"static ExtendedPrefs SetVector3 spot [1,2.5,-3]", R"({"ok":true,"value":true})"},
      {"static ExtendedPrefs GetVector3 spot", R"({"ok":true,"value":[1.0,2.5,-3.0]})"},
      {R"(static SceneTransaction Put "the level" "Hills 2")", R"({"ok":true,"value":null})"},
      {R"(static SceneTransaction GetString "the level" none)", R"({"ok":true,"value":"Hills 2"})"},
      {"static SceneTransaction GetGameType unset 1", R"({"ok":true,"value":1})"},

      {"prefs clear", R"({"ok":true,"value":true})"},
      {"prefs set speed int 42", R"({"ok":true,"value":true})"},
      {"prefs get speed", R"({"ok":true,"value":{"type":"int","value":42}})"},
      {R"(prefs set name string "two words")", R"({"ok":true,"value":true})"},
      {"prefs dump",
       R"({"ok":true,"value":{"name":{"type":"string","value":"two words"},"speed":{"type":"int","value":42}}})"},
      {"prefs delete speed", R"({"ok":true,"value":true})"},
      {"prefs get speed", R"({"ok":true,"value":null})"},

      {"step 5", R"({"ok":true,"value":{"frames":5,"scene":"Menu"}})"},
      {"step 3 30", R"({"ok":true,"value":{"frames":3,"scene":"Menu"}})"},
      {"wait 0.5", R"({"ok":true,"value":{"frames":30,"scene":"Menu"}})"},
      {"wait 0.25 10", R"({"ok":true,"value":{"frames":3,"scene":"Menu"}})"},  // 2.5 frames round up
      {"wait 0.3 10", R"({"ok":true,"value":{"frames":3,"scene":"Menu"}})"},   // 0.3 × 10 is a hair over 3
      {"clock set 1000", R"({"ok":true,"value":1000})"},
      {"clock add 5", R"({"ok":true,"value":1005})"},
      {"clock get", R"({"ok":true,"value":1005})"},
  };
  Expect(exchanges);
  // Checked before `quit` is sent, so the true below can only come from that command. `quit` still
  // gets a normal answer: it raises a flag for the caller to act on and does not end the process.
  EXPECT_FALSE(console->QuitRequested());
  EXPECT_EQ(console->Handle("quit"), R"({"ok":true,"value":null})");
  EXPECT_TRUE(console->QuitRequested());
}

// Mostly refusals, with a few accepted rows that prepare the next one: BtnRate is made
// non-interactable so that its click is refused, and the clock is set to its maximum so that
// adding one tick overflows. The closing rows read back state that the refused lines had aimed at.
TEST_F(ConsoleTest, RefusesBadCommandsAndChangesNothing) {
  // The paths below belong to the Menu scene. ASSERT stops here if it does not load, since nearly
  // all the rows would then fail for the wrong reason.
  ASSERT_EQ(console->Handle("scene load Menu"), R"({"ok":true,"value":{"index":1,"name":"Menu"}})");
  // Answers containing `argument(s)"` use the `R"~(...)~"` form, because the `)"` inside them
  // would end a plain raw string early. 9223372036854775807 is the largest signed 64-bit value;
  // `step 1` at that point must leave the clock there and not wrap it to a negative number.
  // Quoting matters too: `scene load 2` means an index, `scene load "2"` a scene of that name.
  const Exchange exchanges[] = {
      {"", R"({"ok":false,"error":"empty command"})"},
      {"   ", R"({"ok":false,"error":"empty command"})"},
      {"frob", R"({"ok":false,"error":"unknown command frob"})"},
      {R"("unterminated)", R"({"ok":false,"error":"unterminated quoted word"})"},

      {"scene", R"({"ok":false,"error":"usage: scene load <number|name> | scene current"})"},
      {"scene frob", R"({"ok":false,"error":"usage: scene load <number|name> | scene current"})"},
      {"scene current now", R"({"ok":false,"error":"usage: scene current"})"},
      {"scene load", R"({"ok":false,"error":"usage: scene load <number|name>"})"},
      {"scene load 99", R"({"ok":false,"error":"no scene 99 in the scene list"})"},
      {"scene load Nope", R"({"ok":false,"error":"no scene Nope in the scene list"})"},
      {R"(scene load "2")", R"({"ok":false,"error":"no scene 2 in the scene list"})"},  // quoted: a name
      {"scene load 1x", R"({"ok":false,"error":"expected an integer for the scene number, got \"1x\""})"},

      {"step", R"({"ok":false,"error":"usage: step <frames> [fps]"})"},
      {"step 1 60 extra", R"({"ok":false,"error":"usage: step <frames> [fps]"})"},
      {"step x", R"({"ok":false,"error":"expected an integer for frames, got \"x\""})"},
      {"step 1.5", R"({"ok":false,"error":"expected an integer for frames, got \"1.5\""})"},
      {"step -1", R"({"ok":false,"error":"frame count out of range"})"},
      {"step 10000001", R"({"ok":false,"error":"frame count out of range"})"},
      {"step 1 0", R"({"ok":false,"error":"fps must be at least 0.001"})"},
      {"step 1 1e-300", R"({"ok":false,"error":"fps must be at least 0.001"})"},
      {"step 1 abc", R"({"ok":false,"error":"expected a number for fps, got \"abc\""})"},
      {"wait nan", R"({"ok":false,"error":"expected a number for seconds, got \"nan\""})"},
      {"wait -1", R"({"ok":false,"error":"frame count out of range"})"},
      {"wait 1e300", R"({"ok":false,"error":"frame count out of range"})"},

      {"find", R"({"ok":false,"error":"usage: find <ComponentType>"})"},
      {"find Nope", R"({"ok":false,"error":"unknown component type Nope"})"},
      {"objects /Nope", R"({"ok":false,"error":"no object at /Nope"})"},
      {"active /Canvas/Nope", R"({"ok":false,"error":"no object at /Canvas/Nope"})"},
      {"text /Canvas/MenuPanel", R"({"ok":false,"error":"/Canvas/MenuPanel has no Text"})"},
      {"text /Canvas/MenuPanel/Title extra", R"({"ok":false,"error":"usage: text <path>"})"},

      {"click /Canvas/MenuPanel/Title", R"({"ok":false,"error":"/Canvas/MenuPanel/Title has no button or toggle"})"},
      {"click /Canvas/ExitPanel/BtnOk", R"({"ok":false,"error":"/Canvas/ExitPanel/BtnOk is inactive"})"},
      {"set /Canvas/MenuPanel/BtnRate Button interactable false", R"({"ok":true,"value":false})"},
      {"click /Canvas/MenuPanel/BtnRate", R"({"ok":false,"error":"/Canvas/MenuPanel/BtnRate is not interactable"})"},

      {"get /Canvas/MenuPanel/Title Text", R"({"ok":false,"error":"usage: get <path> <ComponentType> <field>"})"},
      {"get /Canvas/MenuPanel/Title Nope text", R"({"ok":false,"error":"unknown component type Nope"})"},
      {"get /Canvas/MenuPanel/Title Button interactable", R"({"ok":false,"error":"/Canvas/MenuPanel/Title has no Button"})"},
      {"get /Canvas/MenuPanel/Title Text nope", R"({"ok":false,"error":"Text has no field nope"})"},
      {"set /Canvas/MenuPanel/Title Text fontSize big", R"({"ok":false,"error":"Text.fontSize: expected an integer"})"},
      {"set /Canvas/MenuPanel/Title Text fontSize 12.5", R"({"ok":false,"error":"Text.fontSize: expected an integer"})"},
      {"set /Canvas/MenuPanel/Title Text color [1,0,0]", R"({"ok":false,"error":"Text.color: expected a list of 4 numbers"})"},
      {"set /Canvas/MenuPanel/Title Text text 5", R"({"ok":false,"error":"Text.text: expected a text"})"},
      // An unquoted text with a space is refused, not cut at the space.
      {"set /Canvas/MenuPanel/Title Text text Hello world",
       R"({"ok":false,"error":"usage: set <path> <ComponentType> <field> <json>"})"},
      {"set /Main MainMenuController exitPanel /Canvas/Nope",
       R"({"ok":false,"error":"MainMenuController.exitPanel: no object at /Canvas/Nope"})"},

      {"call /Main MainMenuController", R"({"ok":false,"error":"usage: call <path> <ComponentType> <operation> [json args...]"})"},
      {"call /Main MainMenuController Nope", R"~({"ok":false,"error":"MainMenuController has no operation Nope taking 0 argument(s)"})~"},
      {"call /Main MainMenuController OnBtnExit 1",
       R"~({"ok":false,"error":"MainMenuController has no operation OnBtnExit taking 1 argument(s)"})~"},
      {"static Utilities", R"({"ok":false,"error":"usage: static <Class> <operation> [json args...]"})"},
      {"static Nope Op", R"({"ok":false,"error":"no static operation Nope.Op"})"},
      {"static Utilities Md5Sum", R"~({"ok":false,"error":"Utilities.Md5Sum: takes 1 argument(s)"})~"},
      {"static ExtendedPrefs GetBool a b c", R"~({"ok":false,"error":"ExtendedPrefs.GetBool: takes 1 or 2 argument(s)"})~"},
      {"static ExtendedPrefs SetBool flag maybe", R"({"ok":false,"error":"ExtendedPrefs.SetBool: argument 2: expected a boolean"})"},
      {"static ExtendedPrefs SetLong count 1.5", R"({"ok":false,"error":"ExtendedPrefs.SetLong: argument 2: expected an integer"})"},

      {"clock", R"({"ok":false,"error":"usage: clock get | clock set <ticks> | clock add <ticks>"})"},
      {"clock frob 1", R"({"ok":false,"error":"usage: clock get | clock set <ticks> | clock add <ticks>"})"},
      {"clock get now", R"({"ok":false,"error":"usage: clock get"})"},
      {"clock set", R"({"ok":false,"error":"usage: clock set <ticks> | clock add <ticks>"})"},
      {"clock set soon", R"({"ok":false,"error":"expected an integer for ticks, got \"soon\""})"},
      {"clock set 9223372036854775807", R"({"ok":true,"value":9223372036854775807})"},
      {"clock add 1", R"({"ok":false,"error":"the clock would overflow"})"},
      {"step 1", R"({"ok":true,"value":{"frames":1,"scene":"Menu"}})"},  // a frame does not wrap it round
      {"clock get", R"({"ok":true,"value":9223372036854775807})"},

      {"prefs get", R"({"ok":false,"error":"prefs get: takes exactly one key; usage: prefs get <key> | set <key> int|float|string <value> | delete <key> | dump | clear"})"},
      {"log everything", R"({"ok":false,"error":"usage: log"})"},
      {"quit now", R"({"ok":false,"error":"usage: quit"})"},

      // What the refused lines would have changed is as it was.
      {"get /Canvas/MenuPanel/Title Text fontSize", R"({"ok":true,"value":64})"},
      {"text /Canvas/MenuPanel/Title", R"({"ok":true,"value":"ZEV DRIVE"})"},
      {"get /Main MainMenuController exitPanel", R"({"ok":true,"value":"/Canvas/ExitPanel"})"},
      {"scene current", R"({"ok":true,"value":{"index":1,"name":"Menu"}})"},
  };
  Expect(exchanges);
  // The table's last command line, `quit now`, is malformed and must not raise the console's flag.
  // The world keeps a separate flag for the game's own way of leaving, tested next.
  EXPECT_FALSE(console->QuitRequested());
  EXPECT_FALSE(host.World().QuitRequested());  // the inactive "leave the game" button was not pressed
}

// Shows what the answer to `click` means: it is true both times, while `isOn` goes to false and
// then back to true. The answer says that the click was made, not what the toggle now holds.
TEST_F(ConsoleTest, ClickFlipsAToggle) {
  // Created without a parent, so its path is simply `/Sound`. The toggle is used as constructed,
  // and the first click turning it off shows that it starts on.
  eng::SceneObject& sound = host.World().CreateObject("Sound");
  sound.Add<eng::ui::Toggle>();
  const Exchange exchanges[] = {
      {"click /Sound", R"({"ok":true,"value":true})"},
      {"get /Sound Toggle isOn", R"({"ok":true,"value":false})"},
      {"click /Sound", R"({"ok":true,"value":true})"},
      {"get /Sound Toggle isOn", R"({"ok":true,"value":true})"},
  };
  Expect(exchanges);
  // An object that has just accepted two clicks must refuse the third once inactive, so the
  // refusal comes from its active state and not from a missing component.
  sound.SetActive(false);
  EXPECT_EQ(console->Handle("click /Sound"), R"({"ok":false,"error":"/Sound is inactive"})");
}

// A clock that was set by command has to move by exactly the simulated time, whatever the frame
// rate. The ticks are 100 ns units: 10,000,000 make one second.
TEST_F(ConsoleTest, SetClockAdvancesWithSimulatedFrames) {
  struct Case {
    const char* line;
    int64_t ticks;
  };
  // One frame at 60 per second is 166,666.67 ticks, which `step 1` shows as 166,667. Adding that
  // rounded figure 60 times would give 10,000,020, so the exact 10,000,000 expected for `wait 1`
  // rules out rounding frame by frame. `wait 2 144` tests the same with 288 frames of 69,444.44
  // ticks.
  const Case cases[] = {
      {"wait 1", 10'000'000},       // 60 frames of 1/60 s: no tick lost to rounding
      {"wait 1 30", 10'000'000},
      {"step 60", 10'000'000},
      {"wait 2 144", 20'000'000},
      {"step 1", 166'667},
      {"step 0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Every case starts again from 1000, so the expected time is 1000 plus its own ticks and does
    // not depend on the cases before it.
    ASSERT_EQ(console->Handle("clock set 1000"), R"({"ok":true,"value":1000})");
    // Only the `ok` flag is looked at, because the frame count in the answer differs from row to
    // row. A missing flag counts as false and fails the test.
    ASSERT_EQ(Json::parse(console->Handle(c.line)).value("ok", false), true);
    EXPECT_EQ(host.Clock().UtcNowTicks(), 1000 + c.ticks);
  }
}

// Reading the log also empties it. The first `log` throws away what booting wrote, the second must
// hold just the two lines caused here, and the third must be empty.
TEST_F(ConsoleTest, LogGivesEachLineOnce) {
  console->Handle("log");  // whatever came before
  // Stores an integer array without logging anything, then causes one line of each level: asking
  // for its type logs an info line, and reading it as a boolean array logs an error. The expected
  // log keeps that order.
  console->Handle("static ExtendedPrefs SetIntArray laps [1,2]");
  console->Handle("static ExtendedPrefs ShowArrayType laps");
  console->Handle("static ExtendedPrefs GetBoolArray laps");
  EXPECT_EQ(console->Handle("log"),
            R"({"ok":true,"value":[{"level":"info","message":"laps is a Int32 array"},)"
            R"({"level":"error","message":"laps is not a boolean array"}]})");
  EXPECT_EQ(console->Handle("log"), R"({"ok":true,"value":[]})");
}

// Compares `help` with the command table itself, so a new command needs no change here. What the
// table must keep to is a distinct name per row, a description that is not empty, and a usage line
// that begins with the name.
TEST_F(ConsoleTest, HelpListsEveryCommandOfTheTable) {
  const Json all = Json::parse(console->Handle("help"));
  ASSERT_TRUE(all.value("ok", false)) << all;
  const std::span<const Console::Command> table = Console::Commands();
  // ASSERT because the loop indexes the answer by table position; with a different length the rows
  // would not line up. The order has to match as well as the content.
  ASSERT_EQ(all["value"].size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    const Console::Command& c = table[i];
    SCOPED_TRACE(std::string(c.name));
    const Json row = {{"name", c.name}, {"usage", c.usage}, {"description", c.description}};
    EXPECT_EQ(all["value"][i], row);
    // `help <name>` must give the same object as the matching row of the full list, so the two
    // forms cannot drift apart.
    EXPECT_EQ(Json::parse(console->Handle("help " + std::string(c.name)))["value"], row);
    // Every form in the usage line starts with the command's own name.
    EXPECT_EQ(std::string(c.usage).rfind(std::string(c.name), 0), 0u);
    EXPECT_FALSE(c.description.empty());
    // Looks only at earlier rows, which is enough to compare each pair once.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(c.name, table[j].name) << "two rows of one name";
  }
  const Exchange refused[] = {
      {"help frob", R"({"ok":false,"error":"unknown command frob"})"},
      {"help step wait", R"({"ok":false,"error":"usage: help [command]"})"},
  };
  Expect(refused);
}

/// docs/CONSOLE.md as text.
std::string ConsoleDoc() {
  // The path is built from a source directory fixed at compile time, so the test finds the
  // document whatever directory it is run from.
  const fs::path doc = fs::path(ZEV_SOURCE_DIR) / "docs" / "CONSOLE.md";
  std::ifstream in(doc);
  // ASSERT cannot be used in a function that returns a value. An unreadable file therefore gives
  // an empty text, and both callers then fail as well: one finds no command names, the other
  // counts no examples.
  EXPECT_TRUE(in) << doc;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Searches for an opening backtick followed by the name. The closing backtick is not required, so
// a longer form such as `scene load` in the document counts for `scene`.
TEST(ConsoleDocs, DescribeEveryCommandOfTheTable) {
  const std::string doc = ConsoleDoc();
  for (const Console::Command& c : Console::Commands())
    EXPECT_NE(doc.find("`" + std::string(c.name)), std::string::npos) << c.name << " is not in docs/CONSOLE.md";
}

// The document promises its examples give exactly the answers shown when run in order from a fresh
// start. `shot` examples write outside the build tree and need OpenGL: the render tests cover them.
TEST_F(ConsoleTest, TheDocumentedExamplesGiveTheirAnswers) {
  // Reads the document line by line with `sent` as the only state: empty while looking for an
  // example, otherwise holding the command whose answer must be on the very next line. A blank
  // line or prose in between fails the test. Examples run in document order on one console, so
  // moving one in the document can change the answers of those after it.
  std::istringstream doc(ConsoleDoc());
  std::string line, sent;
  int examples = 0;
  while (std::getline(doc, line)) {
    if (!sent.empty()) {
      SCOPED_TRACE(sent);
      ASSERT_EQ(line.rfind("    {", 0), 0u) << "an example line without its answer";
      // Answers are indented by four spaces, which `substr(4)` removes. Commands carry six leading
      // characters, four spaces and `> `, which is why `sent` is cut at 6.
      EXPECT_EQ(console->Handle(sent), line.substr(4));
      ++examples;
      sent.clear();
    } else if (line.rfind("    > ", 0) == 0 && line.rfind("    > shot ", 0) != 0) {
      sent = line.substr(6);
    } else if (line.rfind("    > shot ", 0) == 0) {
      std::getline(doc, line);  // its answer
    }
  }
  // Without this the test would pass while checking nothing, for instance if the indentation in
  // the document changed and no example was recognised.
  EXPECT_GT(examples, 40);
}

/// The real game with a crate of its own: a dynamic body on a box, drifting without gravity.
class ConsolePoseTest : public ConsoleTest {
protected:
  // The base SetUp must come first, as it boots the world that the crate is added to. The velocity
  // is set after the step, so the crate has not drifted when a test begins and still stands at
  // exactly (0, 20, 0).
  void SetUp() override {
    ConsoleTest::SetUp();
    eng::SceneObject& crate = host.World().CreateObject("Crate");
    crate.SetPosition({0, 20, 0});
    crate.Add<eng::BoxCollider>();
    body = &crate.Add<eng::RigidBody>();
    body->useGravity = false;
    host.Step(1);  // the world takes the body in
    body->SetVelocity({1, 0, 0});
  }
  // Not owned: the component belongs to the crate. It is kept so that tests can ask the simulation
  // directly and compare that with what `pose` reports.
  eng::RigidBody* body = nullptr;
};

// Covers both sides of a `pose` write: the object's transform, read back by the second row, and
// the physics body, asked directly. The rotation [0,1,0,0] is in x, y, z, w order and stands for a
// half turn about the y axis.
TEST_F(ConsolePoseTest, SetThenReadBackMovesTheBodyAndKeepsItsVelocity) {
  const Exchange exchanges[] = {
      {"pose /Crate [5,2,-3] [0,1,0,0]", R"({"ok":true,"value":{"position":[5.0,2.0,-3.0],"rotation":[0.0,1.0,0.0,0.0]}})"},
      {"pose /Crate", R"({"ok":true,"value":{"position":[5.0,2.0,-3.0],"rotation":[0.0,1.0,0.0,0.0]}})"},
  };
  Expect(exchanges);
  // The simulation agrees before any step: its centre of mass is where the object now is.
  const eng::Vec3 centre = body->WorldCenterOfMass();
  EXPECT_NEAR(centre.x, 5, 1e-4);
  EXPECT_NEAR(centre.y, 2, 1e-4);
  EXPECT_NEAR(centre.z, -3, 1e-4);
  EXPECT_NEAR(body->Velocity().x, 1, 1e-4);
  // A step carries it on from there rather than putting it back.
  host.Step(6);
  const eng::Vec3 after = body->Owner().Position();
  // Six frames at 60 per second last 0.1 s, and at velocity 1 that moves the crate from x = 5 to
  // 5.1. Had the step restored the old position, x would be near 0.1 instead.
  EXPECT_NEAR(after.x, 5.1, 0.02);
  EXPECT_NEAR(after.y, 2, 1e-3);
  EXPECT_NEAR(after.z, -3, 1e-3);
  // A quaternion and its negative describe the same rotation, so y may come back as 1 or -1. The
  // absolute value accepts both.
  EXPECT_NEAR(std::abs(body->Owner().Rotation().y), 1, 1e-4);
}

// `pose` reads and writes world coordinates even for a child. With the crate at (10,0,0) and
// unrotated, a lid at local (0,1,0) is reported at (10,1,0).
TEST_F(ConsolePoseTest, AChildIsPlacedInWorldSpaceAndARotationIsNormalised) {
  eng::SceneObject& lid = host.World().CreateObject("Lid", &body->Owner());
  lid.SetLocalPosition({0, 1, 0});
  ASSERT_EQ(console->Handle("pose /Crate [10,0,0] [0,0,0,1]"),
            R"({"ok":true,"value":{"position":[10.0,0.0,0.0],"rotation":[0.0,0.0,0.0,1.0]}})");
  EXPECT_EQ(console->Handle("pose /Crate/Lid"), R"({"ok":true,"value":{"position":[10.0,1.0,0.0],"rotation":[0.0,0.0,0.0,1.0]}})");
  // The quaternion [0,0,0,2] has length 2 and must come back as [0,0,0,1]. It points the same way,
  // so only its length is changed.
  EXPECT_EQ(console->Handle("pose /Crate/Lid [0,0,0] [0,0,0,2]"),
            R"({"ok":true,"value":{"position":[0.0,0.0,0.0],"rotation":[0.0,0.0,0.0,1.0]}})");
  // Placing the lid at the world origin under a parent at x = 10 needs a local x of 0 - 10 = -10.
  // The local y falls from 1 to 0, which shows that the old offset was replaced and not added.
  const eng::Vec3 local = lid.LocalPosition();
  EXPECT_NEAR(local.x, -10, 1e-4);
  EXPECT_NEAR(local.y, 0, 1e-4);
}

// Both arguments must be valid before anything moves: several rows pair a bad position with a good
// rotation or the reverse. 1e999 is too large for a double, and a quoted list is a text even
// though the message prints it without its quotes. The last row expects the starting pose exactly,
// which holds because no frame runs in this test.
TEST_F(ConsolePoseTest, RefusesBadArgumentsAndMovesNothing) {
  const Exchange exchanges[] = {
      {"pose", R"({"ok":false,"error":"usage: pose <path> | pose <path> [x,y,z] [x,y,z,w]"})"},
      {"pose /Crate [1,2,3]", R"({"ok":false,"error":"usage: pose <path> | pose <path> [x,y,z] [x,y,z,w]"})"},
      {"pose /Crate [1,2,3] [0,0,0,1] more", R"({"ok":false,"error":"usage: pose <path> | pose <path> [x,y,z] [x,y,z,w]"})"},
      {"pose /Nope", R"({"ok":false,"error":"no object at /Nope"})"},
      {"pose /Nope [1,2,3] [0,0,0,1]", R"({"ok":false,"error":"no object at /Nope"})"},
      {"pose /Crate [1,2] [0,0,0,1]", R"({"ok":false,"error":"pose: expected a position [x,y,z], got [1,2]"})"},
      {"pose /Crate [1,2,x] [0,0,0,1]", R"({"ok":false,"error":"pose: expected a position [x,y,z], got [1,2,x]"})"},
      {R"(pose /Crate "[1,2,3]" [0,0,0,1])", R"({"ok":false,"error":"pose: expected a position [x,y,z], got [1,2,3]"})"},
      {"pose /Crate [1,2,1e999] [0,0,0,1]", R"({"ok":false,"error":"pose: expected a position [x,y,z], got [1,2,1e999]"})"},
      {"pose /Crate [1,2,3] [0,0,1]", R"({"ok":false,"error":"pose: expected a rotation [x,y,z,w], got [0,0,1]"})"},
      {"pose /Crate [1,2,3] [0,0,0,0]", R"({"ok":false,"error":"pose: the rotation [x,y,z,w] must not be all zeros"})"},
      {"pose /Crate", R"({"ok":true,"value":{"position":[0.0,20.0,0.0],"rotation":[0.0,0.0,0.0,1.0]}})"},
  };
  Expect(exchanges);
}

// Follows a held input through to the car's speed, not just to the console's answer.
TEST_F(ConsoleTest, InputHoldsAnActionForItsFramesThenLetsGo) {
  ASSERT_EQ(console->Handle("scene load Level1"), R"({"ok":true,"value":{"index":3,"name":"Level1"}})");
  console->Handle("wait 1");
  // Reads the speed through the console's own `call` command, so the test needs nothing from the
  // car's class.
  auto speed = [&] { return Json::parse(console->Handle("call /Comet CarController Speed"))["value"].get<double>(); };
  // Makes sure the car is practically at rest after its first second, so the speed measured later
  // can be put down to the throttle.
  ASSERT_LT(speed(), 1);
  // The hold reaches the car as a pedal would; once its frames are over the car coasts.
  ASSERT_EQ(console->Handle("input throttle 1 120"), R"({"ok":true,"value":{"action":"throttle","frames":120,"value":1.0}})");
  // At the default 60 frames per second, two seconds are 120 frames, the same length as the hold.
  // The speed is therefore read just as the hold runs out, and the next `wait 2` runs with no
  // pedal at all.
  console->Handle("wait 2");
  const double driven = speed();
  EXPECT_GT(driven, 20);
  console->Handle("wait 2");
  EXPECT_LT(speed(), driven);

  // A frame count may be 0 but not negative or fractional, and an action name must match in case.
  const Exchange refused[] = {
      {"input", R"({"ok":false,"error":"usage: input <action> <value> [frames]"})"},
      {"input throttle", R"({"ok":false,"error":"usage: input <action> <value> [frames]"})"},
      {"input fly 1", R"({"ok":false,"error":"no action fly"})"},
      {"input Throttle 1", R"({"ok":false,"error":"no action Throttle"})"},  // names are exact
      {"input throttle full", R"({"ok":false,"error":"expected a number for value, got \"full\""})"},
      {"input throttle 1 -1", R"({"ok":false,"error":"frames must be 0 to 10000000"})"},
      {"input throttle 1 2.5", R"({"ok":false,"error":"expected an integer for frames, got \"2.5\""})"},
  };
  Expect(refused);
}

TEST(ConsoleHash, TheSameCommandsAndSeedGiveTheSameDigest) {
  // Each run is a fresh game; only the seed and the throttle differ between them.
  auto run = [](uint64_t seed, const char* throttle) {
    // Host and console are local to the lambda, so nothing carries over from one run to the next
    // but process-wide state. The host comes first so that it outlives the console.
    GameHost host{TestHostOptions()};
    std::string error;
    EXPECT_TRUE(host.Boot(error)) << error;
    // Set after booting but before the level is loaded, so loading and driving both run under the
    // given seed.
    host.World().SetSeed(seed);
    Console console(host);
    console.Handle("scene load Level1");
    // The throttle is held for 90 of the 120 frames that follow, so the digest covers both driving
    // and coasting.
    console.Handle(std::string("input throttle ") + throttle + " 90");
    console.Handle("wait 2");
    const Json answer = Json::parse(console.Handle("hash"));
    EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
    return answer["value"].get<std::string>();
  };
  // The fixture normally does this; a plain TEST has to turn the echo off itself.
  eng::log::SetEcho(false);
  const std::string first = run(7, "1");
  // Sixteen lowercase hexadecimal digits, enough to write a 64-bit value with its leading zeros
  // kept.
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Two expectations that need each other: equal runs must agree, and a changed throttle must
  // show. The second rules out a digest that ignores the state. All three runs use seed 7, so the
  // difference comes from the throttle alone.
  EXPECT_EQ(run(7, "1"), first);
  EXPECT_NE(run(7, "0.5"), first);
}

// The arguments must be judged before any frame is run, which the frame counter proves by not
// moving. A bare `.png` is refused too, because nothing stands before the extension.
TEST_F(ConsoleTest, ShotRefusesBadArgumentsBeforeRunningAFrame) {
  const int64_t frames = host.Frames();
  const Exchange exchanges[] = {
      {"shot", R"({"ok":false,"error":"usage: shot <file.png>"})"},
      {"shot a.png b.png", R"({"ok":false,"error":"usage: shot <file.png>"})"},
      {"shot picture.jpg", R"({"ok":false,"error":"shot: the file name must end in .png, got \"picture.jpg\""})"},
      {"shot .png", R"({"ok":false,"error":"shot: the file name must end in .png, got \".png\""})"},
  };
  Expect(exchanges);
  EXPECT_EQ(host.Frames(), frames);
}

// Splitting happens at blanks outside quotes, and a quoted word is decoded by the rules of a JSON
// string. The `quoted` flag is kept because the text alone cannot tell `"2"` from `2`, and some
// commands treat them differently.
TEST(ConsoleSplit, SplitsWordsAndDecodesQuotedOnes) {
  struct Case {
    const char* line;
    std::vector<Console::Word> words;
  };
  // The last row shows why lists in commands are written without spaces: `[1, 2]` becomes two
  // words, `[1,` and `2]`, while `[1,2]` would stay one.
  const Case cases[] = {
      {"", {}},
      {"  a \t b\r", {{"a", false}, {"b", false}}},  // a line ending in CR LF
      {R"(text "/Canvas/Car Name")", {{"text", false}, {"/Canvas/Car Name", true}}},
      {R"("say \"hi\"")", {{"say \"hi\"", true}}},
      {R"("caf\u00e9" "back\\slash" "tab\there")", {{"café", true}, {"back\\slash", true}, {"tab\there", true}}},
      {R"("")", {{"", true}}},
      {R"(a"b"c)", {{"a\"b\"c", false}}},  // a quote inside a word is just a character
      {R"([1, 2])", {{"[1,", false}, {"2]", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<Console::Word> words;
    std::string error;
    ASSERT_TRUE(Console::Split(c.line, words, error)) << error;
    // ASSERT, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(words.size(), c.words.size());
    for (size_t i = 0; i < words.size(); ++i) {
      EXPECT_EQ(words[i].text, c.words[i].text);
      EXPECT_EQ(words[i].quoted, c.words[i].quoted);
    }
  }
}

TEST(ConsoleSplit, RefusesBrokenQuotedWords) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {R"(text "open)", "unterminated quoted word"},
      {R"("ends in a backslash\)", "unterminated quoted word"},
      {R"("escaped end\")", "unterminated quoted word"},
      {R"("bad \q")", R"(malformed quoted word "bad \q")"},
      {R"("half \ud800 pair")", R"(malformed quoted word "half \ud800 pair")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<Console::Word> words;
    std::string error;
    EXPECT_FALSE(Console::Split(c.line, words, error));
    EXPECT_EQ(error, c.error);
  }
}

// ---- The program itself -------------------------------------------------------------------------

const char* const kGame = ZEV_TEST_BINARY_DIR "/app/zevdrive";
// A limit on each waiting call, not on a whole test: reading a line, reading the rest and waiting
// for the exit each start their own 20 seconds. It only has to be long enough for a slow machine,
// as a quick answer ends the wait at once.
constexpr auto kPatience = std::chrono::seconds(20);

/// A started zevdrive with pipes to its standard input and output; its standard error is the
/// test's, or nothing when `quiet`.
class Program {
public:
  // Does not throw when something fails. `pid_` stays or becomes -1, so callers ask `Started()`
  // before using the object.
  explicit Program(std::vector<std::string> args, bool quiet = false) {
    signal(SIGPIPE, SIG_IGN);  // a program that died must fail the test, not kill it
    int in[2], out[2];
    // Close-on-exec keeps the child from inheriting the test's own pipe ends. If it held the
    // writing end of its own input, it would never see that input end. The copies made by dup2
    // onto 0 and 1 don't carry the flag, so they stay open in the child.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // By convention the first argument is the program itself. It is inserted before the pointers
    // are collected, because `argv` points into these strings and a later change to `args` would
    // leave it dangling.
    args.insert(args.begin(), kGame);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn reports failure through its return value and may leave the pid undefined, so it
    // is set back to -1 here.
    if (posix_spawn(&pid_, kGame, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies of these two ends. Keeping the writing end of the output open
    // here would mean that reading never reaches the end, even after the program has exited.
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  // Ends a program that a failed test left running, and then reaps it so that no zombie remains.
  // After a successful `Wait()` the pid is no longer ours and the system may reuse it, so
  // `exited_` prevents the kill.
  ~Program() {
    CloseInput();
    if (out_ >= 0) close(out_);
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Copies would close the same descriptors twice and kill the same process.
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return pid_ > 0; }

  // True only if the whole text was written in one call. A program that has died gives a failed
  // write, and so false, because SIGPIPE is ignored. The caller supplies the line break.
  bool Send(const std::string& text) {
    return in_ >= 0 && write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  // Tells the program that no more input will come. It may be called repeatedly: the descriptor
  // becomes -1 after the first time, and `Send` then returns false.
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }

  /// The next line of output without its line break; false at the end of output or after waiting too long.
  bool ReadLine(std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      // The buffer is searched before reading, since one read can bring several lines. After a
      // chunk `a\nb\n` the first call returns `a` and leaves `b\n`, which the next call returns
      // without touching the pipe. If the wait fails, an unfinished line stays in the buffer.
      if (size_t nl = buffer_.find('\n'); nl != std::string::npos) {
        line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return true;
      }
      if (!Fill(deadline)) return false;
    }
  }

  /// Everything still to come on standard output, up to its end.
  std::string ReadRest() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Fill does all the work and appends to the buffer. It returns false at the end of output, on
    // an error and at the deadline alike, so the text alone does not show which it was; the exit
    // code from `Wait()` helps to tell.
    while (Fill(deadline)) {
    }
    return std::exchange(buffer_, {});
  }

  /// The exit code, or -1 when the program was ended by a signal or did not end in time.
  int Wait() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the program is still running, so this polls every 5 ms
    // and can give up at the deadline. On giving up `exited_` stays false, which leaves the
    // destructor to kill and reap the program.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

private:
  // Waits for output until the given deadline and appends one chunk. The callers pass the same
  // deadline on every round, so a program that trickles out bytes cannot stretch the wait.
  bool Fill(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{out_, POLLIN, 0};
    // poll comes first because read would block with no time limit. It also returns when the other
    // end is closed; read then gives 0, and that ends the output.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  // Set only by `Wait()`, once the process has been reaped.
  bool exited_ = false;
  // Output already read from the pipe but not yet handed to a caller. `ReadLine` and `ReadRest`
  // share it, so they can be mixed without losing text.
  std::string buffer_;
};

/// Runs the program to its end with `input` on standard input; its exit code and standard output.
std::pair<int, std::string> RunProgram(std::vector<std::string> args, const std::string& input = {}, bool quiet = false) {
  Program p(std::move(args), quiet);
  // A failed start becomes exit code -1 with a reason as the output, so it shows up in the
  // caller's comparison.
  if (!p.Started()) return {-1, "could not start " + std::string(kGame)};
  p.Send(input);
  // The order matters: closing the input lets a program that reads to the end finish, and its
  // output is drained before waiting, because a program blocked on a full pipe would never exit.
  p.CloseInput();
  std::string out = p.ReadRest();
  return {p.Wait(), std::move(out)};
}

// Plays a client that waits for each answer before sending the next line, which works only if the
// program flushes its output line by line. The text with a line break in it must still come back
// as one line, with the break escaped.
TEST(ConsoleProgram, AnswersEachLineWithOneLineOfJsonAndExitsOnQuit) {
  Program game({"--headless", "--console", "--memory-store", "--content", testsupport::GameContentDir()});
  ASSERT_TRUE(game.Started()) << kGame;
  struct Case {
    const char* line;
    bool ok;
  };
  // Answered one at a time: each answer must arrive before the next line is sent.
  const Case cases[] = {
      {"scene load Menu", true},
      {R"(set /Canvas/MenuPanel/Title Text text "two\nlines \u00e9")", true},
      {"frob", false},
      {R"("unterminated)", false},
      {"prefs set speed int 42", true},
      {"log", true},
      {"quit", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(game.Send(std::string(c.line) + "\n"));
    std::string line;
    ASSERT_TRUE(game.ReadLine(line)) << "no answer";
    // With exceptions turned off, a bad answer gives a discarded value. That is not an object, so
    // the next check fails and prints the line.
    const Json answer = Json::parse(line, nullptr, false);
    ASSERT_TRUE(answer.is_object()) << line;
    // The prefix check on the raw text fixes the order of the keys, and the size check below it
    // rules out any third one.
    EXPECT_EQ(line.rfind(c.ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":")", 0), 0u) << line;
    EXPECT_EQ(answer.size(), 2u) << line;
  }
  EXPECT_EQ(game.ReadRest(), "");  // nothing after the answer to quit
  EXPECT_EQ(game.Wait(), 0);
}

// Each call is a separate process, so a value can reach the next one only through the store file.
// This form of the command prints the bare value and a line break, without the `ok` wrapper used
// by the console.
TEST(ConsoleProgram, PrefsCommandLineKeepsValuesAcrossRuns) {
  // Holds the store file for this test only, away from the player's own settings.
  const testsupport::TempContent dir("console");
  const std::string store = (dir.Base() / "settings.db").string();

  EXPECT_EQ(RunProgram({"prefs", "set", "nickname", "string", "Zoé two", "--store", store}), std::make_pair(0, std::string("true\n")));
  EXPECT_EQ(RunProgram({"prefs", "set", "laps", "int", "7", "--store", store}), std::make_pair(0, std::string("true\n")));
  EXPECT_EQ(RunProgram({"prefs", "get", "nickname", "--store", store}),
            std::make_pair(0, std::string(R"({"type":"string","value":"Zoé two"})" "\n")));
  EXPECT_EQ(RunProgram({"prefs", "get", "laps", "--store", store}), std::make_pair(0, std::string(R"({"type":"int","value":7})" "\n")));
  // The game reads the same store.
  EXPECT_EQ(RunProgram({"--headless", "--console", "--store", store, "--content", testsupport::GameContentDir()}, "prefs get laps\nquit\n"),
            std::make_pair(0, std::string(R"({"ok":true,"value":{"type":"int","value":7}})" "\n"
                                          R"({"ok":true,"value":null})" "\n")));
}

// Without `--console` the program plays its own tour and prints a report. The searched texts
// include line breaks, so the result has to be a complete line and not part of a longer one.
TEST(ConsoleProgram, HeadlessTourEndsWellOnTheRealContent) {
  const auto [code, out] = RunProgram({"--headless", "--memory-store", "--content", testsupport::GameContentDir()});
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("zevdrive headless run\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n  result:    ok\n"), std::string::npos) << out;
}

TEST(ConsoleProgram, RefusesBadOptionsWithoutStarting) {
  // Lists of differing length, since some cases are an option with its value missing. Each is
  // added after options that would work by themselves, so the refusal is due to the case.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--store"},
      {"--seconds", "soon"},  // not a number: must not quietly run the tour instead
      {"--seconds", "0"},
      {"--seconds", "1e300"},  // more frames than can be counted
      {"--store", ""},  // would be the player's own profile
      {"--store", "--memory-store"},  // would make a file of that name
      {"--content", ""},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    std::vector<std::string> full = {"--headless", "--memory-store"};
    full.insert(full.end(), args.begin(), args.end());
    // Exit code 2 stands for a refused command line, unlike the 1 of a tour that found problems.
    // Nothing may appear on standard output. The last argument sends the error stream to
    // /dev/null, as complaints are expected here.
    EXPECT_EQ(RunProgram(full, {}, true), std::make_pair(2, std::string()));
  }
}

TEST(ConsoleProgram, HeadlessTourReportsAStepThatFails) {
  // The garage without its "next car" button: the tour's click on it must be noticed.
  const testsupport::TempContent content("console");
  // The scene is changed in a temporary copy, so the game's real content stays as it is for the
  // other tests.
  content.CopyFromGame();
  const fs::path garage = content.Path("scenes/Garage.json");
  std::stringstream text;
  text << std::ifstream(garage).rdbuf();
  std::string scene = text.str();
  // The quotes are part of the search, so only the complete name matches. The 9 in the replacement
  // is its length with both quotes, and ASSERT stops the test if the button has been renamed in
  // the scene.
  const size_t at = scene.find("\"BtnNext\"");
  ASSERT_NE(at, std::string::npos);
  scene.replace(at, 9, "\"BtnGone\"");
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // file, so it is complete before the program below reads it.
  std::ofstream(garage) << scene;

  const auto [code, out] = RunProgram({"--headless", "--memory-store", "--content", content.Dir()});
  // The tour reports the failed click and still goes on to print its result line, so both texts
  // are expected in one output along with exit code 1.
  EXPECT_EQ(code, 1) << out;
  EXPECT_NE(out.find("tour step failed: click /Canvas/BtnNext -> "), std::string::npos) << out;
  EXPECT_NE(out.find("\n  result:    problems found\n"), std::string::npos) << out;
}

}  // namespace
