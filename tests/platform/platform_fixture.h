// Shared pieces of the platform tests: a runtime over a scratch content folder with its log
// captured, and case names for tables.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "engine/engine_types.h"
#include "engine/log.h"
#include "engine/runtime.h"

#include "support/test_support.h"

namespace platformtest {

/// A content folder under the build tree, removed afterwards.
class ScratchContent {
public:
  ScratchContent() {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(ZEV_TEST_BINARY_DIR) / "test-tmp";
    fs::create_directories(root);
    // mkdtemp needs a writable string ending in XXXXXX and replaces those letters in place, so
    // afterwards the pattern holds the real folder name, different for each fixture.
    std::string pattern = (root / "platform-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    base_ = pattern;
  }
  ~ScratchContent() {
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }
  // A copy would delete the folder while the other object still used it.
  ScratchContent(const ScratchContent&) = delete;
  ScratchContent& operator=(const ScratchContent&) = delete;

  std::string Dir() const { return base_.string(); }
  // Makes the parent folders first, so "resources/Sounds/x.json" works in an empty folder. An
  // existing file is overwritten.
  void Write(const std::string& relativePath, const std::string& text) const {
    const std::filesystem::path p = base_ / relativePath;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

private:
  std::filesystem::path base_;
};

class RuntimeTest : public ::testing::Test {
public:
  RuntimeTest() {
    eng::log::SetEcho(false);
    eng::RegisterEngineTypes();
    runtime_ = std::make_unique<eng::Runtime>(eng::RuntimeConfig{content.Dir()});
  }
  // Destroys the runtime while its content folder and the log capture still exist; declaring
  // runtime_ last gives the same order.
  ~RuntimeTest() override { runtime_.reset(); }

  eng::Runtime& rt() { return *runtime_; }

  ScratchContent content;
  eng::LogCapture log;

private:
  std::unique_ptr<eng::Runtime> runtime_;
};

using testsupport::CaseName;
using testsupport::PrintTo;

}  // namespace platformtest
