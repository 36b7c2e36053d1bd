// Shared test helpers: the game's content folder, a throwaway content folder under the build tree,
// and readable names for the cases of table-driven tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace testsupport {

/// True in CI (the CI variable set, as .ci/run sets it), where a test that needs a display or an
/// OpenGL context fails without one: CI provides both, so their absence is a broken run.
inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && *ci && std::string(ci) != "0" && std::string(ci) != "false";
}

/// Says in the test's output and its XML record which renderer drew its pictures.
inline void NoteRenderer(const std::string& name) {
  ::testing::Test::RecordProperty("renderer", name);
  std::printf("[ renderer ] %s\n", name.c_str());
}

/// The game's own content folder in the source tree (read-only for tests: copy what a test changes).
inline std::string GameContentDir() { return ZEV_CONTENT_DIR; }

/// A content folder for one test under the build tree, removed afterwards. Its parent holds
/// files that a path from inside must never reach.
class TempContent {
public:
  explicit TempContent(const std::string& prefix = "test") {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(ZEV_TEST_BINARY_DIR) / "test-tmp";
    fs::create_directories(root);
    std::string pattern = (root / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    base_ = pattern;
    fs::create_directories(base_ / "content");
  }
  ~TempContent() {
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }
  TempContent(const TempContent&) = delete;
  TempContent& operator=(const TempContent&) = delete;

  /// The content folder.
  std::string Dir() const { return (base_ / "content").string(); }
  std::filesystem::path Base() const { return base_; }
  std::string Path(const std::string& relative) const { return (base_ / "content" / relative).string(); }
  /// Writes `bytes` at a path relative to the content folder.
  void Write(const std::string& relativePath, const std::string& bytes) const {
    const std::filesystem::path p = base_ / "content" / relativePath;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  /// Copies a part of the game's content (a file or folder relative to it; all of it when empty)
  /// to the same place in this folder.
  void CopyFromGame(const std::string& relative = {}) const {
    namespace fs = std::filesystem;
    const fs::path from = fs::path(GameContentDir()) / relative, to = base_ / "content" / relative;
    fs::create_directories(to.parent_path());
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

private:
  std::filesystem::path base_;
};

/// Sets or unsets (nullopt) an environment variable for the life of the object.
class ScopedEnv {
public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* name_;
  std::optional<std::string> old_;
};

/// Failure output names a case of a table by its `name` (bring it in with a using-declaration).
template <class Case>
  requires requires(const Case& c) { std::string(c.name); }
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

/// Readable names for parameterised cases by their `name` member.
struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return info.param.name;
  }
};

}  // namespace testsupport

/// For a test that cannot run without a display or an OpenGL context: skips on a developer's
/// machine, fails in CI (testsupport::InCi). Use where GTEST_SKIP would go.
#define ZEV_SKIP_UNLESS_CI(message)                                                     \
  do {                                                                                  \
    if (::testsupport::InCi()) GTEST_FAIL() << message << " (CI must provide it: see .ci/run)"; \
    else GTEST_SKIP() << message;                                                       \
  } while (0)

