// Screenshots and sharing: the message texts, where the pictures folder is, and the pause menu's
// share and F12 in a real window (skipped without a display).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "engine/ui.h"
#include "engine/window.h"
#include "game_host.h"
#include "support/test_support.h"
#include "ui/NativeShare.h"
#include "windowed_run.h"

namespace {

namespace fs = std::filesystem;

// A slot is exactly the three characters {0}. Doubled braces are no escape: in "{{0}}" the inner
// three are replaced and the outer pair stays, giving "{Zev Drive}". An unclosed "{0" or another
// index such as "{1}" passes through unchanged.
TEST(ShareMessage, ReplacesOnlyALiteralSlotAndKeepsEveryOtherBrace) {
  struct Case {
    const char* format;
    const char* text;
  };
  const Case cases[] = {
      {"Share message", "Share message"},
      {"Play {0}!", "Play Zev Drive!"},
      {"{0} and {0}", "Zev Drive and Zev Drive"},
      {"{", "{"},
      {"a { b } c", "a { b } c"},
      {"{1} {0", "{1} {0"},
      {"{{0}}", "{Zev Drive}"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(NativeShare::FormatMessage(c.format, "Zev Drive"), c.text);
  }
}

TEST(ShareMessage, TheStoreLinkGoesOnANewLineOnlyWhenAsked) {
  EXPECT_EQ(NativeShare::MessageFor("Share message", false, "https://example.org/zev"), "Share message");
  EXPECT_EQ(NativeShare::MessageFor("Share message", true, "https://example.org/zev"), "Share message\nhttps://example.org/zev");
  // The flag alone decides on the line break: an empty link still leaves the newline at the end.
  EXPECT_EQ(NativeShare::MessageFor("Share message", true, ""), "Share message\n");
  NativeShare defaults;
  EXPECT_EQ(defaults.chooserTitle, "Share with...");
  EXPECT_EQ(NativeShare::FormatMessage(defaults.messageFormat, NativeShare::kProductName), "Share message");
}

TEST(ShareMessage, PicturesAreNamedByTheirLocalTime) {
  // This moment is 08:00 UTC on 15 January 2027, so a zone more than eight hours behind UTC still
  // names the picture by the 14th; both dates are accepted to keep the test independent of the
  // machine's zone.
  const std::string name = NativeShare::PictureName(1'800'000'000);
  // The length is asserted first because the substr below needs at least four characters.
  ASSERT_EQ(name.size(), std::string("zevdrive-YYYYMMDD-HHMMSS.png").size()) << name;
  EXPECT_EQ(name.rfind("zevdrive-20270115-", 0) == 0 || name.rfind("zevdrive-20270114-", 0) == 0, true) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".png");
}

/// Sets environment variables for one test and puts the old values back.
class Environment {
public:
  void Set(const char* name, const std::optional<std::string>& value) {
    // Only the first Set of a name saves the old value; a second one would otherwise save the
    // test's own value and restore that.
    if (!saved_.count(name)) {
      const char* old = getenv(name);
      // Copied into a string before the variable changes, since the pointer from getenv may not
      // survive setenv. An unset variable is kept as nullopt, which differs from an empty one.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~Environment() {
    // Runs even when an assertion leaves the test early, so later tests in the process see the
    // environment as it was.
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// The order of preference is the variable, the user-dirs entry, ~/Pictures, then an empty string
// for none. The trailing slash of "/srv/shots/" is dropped, and a folder such as Bilder is
// returned without having been created. An entry naming the home folder itself ends the search
// with none, even though ~/Pictures exists in that row.
TEST(PicturesFolder, FollowsTheDesktopsUserFolders) {
  testsupport::TempContent tmp("pictures");
  const std::string home = (tmp.Base() / "home").string();
  fs::create_directories(home + "/.config");
  struct Case {
    const char* name;
    std::optional<std::string> env;      // XDG_PICTURES_DIR
    std::optional<std::string> userDirs; // the line in user-dirs.dirs
    bool homePictures;                   // ~/Pictures exists
    std::string expected;
  };
  const Case cases[] = {
      {"the variable wins", "/srv/shots/", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", true, "/srv/shots"},
      {"the user-dirs entry", std::nullopt, "XDG_PICTURES_DIR=\"$HOME/Bilder\"", true, home + "/Bilder"},
      {"an absolute entry", std::nullopt, "XDG_PICTURES_DIR=\"/data/pics\"", false, "/data/pics"},
      {"a relative variable is ignored", "pics", std::nullopt, true, home + "/Pictures"},
      {"no entry, a Pictures folder", std::nullopt, std::nullopt, true, home + "/Pictures"},
      {"the home folder itself means none", std::nullopt, "XDG_PICTURES_DIR=\"$HOME/\"", true, ""},
      {"nothing at all", std::nullopt, std::nullopt, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each row, so one row's variables are put back before the next sets its own.
    Environment env;
    env.Set("HOME", home);
    // Unset so that the configuration is looked for under the scratch home's .config, where the
    // rows write it.
    env.Set("XDG_CONFIG_HOME", std::nullopt);
    env.Set("XDG_PICTURES_DIR", c.env);
    // The rows share one home, so the file and the Pictures folder of the row before must go
    // first; removing a missing one is no error.
    fs::remove(home + "/.config/user-dirs.dirs");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read. Its first line is a comment the reader has to pass over.
    if (c.userDirs) std::ofstream(home + "/.config/user-dirs.dirs") << "# written by a test\n" << *c.userDirs << "\n";
    fs::remove_all(home + "/Pictures");
    if (c.homePictures) fs::create_directories(home + "/Pictures");
    EXPECT_EQ(eng::platform::PicturesFolder(), c.expected);
  }
}

TEST(PicturesFolder, WithoutOneTheCapturesGoBesideTheProfile) {
  testsupport::TempContent tmp("pictures");
  Environment env;
  // This home is never created, so neither a user-dirs file nor a Pictures folder can be found in
  // it.
  env.Set("HOME", (tmp.Base() / "home").string());
  env.Set("XDG_CONFIG_HOME", std::nullopt);
  env.Set("XDG_PICTURES_DIR", std::nullopt);
  env.Set("XDG_DATA_HOME", (tmp.Base() / "data").string());
  EXPECT_EQ(eng::platform::Sharing().CaptureFolder(), (tmp.Base() / "data/zevdrive/screenshots").string());
  // Asking for the capture folder also creates it, ready for a picture to be written.
  EXPECT_TRUE(fs::is_directory(tmp.Base() / "data/zevdrive/screenshots"));
  env.Set("XDG_PICTURES_DIR", (tmp.Base() / "pics").string());
  // The variable changed between the two calls, so the folder has to be worked out on each call
  // rather than remembered from the first.
  EXPECT_EQ(eng::platform::Sharing().CaptureFolder(), (tmp.Base() / "pics/ZevDrive").string());
}

TEST(OpenFolder, RefusesWhatIsNotAFolderOfThisMachine) {
  testsupport::TempContent tmp("open");
  std::vector<std::string> opened;
  // Stands in for the desktop's opener, so no file manager starts and each address passed on is
  // recorded.
  eng::platform::SetAddressOpener([&](const std::string& a) {
    opened.push_back(a);
    return true;
  });
  eng::LogCapture log;
  for (const std::string& bad : {std::string(), std::string("relative/folder"), tmp.Base().string() + "/missing",
                                std::string("https://example.org")}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(eng::platform::OpenFolder(bad));
  }
  EXPECT_TRUE(eng::platform::OpenFolder(tmp.Base().string()));
  // The callback refers to the local list, so it must be taken out before the test returns.
  eng::platform::SetAddressOpener(nullptr);
  // Exactly one entry shows that the refused addresses never reached the opener, beyond OpenFolder
  // returning false for them.
  EXPECT_EQ(opened, std::vector<std::string>{tmp.Base().string()});
}

/// The game in a real window on the display, as a player runs it, with its pictures going to a
/// scratch pictures folder and the folder opener recorded.
class WindowShare : public ::testing::Test {
protected:
  void SetUp() override {
    eng::log::SetEcho(false);
    const char* display = getenv("DISPLAY");
    // The macro returns from SetUp when it skips or fails, so nothing below runs without a
    // display; gtest still calls TearDown afterwards.
    if (!display || !*display) ZEV_SKIP_UNLESS_CI("no display");
    env.Set("XDG_PICTURES_DIR", (pictures.Base() / "Pictures").string());
    eng::WindowConfig config;
    config.width = 800;
    config.height = 450;
    std::string error;
    window = eng::Window::Create(config, error);
    if (!window) ZEV_SKIP_UNLESS_CI("no window: " << error);
    ASSERT_TRUE(host.Boot(error, WindowPlatform(*window))) << error;
    // A window can exist while drawing fell back to the null renderer, which has no picture to
    // save.
    if (std::string_view(eng::InstalledRenderer(host.World())->Name()) == "null") ZEV_SKIP_UNLESS_CI("no OpenGL in the window");
    console = std::make_unique<Console>(host);
    // Looks into the folder at the very moment it is opened: a PNG still being written would fail
    // to load and be missing from the list.
    eng::platform::SetAddressOpener([this](const std::string& folder) {
      // What the player would take from the folder at this moment must be whole already.
      std::vector<std::string> whole;
      for (const auto& e : fs::directory_iterator(folder)) {
        eng::Texture t;
        if (e.path().extension() == ".png" && t.LoadPngFile(e.path().string())) whole.push_back(e.path().string());
      }
      openedWith.push_back({folder, whole});
      return true;
    });
  }
  void TearDown() override {
    eng::platform::SetAddressOpener(nullptr);
    // The window may be null here after a skipped SetUp. Otherwise the text measure and the
    // renderer are taken out of the world while the window they were set up with is still open.
    if (window) {
      eng::ui::SetTextMeasure(host.World(), nullptr);
      eng::UninstallRenderer(host.World());
    }
  }
  void Run(const std::string& line) {
    const std::string answer = console->Handle(line);
    // rfind from position 0 is a prefix test. A failed assertion leaves Run alone, and the calling
    // test goes on.
    ASSERT_EQ(answer.rfind(R"({"ok":true)", 0), 0u) << line << " -> " << answer;
  }
  std::vector<fs::path> Pictures() const {
    std::vector<fs::path> out;
    const fs::path folder = pictures.Base() / "Pictures/ZevDrive";
    // Before the first capture the folder does not exist, and the list is simply empty. Files of
    // every kind are listed, so a leftover temporary file would show up in the counts.
    if (fs::is_directory(folder))
      for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path());
    // Directory order is unspecified; the names carry date and time from the largest unit down, so
    // sorting them puts the latest last.
    std::sort(out.begin(), out.end());
    return out;
  }
  struct Opened {
    std::string folder;
    std::vector<std::string> wholePictures;
  };

  // Members are destroyed from the last to the first: the host goes before the window it draws in,
  // then the scratch folder, and the environment is restored at the end.
  Environment env;
  testsupport::TempContent pictures{"share"};
  std::unique_ptr<eng::Window> window;
  GameHost host{HostOptions{.contentDir = testsupport::GameContentDir(), .storePath = {}, .memoryStore = true, .configPath = {}}};
  std::unique_ptr<Console> console;
  std::vector<Opened> openedWith;
  eng::LogCapture log;
};

TEST_F(WindowShare, ThePauseMenusShareKeepsAWholePictureOfTheWindowAndSaysWhere) {
  Run("scene load Level1");
  Run("step 2");
  Run("click /Canvas/SelectControls/Box/BtnOk");
  Run("click /Canvas/BtnPause");
  Run("click /Canvas/PauseMenu/Box/BtnShare");
  Run("step 2");

  const std::vector<fs::path> files = Pictures();
  ASSERT_EQ(files.size(), 1u) << "one picture and no temporary file left";
  EXPECT_EQ(files[0].extension(), ".png");
  EXPECT_EQ(files[0].filename().string().rfind("zevdrive-", 0), 0u);
  eng::Texture picture;
  ASSERT_TRUE(picture.LoadPngFile(files[0].string()));
  // Compared with the drawable size rather than the 800 x 450 asked for, since the two can differ
  // on a scaled display.
  const eng::PixelSize size = window->DrawableSize();
  EXPECT_EQ(picture.Width(), size.width);
  EXPECT_EQ(picture.Height(), size.height);

  ASSERT_EQ(openedWith.size(), 1u);
  EXPECT_EQ(openedWith[0].folder, files[0].parent_path().string());
  EXPECT_EQ(openedWith[0].wholePictures, std::vector<std::string>{files[0].string()}) << "handed over only once written";

  eng::Runtime& rt = host.World();
  eng::SceneObject* popup = rt.FindByPath("/Canvas/SharePopup");
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->ActiveSelf());
  EXPECT_EQ(rt.FindByPath("/Canvas/SharePopup/Box/Message")->Get<eng::ui::Text>()->text, "Saved to " + files[0].string());
  // The pause menu waits beneath the pop-up and comes back when it closes.
  Run("click /Canvas/SharePopup/Box/BtnOk");
  Run("step 1");
  eng::SceneObject* pause = rt.FindByPath("/Canvas/PauseMenu");
  EXPECT_TRUE(pause->ActiveSelf());
  EXPECT_EQ(pause->Get<eng::ui::CanvasGroup>()->alpha, 1);

  // Two presses in one frame: two pictures, and the menu seen again after both.
  Run("click /Canvas/PauseMenu/Box/BtnShare");
  Run("click /Canvas/PauseMenu/Box/BtnShare");
  Run("step 2");
  // One picture from the first share and two from this frame: the second press must neither be
  // dropped nor overwrite the first one's file.
  EXPECT_EQ(Pictures().size(), 3u);
  Run("click /Canvas/SharePopup/Box/BtnOk");
  Run("step 1");
  EXPECT_EQ(pause->Get<eng::ui::CanvasGroup>()->alpha, 1);
}

TEST_F(WindowShare, TheScreenshotKeySavesAPictureInEveryScene) {
  for (const char* scene : {"Menu", "Level1"}) {
    SCOPED_TRACE(scene);
    Run(std::string("scene load ") + scene);
    // Both scenes save into the same folder, so each round counts from what is already there: 0 to
    // 1, then 1 to 2.
    const size_t before = Pictures().size();
    Run("input screenshot 1 1");
    Run("step 2");
    const std::vector<fs::path> files = Pictures();
    ASSERT_EQ(files.size(), before + 1);
    eng::Texture picture;
    EXPECT_TRUE(picture.LoadPngFile(files.back().string()));
    // A note rises over the screen, naming the file.
    bool told = false;
    // Any text within the strip may carry the file's name, so the check does not depend on the
    // note's wording or layout.
    for (eng::ui::Text* t : host.World().FindByPath("/ScreenShots/Strip")->FindAllInChildren<eng::ui::Text>())
      told = told || t->text.find(files.back().filename().string()) != std::string::npos;
    EXPECT_TRUE(told);
  }
  EXPECT_TRUE(openedWith.empty()) << "F12 only keeps the picture";
}

}  // namespace
