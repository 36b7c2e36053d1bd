// The real game on its real content, with a store that forgets everything, driven through the
// automation console as a player script would drive it. For test programs that link the app.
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

class GameFixture : public ::testing::Test {
protected:
  void SetUp() override {
    eng::log::SetEcho(false);
    std::string error;
    ASSERT_TRUE(host.Boot(error)) << error;
    console = std::make_unique<Console>(host);
  }

  /// Runs one console line and returns its value; a refused line fails the test with the answer.
  eng::Json Run(const std::string& line) {
    const eng::Json answer = eng::Json::parse(console->Handle(line));
    EXPECT_EQ(answer.value("ok", false), true) << line << " -> " << answer.dump();
    return answer.value("value", eng::Json());
  }

  eng::LogCapture log;
  GameHost host{HostOptions{.contentDir = testsupport::GameContentDir(), .storePath = {}, .memoryStore = true, .configPath = {}}};
  std::unique_ptr<Console> console;
};

}  // namespace testsupport
