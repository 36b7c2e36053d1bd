/// The game's window (the platform library, zev_platform): a resizable, high-DPI window with an
/// OpenGL 3.3 core context, its events fed into eng::Input, and the windowed main loop. The
/// renderer is made from GlProcLoader() and DrawableSize() and never sees the platform library.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input.h"

namespace eng {

class Runtime;

struct WindowConfig {
  std::string title = "zevdrive";
  /// Screen points; the drawable may have more pixels (high DPI). A size larger than the
  /// display's usable area (a size kept from a bigger screen) is shrunk to fit it.
  int width = 1280, height = 720;
  bool fullscreen = false;         // at the desktop's resolution
  bool vsync = true;
  /// Frames per second the loop holds itself to when vsync is off or does not work (virtual
  /// displays have none); 0: no cap.
  double frameCap = 60;
  int msaaSamples = 0;  // 0: none; software OpenGL is slow at it
  bool hidden = false;  // made but not shown (tests)
};

struct PixelSize {
  int width = 0, height = 0;
  bool operator==(const PixelSize&) const = default;
};

/// A place on the desktop in screen points, from its top-left corner.
struct ScreenPoint {
  int x = 0, y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

/// What of the window is kept from one run to the next: the size of the window when it is not
/// full screen (screen points) and whether it was full screen.
struct WindowPlacement {
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool operator==(const WindowPlacement&) const = default;
};

/// Reads a placement file (plain text, one "key value" a line: width, height, fullscreen 0/1;
/// other lines are ignored, so a later version can add keys). Null when there is no file. A line
/// whose value is not usable is logged and leaves that value at its default.
std::optional<WindowPlacement> ReadWindowPlacement(const std::string& path);
/// Writes the file, replacing any old one whole (a crash mid-write leaves the old file); false,
/// logged, when it could not be written.
bool WriteWindowPlacement(const std::string& path, const WindowPlacement& placement);

/// The video path a window opens on, from the environment as given (null or empty: unset): the
/// user's own SDL_VIDEODRIVER choice when set, else "x11" when DISPLAY is set, else "wayland"
/// when WAYLAND_DISPLAY is; empty when there is no display at all. Chosen explicitly because
/// leaving it to the library once opened a window on a path that drew nothing.
std::string ChooseVideoDriver(const char* requested, const char* display, const char* waylandDisplay);

class Window {
public:
  /// Loads an OpenGL entry point by name; null when the driver lacks it.
  using GlLoader = void* (*)(const char* name);

  /// Opens the window and makes its OpenGL 3.3 core context current on this thread. Null, with
  /// `error` set, when there is no display or no OpenGL (SDL's dummy video driver has none): a
  /// headless run never calls this.
  static std::unique_ptr<Window> Create(const WindowConfig& config, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// For the renderer: valid while the window lives, on the thread that created it.
  GlLoader GlProcLoader() const;
  /// The framebuffer in pixels (what glViewport wants).
  PixelSize DrawableSize() const;
  /// The window in screen points.
  PixelSize WindowSize() const;
  /// The window's top-left corner on the desktop.
  ScreenPoint Position() const;
  /// The context's version as made, such as "3.3 core" (llvmpipe may give more than asked).
  const std::string& GlVersion() const;

  /// Whether swapping waits for the display; false when asked off or the driver refused.
  bool VsyncActive() const;
  double FrameCap() const;
  void SetFrameCap(double fps);
  /// Asks the driver to wait for the display; VsyncActive says whether it does.
  void SetVsync(bool on);
  /// Shows or hides the mouse pointer over the window.
  void SetPointerVisible(bool visible);

  /// The resolution of the display the window is on (its desktop mode), in pixels.
  PixelSize DisplaySize() const;
  /// Whether the platform reported an accelerometer when the window opened.
  bool HasAccelerometer() const;

  bool Fullscreen() const;
  /// Full screen fills the display at its desktop resolution (no mode change); leaving it puts
  /// the window back at the size and position it had before.
  void SetFullscreen(bool on);
  /// Also on F11 and Alt+Enter, which the game then does not see: it is the window's own
  /// function, the same in every scene, so it is not one of the player's remappable controls.
  void ToggleFullscreen();
  /// What to keep for the next run: the windowed size (while full screen, the one it comes back
  /// to) and whether it is full screen now.
  WindowPlacement Placement() const;

  /// Reads the pending events into `input` (call input.BeginFrame() first): keys, mouse, touches,
  /// typed text, gamepads (connected and removed as they come and go), the accelerometer, the
  /// screen size. Also applies eng::platform::SetScreenSleepAllowed.
  void PollEvents(Input& input);
  /// Plays rumble requests on the gamepads that have motors.
  void PlayRumbles(const std::vector<Input::RumbleRequest>& requests);
  /// Shows the frame drawn since the last call.
  void SwapBuffers();

  /// Set when the window was closed (or the process told to end); RunWindowed then returns.
  bool CloseRequested() const;
  void RequestClose();

private:
  struct Impl;
  Window();
  std::unique_ptr<Impl> impl_;
};

/// Holds a loop to a frame rate when the display does not: frames are shown no faster than the
/// cap, the schedule absorbs sleeps that overshoot, and after a stall the loop does not hurry to
/// catch up. Times in seconds on a steady clock.
class FramePacer {
public:
  explicit FramePacer(double fps = 60) { SetFps(fps); }
  void SetFps(double fps);  // 0 or less: no cap
  double Fps() const { return period_ > 0 ? 1.0 / period_ : 0.0; }
  /// A frame's work is done at `now`: seconds to wait before showing it (0 when it is late).
  double DelayAt(double now);

private:
  double period_ = 0;
  double next_ = 0;
  bool started_ = false;
};

struct WindowLoopHooks {
  /// The drawable's size in pixels: before the first frame and whenever it changes.
  std::function<void(PixelSize)> resized;
  /// After the events, before the runtime's frame, with the frame's real seconds.
  std::function<void(double seconds)> beforeFrame;
  /// After the runtime's frame, before the picture is shown: the renderer draws here.
  std::function<void(Window&)> render;
  /// After the runtime's frame: whether it drew a new picture; false leaves the last one on the
  /// window (no buffer swap). Unset: every frame is shown.
  std::function<bool()> pictureChanged;
  /// After the picture is shown; returning false ends the loop.
  std::function<bool()> afterFrame;
};

/// The windowed main loop. Each frame: input.BeginFrame(), the window's events into the runtime's
/// Input (World().Single<eng::Input>()), runtime.Frame(real seconds), gamepad rumbles, the render
/// hook, pacing when vsync does not hold the rate, then the swap. Returns 0 when the window is
/// closed, the runtime asks to quit or afterFrame says stop.
int RunWindowed(Runtime& runtime, Window& window, const WindowLoopHooks& hooks = {});

}  // namespace eng
