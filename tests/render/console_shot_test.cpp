// The console's `shot`: the screen written to a PNG, drawn by the installed OpenGL renderer or, in a
// headless game, by a stand-in on a windowless context. Skipped where no such context can be made.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "console.h"
#include "engine/gl_offscreen.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "game_host.h"
#include "offscreen_game.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string ShotAnswer(const std::string& path, int width, int height) {
  return R"({"ok":true,"value":{"file":")" + path + R"(","height":)" + std::to_string(height) + R"(,"width":)" +
         std::to_string(width) + "}}";
}

/// Colours in the picture: a drawn menu has hundreds, a cleared screen one.
size_t Colours(const eng::Texture& t) {
  std::set<std::tuple<uint8_t, uint8_t, uint8_t>> seen;
  for (int y = 0; y < t.Height(); y += 4)
    for (int x = 0; x < t.Width(); x += 4) {
      const eng::Color32 c = t.GetPixel32(x, y);
      seen.emplace(c.r, c.g, c.b);
    }
  return seen.size();
}

/// The headless game as the console runs it: the null renderer, no window.
class HeadlessShot : public ::testing::Test {
protected:
  void SetUp() override {
    eng::log::SetEcho(false);
    std::string error;
    const auto probe = eng::OffscreenGlContext::Create(&error);
    if (!probe) ZEV_SKIP_UNLESS_CI("no windowless OpenGL context: " << error);
    testsupport::NoteRenderer(probe->RendererName());
    ASSERT_TRUE(host.Boot(error)) << error;
    console = std::make_unique<Console>(host);
    ASSERT_EQ(console->Handle("scene load Menu"), R"({"ok":true,"value":{"index":1,"name":"Menu"}})");
  }

  GameHost host{HostOptions{.contentDir = testsupport::GameContentDir(), .storePath = {}, .memoryStore = true, .configPath = {}}};
  std::unique_ptr<Console> console;
  testsupport::TempContent out{"shot"};
};

TEST_F(HeadlessShot, DrawsOneFrameAtTheScreenSizeAndPutsTheNullRendererBack) {
  const int64_t frames = host.Frames();
  for (const char* name : {"menu.png", "again.PNG"}) {  // the stand-in is made anew each time
    SCOPED_TRACE(name);
    const std::string path = out.Path(name);
    ASSERT_EQ(console->Handle("shot " + path), ShotAnswer(path, 1280, 720));
    eng::Texture picture;
    ASSERT_TRUE(picture.LoadPngFile(path));
    EXPECT_EQ(picture.Width(), 1280);
    EXPECT_EQ(picture.Height(), 720);
    EXPECT_GT(Colours(picture), 50u) << "the menu was not drawn";
    ASSERT_NE(eng::InstalledRenderer(host.World()), nullptr);
    EXPECT_STREQ(eng::InstalledRenderer(host.World())->Name(), "null");
  }
  EXPECT_EQ(host.Frames(), frames + 2);
  EXPECT_EQ(console->Handle("step 1"), R"({"ok":true,"value":{"frames":1,"scene":"Menu"}})");
}

TEST_F(HeadlessShot, AFileThatCannotBeWrittenIsAnError) {
  fs::create_directories(out.Path("folder.png"));
  std::error_code noFull;
  fs::create_symlink("/dev/full", out.Path("full.png"), noFull);  // every write fails: the disk is full
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"missing folder", out.Path("nowhere/menu.png")},
      {"a folder", out.Path("folder.png")},
      {"a full disk", out.Path("full.png")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.path == out.Path("full.png") && (noFull || !fs::exists("/dev/full"))) continue;
    EXPECT_EQ(console->Handle("shot " + c.path), R"({"ok":false,"error":"shot: could not write )" + c.path + R"("})");
  }
  EXPECT_FALSE(fs::exists(out.Path("nowhere")));
}

/// A game whose renderer already draws (as in a window): the shot is its picture at its size.
class DrawingGameShot : public rendertest::OffscreenGameTest {};

TEST_F(DrawingGameShot, UsesTheInstalledRendererAtItsSize) {
  ASSERT_NO_FATAL_FAILURE(BootOffscreen(320, 180, false));
  eng::Renderer* drawing = eng::InstalledRenderer(host_->World());
  Console console(*host_);
  testsupport::TempContent out("shot");
  const std::string path = out.Path("small.png");
  ASSERT_EQ(console.Handle("shot " + path), ShotAnswer(path, 320, 180));
  eng::Texture picture;
  ASSERT_TRUE(picture.LoadPngFile(path));
  EXPECT_EQ(picture.Width(), 320);
  EXPECT_EQ(picture.Height(), 180);
  EXPECT_EQ(eng::InstalledRenderer(host_->World()), drawing);
}

}  // namespace
