// Fixtures of the scene-flow tests: the real game on its content, and a runtime over temporary scenes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "console.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "flow/SceneFlow.h"
#include "game_host.h"
#include "support/game_fixture.h"
#include "support/test_support.h"

namespace flowtest {

/// The messages logged at level, oldest first.
inline std::vector<std::string> Logged(const eng::LogCapture& log, eng::LogLevel level) {
  std::vector<std::string> out;
  for (const eng::LogLine& line : log.Lines())
    if (line.level == level) out.push_back(line.message);
  return out;
}

/// Records the addresses handed to the platform's opener instead of opening them, while it lives.
class OpenerRecorder {
public:
  OpenerRecorder() {
    eng::platform::SetAddressOpener([this](const std::string& address) {
      opened.push_back(address);
      return true;
    });
  }
  ~OpenerRecorder() { eng::platform::SetAddressOpener(nullptr); }
  OpenerRecorder(const OpenerRecorder&) = delete;
  OpenerRecorder& operator=(const OpenerRecorder&) = delete;
  std::vector<std::string> opened;
};

using testsupport::GameFixture;

/// A runtime over the game's eight scene names, each a small scene written into a temporary
/// content folder (the tests replace the ones they need), with a memory store and a manual clock.
class SceneFixture : public ::testing::Test {
protected:
  SceneFixture() {
    eng::log::SetEcho(false);
    // The catalogue the menu loads at set-up.
    content_.CopyFromGame("resources");
    for (const char* name : Zev::kSceneNames) WriteScene(name, Filler(name));
    WriteScene("Preloader", eng::Json::array({{{"name", "Main"}, {"components", {{{"type", "SceneLoader"}}}}},
                                              {{"name", "Bar"}},
                                              {{"name", "Label"}}}));
  }
  ~SceneFixture() override { runtime.reset(); }

  /// Three empty objects, so a load one object per frame spreads over frames.
  static eng::Json Filler(const std::string& name) {
    return eng::Json::array({{{"name", name}}, {{"name", name + "A"}}, {{"name", name + "B"}}});
  }

  void WriteScene(const std::string& name, const eng::Json& objects) {
    content_.Write("scenes/" + name + ".json", eng::Json{{"objects", objects}}.dump(1));
  }

  /// Makes the runtime, loads `scene` at once and runs the frame that switches to it (set-up has
  /// run, start has not). objectsPerLoadSlice 1 makes asynchronous loads take several frames.
  eng::Runtime& Start(const std::string& scene = "Init", int objectsPerLoadSlice = 48) {
    RegisterGameTypes();
    runtime.reset();  // one runtime at a time: a new one must not outlive the one it replaced
    runtime = std::make_unique<eng::Runtime>(eng::RuntimeConfig{content_.Dir(), objectsPerLoadSlice});
    runtime->SetSceneList(std::vector<std::string>(std::begin(Zev::kSceneNames), std::end(Zev::kSceneNames)));
    EXPECT_TRUE(runtime->LoadScene(scene));
    Frames(1);
    return *runtime;
  }

  void Frames(int n, double fps = 60) {
    for (int i = 0; i < n; ++i) {
      runtime->Frame(1.0 / fps);
      const std::string& name = runtime->ActiveScene().Name();
      if (visited.empty() || visited.back() != name) visited.push_back(name);
    }
  }
  void RunFor(double seconds, double fps = 60) { Frames(static_cast<int>(std::ceil(seconds * fps - 1e-9)), fps); }
  /// Runs frames until no scene change is pending; false when one still is after 600 frames.
  bool Settle() {
    for (int i = 0; i < 600 && runtime->SceneChangePending(); ++i) Frames(1);
    return !runtime->SceneChangePending();
  }
  std::string Scene() const { return runtime->ActiveScene().Name(); }
  double Now() const { return runtime->Time().time; }

  eng::MemorySettingsStore store;
  eng::ManualClock clock{eng::kUnixEpochTicks + 20'000 * 24 * eng::kTicksPerHour};
  eng::LogCapture log;
  std::unique_ptr<eng::Runtime> runtime;
  std::vector<std::string> visited;  // active scene names in the order they became active

private:
  testsupport::TempContent content_{"flow"};
  eng::services::Binding binding_{store, clock};
};

}  // namespace flowtest
