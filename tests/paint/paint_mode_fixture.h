// A runtime over a small content folder of its own with a brush catalogue written per test, a
// memory settings store and a manual clock bound, and a capture of what was logged.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "engine/ui.h"
#include "paint/PaintSettings.h"
#include "support/test_support.h"

namespace painttest {

/// A category of the test catalogue: `count` brushes named "<id>/<i>", free below `lockedFrom`.
struct CategorySpec {
  std::string id;
  int count;
  int lockedFrom;
};

class PaintModeTest : public ::testing::Test {
protected:
  PaintModeTest() {
    eng::log::SetEcho(false);
    RegisterGameTypes();
    // One real picture, so a brush has pixels (every test brush is the same picture).
    content.CopyFromGame("textures/brushes/shapes/circle.png");
  }
  ~PaintModeTest() override {
    runtime_.reset();
    eng::log::SetEcho(true);
  }

  /// Writes the catalogue "Content/Paint" with these categories (each brush its own resource).
  void WriteCatalogue(const std::vector<CategorySpec>& categories) {
    eng::Json list = eng::Json::array();
    for (const CategorySpec& c : categories) {
      eng::Json brushes = eng::Json::array();
      for (int i = 0; i < c.count; ++i) {
        const std::string path = "Brushes/" + c.id + "/" + std::to_string(i);
        content.Write("resources/" + path + ".json",
                      R"({"asset": "Texture", "fields": {"file": "textures/brushes/shapes/circle.png"}})");
        brushes.push_back(path);
      }
      list.push_back({{"name", "Category " + c.id}, {"id", c.id}, {"icon", "Icons/" + c.id},
                      {"lockedFrom", c.lockedFrom}, {"brushes", brushes}});
    }
    content.Write("resources/Content/Paint.json",
                  eng::Json{{"asset", "PaintSettings"}, {"fields", {{"categories", list}}}}.dump());
  }

  /// The runtime, made on first use (after the catalogue is written) and current from then on.
  eng::Runtime& rt() {
    if (!runtime_) {
      runtime_ = std::make_unique<eng::Runtime>(eng::RuntimeConfig{content.Dir()});
      eng::InstallUi(*runtime_);
    }
    return *runtime_;
  }
  /// The catalogue's categories, through the runtime (made now if need be).
  const std::vector<PaintSettings::BrushCategory>& Catalogue() {
    rt();
    return PaintSettings::Categories();
  }
  /// A new runtime in place of the old one, as a new process would have (the store stays).
  void Restart() { runtime_.reset(); }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) rt().Frame(1.0 / 60.0);
  }
  std::vector<std::string> Logged(eng::LogLevel level) const {
    std::vector<std::string> out;
    for (const eng::LogLine& line : log.Lines())
      if (line.level == level) out.push_back(line.message);
    return out;
  }

  testsupport::TempContent content{"paint"};
  eng::MemorySettingsStore store;
  eng::ManualClock clock;
  eng::LogCapture log;

private:
  eng::services::Binding binding_{store, clock};
  std::unique_ptr<eng::Runtime> runtime_;
};

}  // namespace painttest
