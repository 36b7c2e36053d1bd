// Changing scene through the loading scene, the pending load, and the scene handover.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FlowFixture.h"

namespace {

using flowtest::SceneFixture;
using Zev::SceneLoader;
using Zev::ZevScene;

// ---- the handover ------------------------------------------------------------------------------

struct ReadCase {
  const char* what;
  std::function<void(SceneTransaction&)> put;  // stores under "spawn_pos"
  int32_t asInt;
  std::string asText;
  float asFloat;
  GameType asGameType;
};

// Each value reads back only as the type it was stored as; every other read gives the default.
TEST(SceneTransactionTest, ReadsOnlyAsTheStoredType) {
  const std::vector<ReadCase> cases = {
      {"nothing stored", [](SceneTransaction&) {}, -1, "def", -1.5f, GameType::FREE_RIDE},
      {"integer", [](SceneTransaction& t) { t.Put("spawn_pos", 2); }, 2, "def", -1.5f, GameType::FREE_RIDE},
      {"text", [](SceneTransaction& t) { t.Put("spawn_pos", std::string("two")); }, -1, "two", -1.5f, GameType::FREE_RIDE},
      {"text literal", [](SceneTransaction& t) { t.Put("spawn_pos", "two"); }, -1, "two", -1.5f, GameType::FREE_RIDE},
      {"float", [](SceneTransaction& t) { t.Put("spawn_pos", 2.5f); }, -1, "def", 2.5f, GameType::FREE_RIDE},
      {"game type", [](SceneTransaction& t) { t.Put("spawn_pos", GameType::RACE); }, -1, "def", -1.5f, GameType::RACE},
      {"64-bit integer", [](SceneTransaction& t) { t.Put("spawn_pos", int64_t{2}); }, -1, "def", -1.5f, GameType::FREE_RIDE},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    SceneTransaction handover;
    c.put(handover);
    EXPECT_EQ(handover.GetInt("spawn_pos", -1), c.asInt);
    EXPECT_EQ(handover.GetString("spawn_pos", "def"), c.asText);
    EXPECT_EQ(handover.GetFloat("spawn_pos", -1.5f), c.asFloat);
    EXPECT_EQ(handover.Get("spawn_pos", GameType::FREE_RIDE), c.asGameType);
  }
}

TEST(SceneTransactionTest, PutReplacesAndPopTakesOnce) {
  SceneTransaction handover;
  handover.Put("spawn_pos", 1);
  handover.Put("spawn_pos", 2);
  EXPECT_EQ(handover.GetInt("spawn_pos", 0), 2);

  handover.Put("spawn_pos", std::string("far"));  // a later value of another type replaces it too
  EXPECT_EQ(handover.GetInt("spawn_pos", 0), 0);

  handover.Put("game_type", GameType::MULTIPLAYER_RACE);
  EXPECT_EQ(handover.Pop("game_type", GameType::FREE_RIDE), GameType::MULTIPLAYER_RACE);
  EXPECT_EQ(handover.Pop("game_type", GameType::FREE_RIDE), GameType::FREE_RIDE);
  EXPECT_FALSE(handover.ContainsKey("game_type"));
  EXPECT_TRUE(handover.Remove("spawn_pos"));
  EXPECT_FALSE(handover.Remove("spawn_pos"));
}

// ---- changing scene -----------------------------------------------------------------------------

struct LoadCase {
  bool usePreloader, async;
  std::vector<std::string> visited;
  bool atOnce;  // the first switch completes within the frame of the call
};

TEST_F(SceneFixture, LoadSceneGoesThroughTheLoadingSceneWheneverAsked) {
  const std::vector<LoadCase> cases = {
      {true, true, {"Init", "Preloader", "Garage"}, false},
      {true, false, {"Init", "Preloader", "Garage"}, false},  // async is not consulted then
      {false, true, {"Init", "Garage"}, false},
      {false, false, {"Init", "Garage"}, true},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "usePreloader " << c.usePreloader << ", async " << c.async);
    visited.clear();
    Start("Init", /*objectsPerLoadSlice=*/1);
    SceneLoader::LoadScene(ZevScene::GARAGE, c.usePreloader, c.async);
    Frames(1);
    EXPECT_EQ(Scene() != "Init", c.atOnce);
    ASSERT_TRUE(Settle());
    Frames(3);  // the loading scene starts and takes its pending load
    ASSERT_TRUE(Settle());
    EXPECT_EQ(visited, c.visited);
  }
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

// A scene number outside the list is refused before the loading scene starts: from there it could
// never load, and the player would wait on the loading screen for good.
TEST_F(SceneFixture, ASceneNumberOutsideTheListIsRefusedWhereItIsAsked) {
  // One past the last scene, whatever the list holds.
  const int32_t pastTheEnd = static_cast<int32_t>(std::size(Zev::kSceneNames));
  for (const int32_t index : {-1, pastTheEnd, 1000}) {
    SCOPED_TRACE(index);
    visited.clear();
    Start("Init", /*objectsPerLoadSlice=*/1);
    log.Clear();
    SceneLoader::LoadScene(index, true, true);
    Frames(5);
    EXPECT_FALSE(runtime->SceneChangePending());
    EXPECT_EQ(visited, std::vector<std::string>{"Init"});
    EXPECT_FALSE(SceneLoader::Storage::Instance()->loadScene);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "SceneLoader::LoadScene: no scene number " + std::to_string(index) +
                                                      " in the scene list; staying in the current scene"));
  }
}

// The loading scene empties the pending load before its target is built, so a later visit to the
// loading scene (by any way) stays there and loads nothing.
TEST_F(SceneFixture, LoadingSceneTakesThePendingLoadOnce) {
  Start("Init", /*objectsPerLoadSlice=*/1);
  SceneLoader::LoadScene(ZevScene::GARAGE, true, true);
  while (Scene() != "Preloader" && Now() < 5) Frames(1);
  Frames(1);  // its start: the target load begins
  ASSERT_EQ(Scene(), "Preloader");
  ASSERT_TRUE(runtime->SceneChangePending());
  EXPECT_FALSE(SceneLoader::Storage::Instance()->loadScene);
  EXPECT_EQ(SceneLoader::Storage::Instance()->sceneIndex, 0);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Scene(), "Garage");

  runtime->LoadScene(static_cast<int>(ZevScene::PRELOADER));
  ASSERT_TRUE(Settle());
  Frames(120);
  EXPECT_EQ(Scene(), "Preloader");
  EXPECT_FALSE(runtime->SceneChangePending());
  EXPECT_EQ(visited, (std::vector<std::string>{"Init", "Preloader", "Garage", "Preloader"}));
}

// The handover and the pending load are reached through Runtime::Current(), so it must name a
// live runtime whatever order runtimes end in. `runtime = std::make_unique<eng::Runtime>(…)`
// makes the new one before the old one ends.
TEST(RuntimeCurrentTest, ReplacedRuntimeLeavesTheLiveOneCurrent) {
  auto first = std::make_unique<eng::Runtime>(eng::RuntimeConfig{});
  auto second = std::make_unique<eng::Runtime>(eng::RuntimeConfig{});
  first.reset();
  EXPECT_EQ(eng::Runtime::Current(), second.get());
  second.reset();
  EXPECT_EQ(eng::Runtime::Current(), nullptr);  // not the first, already destroyed
}

}  // namespace
