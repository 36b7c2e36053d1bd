// The window and its loop: a real OpenGL context the renderer can load from (under X, which CI
// provides with Xvfb), the loop's ways of ending, the refusal without OpenGL, full screen and
// back, the size kept between runs, and frame pacing.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/window.h"
#include "platform/platform_fixture.h"
#include "support/test_support.h"

// The sanitizer build's leak checker reads these. Opening a window leaves two one-time
// allocations inside libraries, not ours: D-Bus's shared session connection, and the OpenGL
// driver's start-up, reached through libGLX_mesa. The driver is unloaded before the check and
// keeps no frame pointers, so only the full unwinder records a stack that names libGLX_mesa.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libGLX_mesa.so\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

using eng::PixelSize;
using eng::Window;
using eng::WindowConfig;

bool HaveDisplay() {
  const char* d = getenv("DISPLAY");
  return d && *d;
}

constexpr const char* kNoDisplay = "no display: DISPLAY is unset; the window tests need X (CI starts Xvfb)";

/// Quits the runtime in its third frame.
class Quitter : public eng::Component {
  ENG_TYPE(Quitter, eng::Component)
  int frames = 0;
  void OnFrame() override {
    if (++frames == 3) World().Quit();
  }
};

class WindowTest : public platformtest::RuntimeTest {
public:
  void SetUp() override {
    if (!HaveDisplay()) ZEV_SKIP_UNLESS_CI(kNoDisplay);
    WindowConfig config;
    config.width = 320;
    config.height = 240;
    config.hidden = true;
    std::string error;
    window = Window::Create(config, error);
    ASSERT_TRUE(window) << error;
  }
  std::unique_ptr<Window> window;
};

TEST_F(WindowTest, OpensAContextTheRendererCanLoadAndDrawWith) {
  int major = 0, minor = 0;
  ASSERT_EQ(std::sscanf(window->GlVersion().c_str(), "%d.%d", &major, &minor), 2) << window->GlVersion();
  EXPECT_GE(major * 10 + minor, 33);
  EXPECT_NE(window->GlVersion().find("core"), std::string::npos);

  // The renderer's view: entry points by name, nothing of the platform library.
  const Window::GlLoader load = window->GlProcLoader();
  using GetString = const unsigned char* (*)(unsigned);
  using ClearColor = void (*)(float, float, float, float);
  using Clear = void (*)(unsigned);
  using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
  auto getString = reinterpret_cast<GetString>(load("glGetString"));
  auto clearColor = reinterpret_cast<ClearColor>(load("glClearColor"));
  auto clear = reinterpret_cast<Clear>(load("glClear"));
  auto readPixels = reinterpret_cast<ReadPixels>(load("glReadPixels"));
  ASSERT_TRUE(getString && clearColor && clear && readPixels);
  EXPECT_NE(getString(0x1F02 /* GL_VERSION */), nullptr);
  clearColor(1, 0.5f, 0, 1);
  clear(0x4000 /* GL_COLOR_BUFFER_BIT */);
  unsigned char pixel[4] = {};
  readPixels(1, 1, 1, 1, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, pixel);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_NEAR(pixel[1], 128, 1);
  EXPECT_EQ(pixel[2], 0);

  const PixelSize drawable = window->DrawableSize();
  EXPECT_GE(drawable.width, 320);  // more on a high-DPI display
  EXPECT_GE(drawable.height, 240);
  eng::Input input;
  input.BeginFrame();
  window->PollEvents(input);
  EXPECT_EQ(input.ScreenSize().x, static_cast<float>(drawable.width));
  EXPECT_EQ(input.ScreenSize().y, static_cast<float>(drawable.height));
  window->SwapBuffers();
  EXPECT_FALSE(window->CloseRequested());
}

TEST_F(WindowTest, TheLoopRunsFramesUntilTheRuntimeQuits) {
  Quitter& quitter = rt().CreateObject("Quitter").Add<Quitter>();
  std::vector<PixelSize> sizes;
  std::vector<double> steps;
  int rendered = 0;
  eng::WindowLoopHooks hooks;
  hooks.resized = [&](PixelSize s) { sizes.push_back(s); };
  hooks.beforeFrame = [&](double seconds) { steps.push_back(seconds); };
  hooks.render = [&](Window&) { ++rendered; };
  EXPECT_EQ(eng::RunWindowed(rt(), *window, hooks), 0);
  EXPECT_EQ(quitter.frames, 3);
  EXPECT_EQ(rendered, 3);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0], window->DrawableSize());
  ASSERT_EQ(steps.size(), 3u);
  for (double s : steps) EXPECT_GT(s, 0.0);
  EXPECT_EQ(rt().Single<eng::Input>().ScreenSize().x, static_cast<float>(sizes[0].width));
}

TEST_F(WindowTest, ClosingTheWindowEndsTheLoopBeforeAnotherFrame) {
  Quitter& quitter = rt().CreateObject("Quitter").Add<Quitter>();
  eng::WindowLoopHooks hooks;
  hooks.afterFrame = [&] {
    window->RequestClose();
    return true;
  };
  EXPECT_EQ(eng::RunWindowed(rt(), *window, hooks), 0);
  EXPECT_EQ(quitter.frames, 1);
}

TEST(WindowWithoutOpenGL, IsRefusedWithAReason) {
  // SDL's dummy video driver has no OpenGL, as in a headless run.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  std::unique_ptr<Window> w = Window::Create(WindowConfig{}, error);
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(w, nullptr);
  EXPECT_FALSE(error.empty());
}

// ---- full screen and the size kept between runs -------------------------------------------------

/// Reads the window's events until `done` holds or `seconds` have passed: the display server
/// answers a size change on its own time, and slowly on a loaded machine.
bool Settle(Window& window, eng::Input& input, const std::function<bool()>& done, double seconds = 5) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(seconds));
  while (true) {
    input.BeginFrame();
    window.PollEvents(input);
    if (done()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

/// A shown window (the display never resizes a hidden one for full screen). Without a window
/// manager nothing places a full-screen window, so full screen is told by the drawable's size.
class FullscreenTest : public platformtest::RuntimeTest {
public:
  void SetUp() override {
    if (!HaveDisplay()) ZEV_SKIP_UNLESS_CI(kNoDisplay);
    window = Open(WindowConfig{.width = 400, .height = 300});
    ASSERT_TRUE(window);
    display = window->DisplaySize();
    ASSERT_GT(display.width, 400) << "the display must be larger than the test window";
  }

  std::unique_ptr<Window> Open(WindowConfig config) {
    std::string error;
    std::unique_ptr<Window> w = Window::Create(config, error);
    EXPECT_TRUE(w) << error;
    return w;
  }
  bool FillsDisplay() { return window->DrawableSize() == display; }
  bool Sized(int w, int h) { return window->WindowSize() == PixelSize{w, h}; }

  std::unique_ptr<Window> window;
  PixelSize display;
  eng::Input input;
};

TEST_F(FullscreenTest, FillsTheDisplayAndComesBackToTheSameWindow) {
  ASSERT_TRUE(Settle(*window, input, [&] { return Sized(400, 300); }));
  const eng::ScreenPoint before = window->Position();

  window->SetFullscreen(true);
  EXPECT_TRUE(Settle(*window, input, [&] { return FillsDisplay(); })) << window->DrawableSize().width;
  EXPECT_TRUE(window->Fullscreen());
  EXPECT_EQ(input.ScreenSize().x, static_cast<float>(display.width));  // what the game lays out for
  window->SetFullscreen(true);  // asked again: it must still come back to 400x300, not the display
  EXPECT_EQ(window->Placement(), (eng::WindowPlacement{400, 300, true}));

  window->SetFullscreen(false);
  EXPECT_TRUE(Settle(*window, input, [&] { return Sized(400, 300); })) << window->WindowSize().width;
  EXPECT_FALSE(window->Fullscreen());
  EXPECT_EQ(window->Position(), before);
  EXPECT_EQ(window->Placement(), (eng::WindowPlacement{400, 300, false}));
}

/// Presses a key as the keyboard would, through SDL's event queue.
void Press(SDL_Scancode key, Uint16 mod, bool repeat = false) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = key;
    e.key.keysym.sym = SDL_GetKeyFromScancode(key);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
}

struct KeyCase {
  const char* name;
  SDL_Scancode key;
  Uint16 mod;
  bool repeat;
  bool toggles;
  eng::Key gameSees;  // Key::Unknown: the game sees nothing of it
};

TEST_F(FullscreenTest, F11AndAltEnterToggleAndTheGameDoesNotSeeThem) {
  const KeyCase cases[] = {
      {"F11", SDL_SCANCODE_F11, KMOD_NONE, false, true, eng::Key::Unknown},
      {"left Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, false, true, eng::Key::Unknown},
      {"right Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, false, true, eng::Key::Unknown},
      {"a held F11's repeats", SDL_SCANCODE_F11, KMOD_NONE, true, false, eng::Key::Unknown},
      {"Enter alone", SDL_SCANCODE_RETURN, KMOD_NONE, false, false, eng::Key::Enter},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Press(c.key, c.mod, c.repeat);
    bool sawKey = false;
    // A key that must not toggle gets a moment for a wrong toggle to show.
    Settle(*window, input, [&] {
      sawKey = sawKey || (c.gameSees != eng::Key::Unknown && input.GetKeyDown(c.gameSees));
      return c.toggles ? FillsDisplay() : false;
    }, c.toggles ? 1 : 0.2);
    EXPECT_EQ(window->Fullscreen(), c.toggles);
    EXPECT_EQ(sawKey, c.gameSees != eng::Key::Unknown);
    EXPECT_FALSE(input.GetKey(eng::Key::F11));
    if (c.toggles) {
      Press(c.key, c.mod);  // the same key brings the window back
      EXPECT_TRUE(Settle(*window, input, [&] { return Sized(400, 300); }));
      EXPECT_FALSE(window->Fullscreen());
    }
  }
}

TEST_F(FullscreenTest, TheLoopHandsTheRendererEachNewDrawableSize) {
  std::vector<PixelSize> sizes;
  int frames = 0;
  eng::WindowLoopHooks hooks;
  hooks.resized = [&](PixelSize s) { sizes.push_back(s); };
  hooks.afterFrame = [&] {
    ++frames;
    if (frames == 1) window->SetFullscreen(true);
    if (sizes.size() == 2 && window->Fullscreen()) window->SetFullscreen(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return sizes.size() < 3 && frames < 400;
  };
  eng::RunWindowed(rt(), *window, hooks);
  EXPECT_EQ(sizes, (std::vector<PixelSize>{{400, 300}, display, {400, 300}}));
}

TEST_F(FullscreenTest, TheNextRunOpensAsThisOneEnded) {
  const std::string path = content.Dir() + "/data/window.txt";
  window->SetFullscreen(true);
  ASSERT_TRUE(Settle(*window, input, [&] { return FillsDisplay(); }));
  ASSERT_TRUE(eng::WriteWindowPlacement(path, window->Placement()));
  window.reset();

  const std::optional<eng::WindowPlacement> kept = eng::ReadWindowPlacement(path);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, (eng::WindowPlacement{400, 300, true}));
  window = Open(WindowConfig{.width = kept->width, .height = kept->height, .fullscreen = kept->fullscreen});
  ASSERT_TRUE(window);
  EXPECT_TRUE(Settle(*window, input, [&] { return FillsDisplay(); }));
  EXPECT_TRUE(window->Fullscreen());
  window->SetFullscreen(false);  // and back to the kept size
  EXPECT_TRUE(Settle(*window, input, [&] { return Sized(400, 300); })) << window->WindowSize().width;
}

TEST_F(FullscreenTest, ASizeKeptFromALargerScreenIsShrunkToThisOne) {
  window = Open(WindowConfig{.width = display.width * 2, .height = display.height * 2});
  ASSERT_TRUE(window);
  Settle(*window, input, [] { return false; }, 0.2);
  EXPECT_LE(window->WindowSize().width, display.width);
  EXPECT_LE(window->WindowSize().height, display.height);
}

/// The placement file without a window: what a hand-edited or damaged file reads as.
class PlacementFile : public platformtest::RuntimeTest {
public:
  std::string Path() const { return content.Dir() + "/window.txt"; }
};

TEST_F(PlacementFile, ThereIsNoneBeforeTheFirstRun) {
  EXPECT_FALSE(eng::ReadWindowPlacement(Path()));
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0u);
}

struct PlacementCase {
  const char* name;
  const char* text;
  eng::WindowPlacement expected;
  size_t warnings;
};

TEST_F(PlacementFile, ReadsWhatItCanAndSaysWhatItCouldNot) {
  const PlacementCase cases[] = {
      {"as written", "width 1600\nheight 900\nfullscreen 1\n", {1600, 900, true}, 0},
      {"comments, blank and unknown lines", "# kept\n\nmonitor 2\nwidth 800\n", {800, 720, false}, 0},
      {"empty", "", {}, 0},
      {"not numbers", "width wide\nheight 9x9\nfullscreen yes\n", {}, 3},
      {"too small and too large", "width 10\nheight 99999\n", {}, 2},
      {"a value with words after it", "width 800 600\n", {}, 1},
      {"no newline at the end", "height 500", {1280, 500, false}, 0},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    content.Write("window.txt", c.text);
    log.Clear();
    const std::optional<eng::WindowPlacement> p = eng::ReadWindowPlacement(Path());
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, c.expected);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), c.warnings);
  }
}

TEST_F(PlacementFile, WritingReplacesTheOldFileAndReadsBack) {
  ASSERT_TRUE(eng::WriteWindowPlacement(Path(), {1024, 600, true}));
  ASSERT_TRUE(eng::WriteWindowPlacement(Path(), {800, 480, false}));
  EXPECT_EQ(eng::ReadWindowPlacement(Path()), (eng::WindowPlacement{800, 480, false}));
  EXPECT_FALSE(std::filesystem::exists(Path() + ".new"));
}

TEST_F(PlacementFile, AFolderThatCannotBeMadeIsReportedNotFatal) {
  content.Write("blocker", "a file where the folder should be");
  EXPECT_FALSE(eng::WriteWindowPlacement(content.Dir() + "/blocker/window.txt", {}));
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1u);
}

// ---- pacing ------------------------------------------------------------------------------------------

/// A loop of `frames` frames where frame i works `work(i)` seconds and its wait overshoots by
/// `overshoot`; returns when each frame was shown.
std::vector<double> Shown(eng::FramePacer& pacer, int frames, const std::function<double(int)>& work, double overshoot = 0) {
  std::vector<double> shown;
  double t = 0;
  for (int i = 0; i < frames; ++i) {
    t += work(i);
    const double wait = pacer.DelayAt(t);
    EXPECT_GE(wait, 0.0);
    if (wait > 0) t += wait + overshoot;
    shown.push_back(t);
  }
  return shown;
}

constexpr double kPeriod = 1.0 / 60.0;

TEST(FramePacer, QuickFramesWaitForTheirTurn) {
  eng::FramePacer pacer(60);
  const auto shown = Shown(pacer, 20, [](int) { return 0.002; });
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_NEAR(shown[i] - shown[i - 1], kPeriod, 1e-9) << "frame " << i;
}

TEST(FramePacer, OversleepingIsMadeUpSoTheRateHolds) {
  eng::FramePacer pacer(60);
  const auto shown = Shown(pacer, 121, [](int) { return 0.002; }, 0.001);
  EXPECT_NEAR((shown.back() - shown.front()) / 120, kPeriod, kPeriod * 0.01);
}

TEST(FramePacer, SlowFramesAreNotHeldBack) {
  eng::FramePacer pacer(60);
  const auto shown = Shown(pacer, 10, [](int) { return 0.03; });
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_NEAR(shown[i] - shown[i - 1], 0.03, 1e-9);
}

TEST(FramePacer, AStallIsNotFollowedByARush) {
  eng::FramePacer pacer(60);
  const auto shown = Shown(pacer, 20, [](int i) { return i == 5 ? 0.25 : 0.002; });
  for (size_t i = 6; i < shown.size(); ++i) EXPECT_GE(shown[i] - shown[i - 1], kPeriod - 1e-9) << "frame " << i;
}

TEST(FramePacer, NoCapNeverWaits) {
  eng::FramePacer pacer(0);
  const auto shown = Shown(pacer, 5, [](int) { return 0.001; });
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_NEAR(shown[i] - shown[i - 1], 0.001, 1e-12);
}

}  // namespace

TEST(VideoDriver, IsChosenFromTheDisplayTheSessionHas) {
  struct Case {
    const char *requested, *display, *wayland, *expected;
  };
  const Case cases[] = {
      {nullptr, ":0", nullptr, "x11"},
      {nullptr, ":0", "wayland-0", "x11"},  // both: X11, which the desktop's X server also serves
      {nullptr, nullptr, "wayland-0", "wayland"},
      {nullptr, "", "wayland-0", "wayland"},  // an empty variable is no display
      {"dummy", ":0", nullptr, "dummy"},     // the user's own choice stands
      {"", ":0", nullptr, "x11"},
      {nullptr, nullptr, nullptr, ""},
      {nullptr, "", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(eng::ChooseVideoDriver(c.requested, c.display, c.wayland), c.expected)
        << (c.requested ? c.requested : "-") << ' ' << (c.display ? c.display : "-") << ' ' << (c.wayland ? c.wayland : "-");
}
