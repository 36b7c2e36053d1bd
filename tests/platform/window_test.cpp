// The window and its loop: a real OpenGL context the renderer can load from (under X, which CI
// provides with Xvfb), the loop's ways of ending, the refusal without OpenGL, and frame pacing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/window.h"
#include "platform/platform_fixture.h"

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
    if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY: the window tests run under X (CI starts Xvfb)";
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
