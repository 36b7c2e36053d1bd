// The brush engine of the developer scene worked through the automation console, as the paint
// screen's buttons work it: target, stamps with the mirror on, undo and redo, export and import.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "console.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "game_host.h"
#include "support/test_support.h"

namespace {

// Boots a whole GameHost with a memory store and sends it text commands through Console, whose
// JSON answers are checked on the way back. Exported pictures go to a folder of the test's own,
// named to the host through XDG_PICTURES_DIR, so that variable must be set before the host boots.
// The single test runs one painting session in which each step builds on the state left by the
// last.
class PaintConsole : public ::testing::Test {
protected:
  PaintConsole() {
    eng::log::SetEcho(false);
    std::filesystem::create_directories(pictures_);
    host_ = std::make_unique<GameHost>(HostOptions{.contentDir = testsupport::GameContentDir(), .storePath = {},
                                                   .memoryStore = true, .configPath = {}});
    std::string error;
    EXPECT_TRUE(host_->Boot(error)) << error;
    console_ = std::make_unique<Console>(*host_);
  }
  ~PaintConsole() override {
    // The console was built on a reference to the host, so it goes first.
    console_.reset();
    host_.reset();
    std::filesystem::remove_all(pictures_);
    eng::log::SetEcho(true);
  }
  eng::Json Run(const std::string& line) {
    const eng::Json answer = eng::Json::parse(console_->Handle(line));
    // A refused command fails the test without stopping it, and an answer with no value comes back
    // as JSON null.
    EXPECT_EQ(answer.value("ok", false), true) << line << " -> " << answer.dump();
    return answer.value("value", eng::Json());
  }
  eng::Json Brush(const std::string& words) { return Run("call /PaintCamera BrushPaint " + words); }

  // The process id keeps test processes running side by side out of each other's folder. Declared
  // before env_, which reads it while being initialised.
  const std::filesystem::path pictures_ = std::filesystem::path(ZEV_TEST_BINARY_DIR) / "test-tmp" /
                                          ("paint-console-" + std::to_string(::getpid()));

private:
  testsupport::ScopedEnv env_{"XDG_PICTURES_DIR", pictures_.string()};
  std::unique_ptr<GameHost> host_;
  std::unique_ptr<Console> console_;
};

TEST_F(PaintConsole, TheScreensOperationsWorkTheDevelopersBoard) {
  Run("scene load PaintTest");
  Run("step 2");
  Brush("Target /PaintWorld/Crate");
  EXPECT_EQ(Run("get /PaintCamera BrushPaint Obj"), "/PaintWorld/Crate");
  Run("set /PaintCamera BrushPaint target [0.1,1.3,0]");
  Brush("SetBrushSize 0.5");
  Brush("SetBrushColor [0,0.4,1,1]");
  Run("set /PaintCamera BrushPaint Mirror true");
  Run("step 1");
  Brush("DoPaint");
  Brush("SetBrush 3");
  Brush("Invert");
  Brush("DoPaint");
  EXPECT_EQ(Brush("CanUndo"), true);
  EXPECT_EQ(Brush("Undo"), true);
  EXPECT_EQ(Brush("CanRedo"), true);
  EXPECT_EQ(Brush("Redo"), true);
  // One undo leaves one step to redo, and the line above has used it.
  EXPECT_EQ(Brush("Redo"), false);

  const eng::Json exported = Brush("ExportPainting");
  ASSERT_EQ(exported.value("ok", false), true) << exported.dump();
  const std::string file = exported.value("path", "");
  EXPECT_TRUE(std::filesystem::exists(file));
  // Only the file name is passed, without the folder that the export reported.
  const eng::Json imported = Brush("ImportBrush \"" + std::filesystem::path(file).filename().string() + "\"");
  EXPECT_EQ(imported.value("ok", false), true) << imported.dump();
  EXPECT_EQ(Run("get /PaintCamera BrushPaint BrushInt"), 5) << "the imported brush follows the scene's five";

  Brush("Target null");
  EXPECT_EQ(Run("get /PaintCamera BrushPaint Obj"), nullptr);
  // Two stamps could still be undone before this, so letting go of the target must drop the
  // history too.
  EXPECT_EQ(Brush("CanUndo"), false);
}

}  // namespace
