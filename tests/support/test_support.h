// Shared test helpers: a throwaway content folder under the build tree, and readable names for
// the cases of table-driven tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>

namespace testsupport {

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

private:
  std::filesystem::path base_;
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
