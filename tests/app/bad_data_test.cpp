// The host against broken or hostile input: a profile that cannot be opened or was moved aside, a
// settings file that is broken, endless or absurd, and a session long enough to visit hundreds of
// scenes. Each gets a clear logged error and a game that runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/ui.h"
#include "flow/GameController3.h"
#include "game_host.h"
#include "headless_run.h"
#include "support/test_support.h"

namespace {
namespace fs = std::filesystem;

std::vector<std::string> Messages(const std::vector<eng::LogLine>& lines, eng::LogLevel level) {
  std::vector<std::string> out;
  for (const eng::LogLine& l : lines)
    if (l.level == level) out.push_back(l.message);
  return out;
}

bool AnyStartsWith(const std::vector<std::string>& lines, const std::string& start) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

class BadData : public ::testing::Test {
protected:
  BadData() { eng::log::SetEcho(false); }
  ~BadData() override { eng::log::SetEcho(true); }
  HostOptions Options() const {
    HostOptions o;
    o.contentDir = testsupport::GameContentDir();
    o.storePath = (dir.Base() / "settings.db").string();
    return o;
  }
  testsupport::TempContent dir{"baddata"};
};

// A profile in the way of the store (a folder where the file belongs, a file where its folder
// belongs) must not stop the game: it plays on a store that forgets, says so on the menu, and
// never touches what it could not open.
TEST_F(BadData, AProfileThatCannotBeOpenedStartsOnAMemoryStoreAndSaysSo) {
  struct Case {
    const char* name;
    fs::path in_the_way;  // a folder at the profile's place, or a file at its folder's
    std::string storePath;
  };
  const Case cases[] = {
      {"a folder in the file's place", dir.Base() / "settings.db", (dir.Base() / "settings.db").string()},
      {"a file in the folder's place", dir.Base() / "data", (dir.Base() / "data" / "settings.db").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(c.in_the_way);
    if (c.storePath.find("/data/") != std::string::npos) {
      std::ofstream(c.in_the_way) << "not a folder";
    } else {
      fs::create_directories(c.in_the_way);
      std::ofstream(c.in_the_way / "keep.txt") << "mine";
    }
    const auto before = fs::status(c.in_the_way).type();
    HostOptions o = Options();
    o.storePath = c.storePath;
    GameHost host(o);
    std::string error;
    ASSERT_TRUE(host.Boot(error)) << error;
    const std::string& reason = host.World().Single<eng::StoreStatus>().unsavedReason;
    EXPECT_EQ(reason.rfind("Progress will not be saved: ", 0), 0u) << reason;
    EXPECT_TRUE(AnyStartsWith(Messages(host.StartUpLines(), eng::LogLevel::Error), "Profile: " + c.storePath + " cannot be opened"));
    EXPECT_TRUE(host.Store().SetInt("k", 1));  // progress works for the session
    EXPECT_EQ(fs::status(c.in_the_way).type(), before);
    for (const auto& e : fs::directory_iterator(dir.Base()))
      EXPECT_EQ(e.path().filename().string().find("broken"), std::string::npos) << e.path();

    ASSERT_TRUE(host.World().LoadScene("Menu"));
    host.SettleSceneChange();
    host.Step(2);
    const eng::SceneObject* notice = host.World().FindByPath("/Canvas/ProfileNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->ActiveInHierarchy());
    EXPECT_EQ(notice->Get<eng::ui::Text>()->text, reason);
  }
}

TEST_F(BadData, TheMenuSaysNothingWhileProgressIsSaved) {
  GameHost host(Options());
  std::string error;
  ASSERT_TRUE(host.Boot(error)) << error;
  ASSERT_TRUE(host.World().LoadScene("Menu"));
  host.SettleSceneChange();
  host.Step(2);
  ASSERT_NE(host.World().FindByPath("/Canvas/ProfileNotice"), nullptr);
  EXPECT_FALSE(host.World().FindByPath("/Canvas/ProfileNotice")->ActiveInHierarchy());
}

// A profile moved aside at start is an error the player's tools see: the console's first `log`
// and the headless summary, which then does not say "ok".
TEST_F(BadData, StartUpErrorsReachTheConsoleAndTheSummary) {
  std::ofstream(dir.Base() / "settings.db") << "this is not a settings store, but it is long enough to look at";
  GameHost host(Options());
  std::string error;
  ASSERT_TRUE(host.Boot(error)) << error;
  ASSERT_TRUE(AnyStartsWith(Messages(host.StartUpLines(), eng::LogLevel::Error), "settings store: "));
  EXPECT_TRUE(fs::exists(dir.Base() / "settings.db.broken-1"));

  Console console(host);
  const std::string log = console.Handle("log");
  EXPECT_NE(log.find(R"({"level":"error","message":"settings store: )"), std::string::npos) << log;
  EXPECT_EQ(console.Handle("log"), R"({"ok":true,"value":[]})");  // once

  std::ostringstream summary;
  HeadlessOptions run;
  run.seconds = 0.1;
  EXPECT_EQ(RunHeadless(host, run, summary), 1);
  EXPECT_NE(summary.str().find("    error: settings store: "), std::string::npos) << summary.str();
  EXPECT_NE(summary.str().find("  result:    problems found\n"), std::string::npos) << summary.str();
}

TEST_F(BadData, ASettingsFileWithoutEndIsCappedAndTheGameStarts) {
  HostOptions o = Options();
  o.configPath = "/dev/zero";
  GameHost host(o);
  std::string error;
  ASSERT_TRUE(host.Boot(error)) << error;
  EXPECT_EQ(Messages(host.StartUpLines(), eng::LogLevel::Error),
            std::vector<std::string>{"Game settings: /dev/zero longer than " + std::to_string(eng::kMaxSettingsFileBytes) +
                                     " bytes; using built-in values"});
}

TEST_F(BadData, BrokenGameSettingsKeepTheBuiltInValues) {
  struct Case {
    const char* name;
    std::string text;
    eng::LogLevel level;
    std::string message;
  };
  const std::string notJson = "Game settings: game_settings.json is not valid JSON (";
  const Case cases[] = {
      {"a number out of range", R"({"connection": {"timeoutSeconds": 1e400}})", eng::LogLevel::Error, notJson},
      {"nested too deep", R"({"adverts": )" + std::string(50000, '[') + std::string(50000, ']') + "}", eng::LogLevel::Error,
       notJson + "nested deeper than 600 lists or objects); using built-in values"},
      {"not an object", "[1, 2]", eng::LogLevel::Error, "Game settings: game_settings.json is not a JSON object; using built-in values"},
      {"an absurd timeout", R"({"connection": {"timeoutSeconds": 1e308}})", eng::LogLevel::Warning,
       "Game settings: connection.timeoutSeconds 1e+308 is outside 0.001..600; keeping the built-in value"},
      {"a tiny timeout", R"({"connection": {"timeoutSeconds": 1e-300}})", eng::LogLevel::Warning,
       "Game settings: connection.timeoutSeconds 1e-300 is outside 0.001..600; keeping the built-in value"},
  };
  eng::Runtime runtime(eng::RuntimeConfig{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::LogCapture log;
    ApplyGameSettingsText(c.text, "game_settings.json", runtime);
    const std::vector<std::string> lines = Messages(log.Lines(), c.level);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(log.Lines().size());
    EXPECT_EQ(lines[0].rfind(c.message, 0), 0u) << lines[0];
    EXPECT_EQ(runtime.Single<ConnectionProbe>().timeoutSeconds, ConnectionProbe{}.timeoutSeconds);
  }
}

// A long session keeps only the latest scenes it went through: memory stays flat.
TEST_F(BadData, TheListOfVisitedScenesStaysBounded) {
  const testsupport::TempContent content("visits");
  content.Write("scenes/Init.json", R"({"objects": []})");
  content.Write("scenes/Menu.json", R"({"objects": []})");
  HostOptions o;
  o.contentDir = content.Dir();
  o.memoryStore = true;
  GameHost host(o);
  std::string error;
  ASSERT_TRUE(host.Boot(error)) << error;
  for (int i = 0; i < 3 * static_cast<int>(GameHost::kMaxScenesVisited); ++i) {
    ASSERT_TRUE(host.World().LoadScene(i % 2 == 0 ? "Menu" : "Init"));
    host.Step(1);
  }
  EXPECT_LE(host.ScenesVisited().size(), GameHost::kMaxScenesVisited);
  EXPECT_GE(host.ScenesVisited().size(), GameHost::kMaxScenesVisited / 2);
  EXPECT_EQ(host.ScenesVisited().back(), "Init");
}

}  // namespace
