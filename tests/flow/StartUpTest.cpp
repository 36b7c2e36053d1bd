// The start-up scene's parts: the logo fade, the timed load by name and the version stamp.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "engine/input.h"
#include "engine/reflect_codec.h"
#include "engine/ui.h"
#include "flow/MenuControllers.h"

namespace {

using flowtest::GameFixture;
using flowtest::SceneFixture;

/// The logo's colour at the end of every frame, before a scene switch can take the logo away.
class LogoRecorder final : public eng::RuntimeSystem {
public:
  struct Sample {
    double time;
    eng::Color32 color;
    bool sceneChanging;
  };
  explicit LogoRecorder(eng::Runtime& runtime) : runtime_(runtime) { runtime_.AddSystem(this); }
  ~LogoRecorder() override { runtime_.RemoveSystem(this); }
  LogoRecorder(const LogoRecorder&) = delete;
  LogoRecorder& operator=(const LogoRecorder&) = delete;

  void EndOfFrame() override {
    if (const eng::SceneObject* logo = runtime_.FindByPath("/Canvas/Logo"))
      if (const auto* image = logo->Get<eng::ui::Image>())
        samples.push_back({runtime_.Time().time, image->Color8(), runtime_.SceneChangePending()});
  }
  std::vector<Sample> samples;

private:
  eng::Runtime& runtime_;
};

// The real start-up scene: black, fully bright within two thirds of a second, held until five
// seconds after set-up, then transparent in one frame that also loads the menu.
TEST_F(GameFixture, LogoBrightensHoldsThenVanishesIntoTheMenu) {
  const eng::Color32 black{0, 0, 0, 255}, white{255, 255, 255, 255}, clear{255, 255, 255, 0};
  const double setUpAt = host.World().Time().time;
  LogoRecorder logo(host.World());
  host.Step(6 * 60);
  ASSERT_FALSE(logo.samples.empty());
  EXPECT_NE(logo.samples.front().color, black);  // already brightening
  EXPECT_LT(logo.samples.front().color.r, 128);

  const LogoRecorder::Sample& last = logo.samples.back();
  EXPECT_EQ(last.color, clear);
  EXPECT_TRUE(last.sceneChanging);
  EXPECT_GT(last.time, setUpAt + 5.0);
  EXPECT_LE(last.time, setUpAt + 5.0 + 2.5 / 60);
  for (size_t i = 0; i + 1 < logo.samples.size(); ++i) {
    const LogoRecorder::Sample& s = logo.samples[i];
    EXPECT_EQ(s.color.a, 255) << "at " << s.time;
    EXPECT_FALSE(s.sceneChanging) << "at " << s.time;
    if (s.time > 0.7) {
      EXPECT_EQ(s.color, white) << "at " << s.time;
    }
  }
  EXPECT_EQ(host.World().ActiveScene().Name(), "Menu");
  EXPECT_EQ(host.ScenesVisited(), (std::vector<std::string>{"Init", "Menu"}));
}

// The menu builds while the logo shows (so its end only switches), and nothing waits on it.
TEST_F(GameFixture, TheMenuIsBuiltBehindTheLogo) {
  host.Step(60);
  EXPECT_EQ(host.World().ActiveScene().Name(), "Init");
  EXPECT_EQ(host.World().PreloadedScene(), host.World().SceneIndexOf("Menu"));
  EXPECT_FALSE(host.World().SceneChangePending());
}

// Any press skips the logo: the menu is up within half a second of start, whatever was pressed.
struct LogoSkip {
  const char* name;
  std::function<void(eng::Input&)> press;
};
class LogoSkipTest : public GameFixture, public testing::WithParamInterface<LogoSkip> {};

TEST_P(LogoSkipTest, APressEndsTheLogoAtOnce) {
  const double setUpAt = host.World().Time().time;
  host.Step(6);  // the logo is up and brightening
  eng::Input& in = host.World().Single<eng::Input>();
  GetParam().press(in);
  for (int i = 0; i < 30 && host.World().ActiveScene().Name() != "Menu"; ++i) host.Step(1);
  EXPECT_EQ(host.World().ActiveScene().Name(), "Menu");
  EXPECT_LE(host.World().Time().time, setUpAt + 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, LogoSkipTest,
    testing::Values(LogoSkip{"Key", [](eng::Input& in) { in.SetKey(eng::Key::Space, true); }},
                    LogoSkip{"Click", [](eng::Input& in) { in.SetMouseButton(eng::MouseButton::Left, true); }},
                    LogoSkip{"Touch", [](eng::Input& in) {
                               in.SetMouseAsTouch(false);
                               in.SetTouch(eng::Touch{.fingerId = 3, .position = {100, 100}, .deltaPosition = {}, .phase = eng::TouchPhase::Began});
                             }},
                    LogoSkip{"PadButton",
                             [](eng::Input& in) {
                               in.SetPadConnected(0, true);
                               in.SetPadButton(0, eng::PadButton::South, true);
                             }}),
    [](const testing::TestParamInfo<LogoSkip>& p) { return std::string(p.param.name); });

class LevelLoaderTest : public SceneFixture {
protected:
  /// Starts a start-up scene holding only a LevelLoader with these fields and runs its start.
  LevelLoader& StartLoader(const eng::Json& fields) {
    WriteScene("Init", eng::Json::array({{{"name", "Loader"}, {"components", {{{"type", "LevelLoader"}, {"fields", fields}}}}}}));
    Start();
    Frames(1);
    LevelLoader* loader = runtime->FindFirst<LevelLoader>();
    EXPECT_NE(loader, nullptr);
    return *loader;
  }
  /// Game time when the start-up scene gave way, or nullopt when it is still there at `until`.
  std::optional<double> LeftInitAt(double until) {
    while (Scene() == "Init" && Now() < until) Frames(1);
    return Scene() == "Init" ? std::nullopt : std::optional<double>(Now());
  }
};

TEST_F(LevelLoaderTest, LoadsAfterItsDelayOrAtTheEmergencyTime) {
  const struct {
    const char* what;
    eng::Json fields;
    std::optional<bool> waitAds;  // called once the loader has started
    double after, by;             // the menu opens within this window of game time
  } cases[] = {
      {"after its delay", {{"levelName", "Menu"}, {"delay", 2}}, std::nullopt, 1.95, 2.1},
      {"WaitAds(false) loads now", {{"levelName", "Menu"}, {"delay", 10}}, false, 0, 0.1},
      {"WaitAds(true) cancels until the emergency", {{"levelName", "Menu"}, {"delay", 2}}, true, 29.95, 30.1},
      {"a delay past the emergency", {{"levelName", "Menu"}, {"delay", 40}}, std::nullopt, 29.95, 30.1},
      {"the stored name wins", {{"levelName", "Garage"}, {"delay", 1}, {"readLevelFromPrefs", true}}, std::nullopt, 0.95, 1.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    visited.clear();
    store.SetText("Level", "Menu");
    LevelLoader& loader = StartLoader(c.fields);
    if (c.waitAds) loader.WaitAds(*c.waitAds);
    const std::optional<double> leftAt = LeftInitAt(35);
    ASSERT_TRUE(leftAt.has_value());
    EXPECT_GT(*leftAt, c.after);
    EXPECT_LE(*leftAt, c.by);
    EXPECT_EQ(visited, (std::vector<std::string>{"Init", "Menu"}));
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
  }
}

// The stored name is data from outside the build: only a scene of the game's list may be opened.
TEST_F(LevelLoaderTest, StoredNameThatIsNoSceneLoadsNothing) {
  const std::optional<std::string> stored[] = {"../../etc/passwd", "Nope", "", "scenes/Menu", "Menu.json", "menu", std::nullopt};
  for (const std::optional<std::string>& name : stored) {
    SCOPED_TRACE(name.value_or("(absent)"));
    visited.clear();
    store.Clear();
    if (name) store.SetText("Level", *name);
    log.Clear();
    StartLoader({{"levelName", "Menu"}, {"delay", 1}, {"readLevelFromPrefs", true}});
    EXPECT_EQ(LeftInitAt(31), std::nullopt);
    EXPECT_FALSE(runtime->SceneChangePending());
    const std::vector<std::string> errors = flowtest::Logged(log, eng::LogLevel::Error);
    ASSERT_EQ(errors.size(), 2u);  // the scheduled load, then the emergency one
    EXPECT_EQ(errors[0], "LevelLoader: \"" + name.value_or("") + "\" is not a scene of the game; nothing loaded");
  }
}

TEST_F(SceneFixture, PatchesKeepsTheOldVersionCodeAndStoresTheNew) {
  const std::optional<int32_t> before[] = {std::nullopt, 3, 5};
  for (const std::optional<int32_t>& old : before) {
    SCOPED_TRACE(old.value_or(-1));
    store.Clear();
    if (old) store.SetInt("VersionCode", *old);
    Start();
    auto& patches = runtime->CreateObject("Main").Add<Patches>();
    patches.newVersionCode = 5;
    Frames(1);
    EXPECT_EQ(patches.oldVersionCode, old.value_or(0));
    EXPECT_EQ(store.GetInt("VersionCode", -1), 5);
  }
}

}  // namespace
