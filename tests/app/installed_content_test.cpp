// An installed game finds its content from its own place: <prefix>/bin/zevdrive reads
// <prefix>/share/zevdrive/content, wherever the prefix was put.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game_host.h"

namespace {

// Grows an install tree step by step and asks InstalledContentDir after each step: the answer
// stays empty until the scenes folder exists, then becomes the normalised content path.
TEST(InstalledContent, IsFoundBesideTheProgramOnlyWhereItHoldsScenes) {
  namespace fs = std::filesystem;
  // The seed in the name may repeat between runs, so the folder is removed first: scenes left by a
  // run that stopped early would break the checks for an empty answer.
  const fs::path prefix = fs::temp_directory_path() / ("zev-install-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(prefix);
  const fs::path program = prefix / "bin" / "zevdrive";
  fs::create_directories(program.parent_path());
  std::ofstream(program.string()) << "";
  EXPECT_EQ(InstalledContentDir(program.string()), "") << "no content installed";
  fs::create_directories(prefix / ZEV_INSTALLED_CONTENT);
  EXPECT_EQ(InstalledContentDir(program.string()), "") << "a content folder without scenes is not the game's";
  fs::create_directories(prefix / ZEV_INSTALLED_CONTENT / "scenes");
  EXPECT_EQ(InstalledContentDir(program.string()), (prefix / ZEV_INSTALLED_CONTENT).lexically_normal().string());
  EXPECT_EQ(InstalledContentDir(""), "");
  fs::remove_all(prefix);
}

}  // namespace
