// The real game on its real content, driven through the automation console as a player script
// would drive it: on a store that forgets everything, or on a profile file a test can start the game
// on again. For test programs that link the app.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "game_host.h"
#include "support/test_support.h"

namespace testsupport {

/// Runs one console line and returns its value; a refused line fails the test with the answer.
inline eng::Json RunConsoleLine(Console& console, const std::string& line) {
  const eng::Json answer = eng::Json::parse(console.Handle(line));
  EXPECT_EQ(answer.value("ok", false), true) << line << " -> " << answer.dump();
  return answer.value("value", eng::Json());
}

class GameFixture : public ::testing::Test {
protected:
  void SetUp() override {
    eng::log::SetEcho(false);
    std::string error;
    ASSERT_TRUE(host.Boot(error)) << error;
    console = std::make_unique<Console>(host);
  }

  /// Runs one console line and returns its value; a refused line fails the test with the answer.
  eng::Json Run(const std::string& line) { return RunConsoleLine(*console, line); }

  eng::LogCapture log;
  GameHost host{HostOptions{.contentDir = testsupport::GameContentDir(), .storePath = {}, .memoryStore = true, .configPath = {}}};
  std::unique_ptr<Console> console;
};

/// The real game on a profile file in the test's own folder: StartGame again is the player closing
/// the game and starting it anew on what it stored. The game is not started until StartGame.
class ProfileGameFixture : public ::testing::Test {
protected:
  explicit ProfileGameFixture(const std::string& folderName) : folder_(folderName) { eng::log::SetEcho(false); }
  ~ProfileGameFixture() override {
    StopGame();
    eng::log::SetEcho(true);
  }

  std::string StorePath() const { return folder_.Path("settings.db"); }
  /// Starts the game on this test's profile file (closing a running one first); call under
  /// ASSERT_NO_FATAL_FAILURE.
  void StartGame() {
    StopGame();
    host_ = std::make_unique<GameHost>(HostOptions{.contentDir = GameContentDir(), .storePath = StorePath(),
                                                   .memoryStore = false, .configPath = {}});
    std::string error;
    ASSERT_TRUE(host_->Boot(error)) << error;
    console_ = std::make_unique<Console>(*host_);
  }
  void StopGame() {
    console_.reset();
    host_.reset();
  }
  eng::Json Run(const std::string& line) { return RunConsoleLine(*console_, line); }

  TempContent folder_;
  std::unique_ptr<GameHost> host_;
  std::unique_ptr<Console> console_;
};

}  // namespace testsupport
