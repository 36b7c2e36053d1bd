// Test fixture of the core folder: a memory settings store and a manual clock bound for one test,
// and a capture of what was logged.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/services.h"
#include "engine/settings_store.h"

class CoreFixture : public ::testing::Test {
protected:
  CoreFixture() { eng::log::SetEcho(false); }

  /// The messages captured at level, oldest first.
  std::vector<std::string> Logged(eng::LogLevel level) const {
    std::vector<std::string> messages;
    for (const eng::LogLine& line : log.Lines()) {
      if (line.level == level) messages.push_back(line.message);
    }
    return messages;
  }
  std::vector<std::string> Errors() const { return Logged(eng::LogLevel::Error); }

  eng::MemorySettingsStore store;
  eng::ManualClock clock;
  eng::LogCapture log;

private:
  eng::services::Binding binding_{store, clock};
};
