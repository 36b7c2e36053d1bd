// The window through SDL: OpenGL context, events into eng::Input, gamepads, accelerometer.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include <unistd.h>

#include "engine/log.h"
#include "engine/platform.h"
#include "engine/window.h"

namespace eng {

namespace {

// Opens the SDL window with its OpenGL context and feeds SDL's events and device state into Input.
// Create works in a fixed order: video subsystem, GL attributes, window, context; a failure
// returns null with the error text, and Impl's destructor undoes whatever was already made.
// PollEvents drives the rest: it drains the event queue through Impl::Handle, completes a return
// from full screen, then reads pads and accelerometer and refreshes the screen size and
// screen-sleep setting. Window's other methods mostly ask SDL directly or read the state kept in
// Impl.
Key KeyFor(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
  // SDL places 0 after 9 in its scancodes, so this run covers 1 to 9 only and 0 has its own case
  // below. The offset mapping needs both enums to keep these keys consecutive and in the same
  // order.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    case SDL_SCANCODE_0: return Key::Num0;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Enter;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_DELETE: return Key::Delete;
    case SDL_SCANCODE_HOME: return Key::Home;
    case SDL_SCANCODE_END: return Key::End;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
    case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    default: return Key::Unknown;
  }
}

// ReadPads walks this table for each open pad on each poll; a button without a row here does not
// reach Input.
constexpr std::pair<SDL_GameControllerButton, PadButton> kButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, PadButton::South},
    {SDL_CONTROLLER_BUTTON_B, PadButton::East},
    {SDL_CONTROLLER_BUTTON_X, PadButton::West},
    {SDL_CONTROLLER_BUTTON_Y, PadButton::North},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
    {SDL_CONTROLLER_BUTTON_GUIDE, PadButton::Guide},
    {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PadButton::LeftStick},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PadButton::RightStick},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight},
};

// Sint16 reaches one further down than up: -32768 / 32767 is slightly below -1, which the clamp
// cuts off.
float AxisValue(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }

/// SDL's own signature is the loader's: no wrapper needed.
void* LoadGl(const char* name) { return SDL_GL_GetProcAddress(name); }

}  // namespace

// Owns the SDL handles. Create can give up at several points, so a null handle or a clear
// subsystem bit means "not acquired" and the destructor skips it.
struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  Uint32 subsystems = 0;  // what this window initialised and so quits again
  std::string glVersion;
  // True only when SDL accepted a swap interval of 1, not merely when vsync was asked for.
  bool vsync = false;
  // Frames per second; Create and SetFrameCap keep it from going negative.
  double frameCap = 60;
  bool closeRequested = false;
  int screenSleep = -1;  // the screen-sleep setting last applied: -1 none yet
  // Where the window was before it went full screen, in screen points: leaving full screen puts
  // it back there, since not every window manager (or none, on a virtual display) restores it.
  SDL_Rect windowed{0, 0, 0, 0};
  // Polls left in which a window just back from full screen is put back at `windowed` again: the
  // display server may answer the leave after our resize (seen on X without a window manager),
  // which would leave the window at the display's size.
  int restorePolls = 0;

  // One player slot: a null controller marks it free. The id is SDL's instance id, which stays
  // with the device while it is connected, unlike its index in the device list.
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
  };
  // The index in this array is the pad number that Input and the rumble requests use.
  std::array<Pad, Input::kMaxPads> pads;
  SDL_Sensor* accelerometer = nullptr;
  std::vector<std::pair<SDL_FingerID, int>> fingers;  // SDL's finger ids to small ones

  // Order matters: devices close before their subsystems quit, and the context goes before the
  // window it was made for.
  ~Impl() {
    for (Pad& p : pads)
      if (p.controller) SDL_GameControllerClose(p.controller);
    if (accelerometer) SDL_SensorClose(accelerometer);
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    if (subsystems) SDL_QuitSubSystem(subsystems);
    if (SDL_WasInit(0) == 0) SDL_Quit();  // the last user: SDL's own connections (D-Bus) go too
  }

  // A failure is not reported; the bit just stays clear, so the destructor does not quit a
  // subsystem that never started.
  void Init(Uint32 flag) {
    if (SDL_InitSubSystem(flag) == 0) subsystems |= flag;
  }

  // Returns the small number for SDL's finger id. An unknown finger gets one only when add is set,
  // otherwise the result is -1.
  int FingerSlot(SDL_FingerID id, bool add) {
    for (const auto& [sdl, slot] : fingers)
      if (sdl == id) return slot;
    if (!add) return -1;
    // The lowest number not in use: with 0 and 2 taken, the new finger gets 1.
    int slot = 0;
    while (std::any_of(fingers.begin(), fingers.end(), [&](const auto& f) { return f.second == slot; })) ++slot;
    fingers.emplace_back(id, slot);
    return slot;
  }

  // Puts the device in the first free slot, so a pad plugged in again takes the lowest gap. When
  // all slots are taken the loop ends and the pad is ignored.
  void OpenPad(int deviceIndex, Input& input) {
    // The index is only a position in SDL's current device list; the instance id is what the
    // removal event will carry.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (const Pad& p : pads)
      if (p.controller && p.id == id) return;  // already open (SDL reports pads present at start)
    for (size_t slot = 0; slot < pads.size(); ++slot) {
      if (pads[slot].controller) continue;
      SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
      if (!c) {
        log::Warning(std::string("Window: gamepad did not open: ") + SDL_GetError());
        return;
      }
      pads[slot] = {c, id};
      input.SetPadConnected(static_cast<int>(slot), true);
      const char* name = SDL_GameControllerName(c);
      log::Info("Window: gamepad " + std::to_string(slot) + " connected: " + (name ? name : "?"));
      return;
    }
  }

  void ClosePad(SDL_JoystickID id, Input& input) {
    for (size_t slot = 0; slot < pads.size(); ++slot) {
      if (!pads[slot].controller || pads[slot].id != id) continue;
      SDL_GameControllerClose(pads[slot].controller);
      // Resetting the slot frees it for the next OpenPad and leaves no closed handle for ReadPads
      // or PlayRumbles to use.
      pads[slot] = {};
      input.SetPadConnected(static_cast<int>(slot), false);
      log::Info("Window: gamepad " + std::to_string(slot) + " removed");
    }
  }

  /// Window points to pixels from the bottom-left corner.
  Vec2 ToPixels(float x, float y) const {
    // On a high-DPI display pixels outnumber points. With an 800x600 window and a 1600x1200
    // drawable, point (100, 50) becomes (200, 1100).
    int w = 1, h = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    // A window size of 0 would divide by zero, so the scale falls back to 1.
    const float sx = w > 0 ? static_cast<float>(dw) / w : 1.0f, sy = h > 0 ? static_cast<float>(dh) / h : 1.0f;
    return {x * sx, static_cast<float>(dh) - y * sy};
  }

  void Touch(const SDL_TouchFingerEvent& e, TouchPhase phase, Input& input) {
    input.SetMouseAsTouch(false);  // a touch screen: fingers are the touches from now on
    // Only a finger going down may claim a number; a move or lift from a finger not seen going
    // down gives -1 and is dropped.
    const int slot = FingerSlot(e.fingerId, phase == TouchPhase::Began);
    if (slot < 0) return;
    int dw = 1, dh = 1;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    eng::Touch t;
    t.fingerId = slot;
    // SDL gives finger positions as fractions of the window from its top-left corner. On a
    // 1000x500 drawable, (0.25, 0.2) becomes (250, 400).
    t.position = {e.x * static_cast<float>(dw), (1.0f - e.y) * static_cast<float>(dh)};
    t.phase = phase;
    input.SetTouch(t);
    // The number is freed only after the Ended touch has gone out under it; from then on a new
    // finger may reuse it.
    if (phase == TouchPhase::Ended)
      fingers.erase(std::remove_if(fingers.begin(), fingers.end(), [&](const auto& f) { return f.first == e.fingerId; }), fingers.end());
  }

  void Handle(const SDL_Event& e, Window& self, Input& input) {
    switch (e.type) {
      case SDL_QUIT: closeRequested = true; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested = true;
        // Releases made while another window has the keyboard never arrive.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          input.ReleaseAll();
          input.SetFocused(false);
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) input.SetFocused(true);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        const SDL_Scancode sc = e.key.keysym.scancode;
        const bool altEnter = (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT);
        if (sc == SDL_SCANCODE_F11 || altEnter) {
          // Repeats are ignored, or holding the keys would switch back and forth.
          if (down && !e.key.repeat) self.ToggleFullscreen();
          break;
        }
        // Auto-repeat is left out, so Input is told of the press and the release but not of the
        // repeats in between.
        if (!e.key.repeat) input.SetKey(KeyFor(sc), down);
        break;
      }
      case SDL_TEXTINPUT: input.AddTypedText(e.text.text); break;
      case SDL_MOUSEMOTION:
        input.SetMousePosition(ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // The position goes first so that the click lands where the button event happened, even if
        // no motion event came before it.
        input.SetMousePosition(ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.button.button == SDL_BUTTON_LEFT) input.SetMouseButton(MouseButton::Left, down);
        else if (e.button.button == SDL_BUTTON_RIGHT) input.SetMouseButton(MouseButton::Right, down);
        else if (e.button.button == SDL_BUTTON_MIDDLE) input.SetMouseButton(MouseButton::Middle, down);
        break;
      }
      case SDL_MOUSEWHEEL: {
        float dy = e.wheel.preciseY;
        // SDL reports the opposite sign when the system flips the scroll direction; negating it
        // gives the same sign for both settings.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
        input.AddWheel(dy);
        break;
      }
      case SDL_FINGERDOWN: Touch(e.tfinger, TouchPhase::Began, input); break;
      case SDL_FINGERMOTION: Touch(e.tfinger, TouchPhase::Moved, input); break;
      case SDL_FINGERUP: Touch(e.tfinger, TouchPhase::Ended, input); break;
      // SDL fills `which` differently in the two events: a device index when added, an instance id
      // when removed. OpenPad and ClosePad each expect their own kind.
      case SDL_CONTROLLERDEVICEADDED: OpenPad(e.cdevice.which, input); break;
      case SDL_CONTROLLERDEVICEREMOVED: ClosePad(e.cdevice.which, input); break;
      default: break;
    }
  }

  // Buttons and axes are read as current state, not from events. PollEvents calls this after
  // draining the queue, so pads opened or closed in this poll are already accounted for.
  void ReadPads(Input& input) {
    for (size_t slot = 0; slot < pads.size(); ++slot) {
      SDL_GameController* c = pads[slot].controller;
      if (!c) continue;
      const int i = static_cast<int>(slot);
      for (const auto& [sdl, ours] : kButtons) input.SetPadButton(i, ours, SDL_GameControllerGetButton(c, sdl) != 0);
      // SDL's sticks point y down; ours point it up.
      input.SetPadAxis(i, PadAxis::LeftX, AxisValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX)));
      input.SetPadAxis(i, PadAxis::LeftY, -AxisValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY)));
      input.SetPadAxis(i, PadAxis::RightX, AxisValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX)));
      input.SetPadAxis(i, PadAxis::RightY, -AxisValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY)));
      input.SetPadAxis(i, PadAxis::LeftTrigger, AxisValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT)));
      input.SetPadAxis(i, PadAxis::RightTrigger, AxisValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)));
    }
  }

  void ReadAccelerometer(Input& input) {
    float a[3] = {};
    // Without a sensor, or when the read fails, Input keeps the acceleration it had.
    if (!accelerometer || SDL_SensorGetData(accelerometer, a, 3) != 0) return;
    // SDL reads the push against gravity (+y when upright) in m/s²; ours is gravity's pull in g.
    input.SetAcceleration({-a[0] / SDL_STANDARD_GRAVITY, -a[1] / SDL_STANDARD_GRAVITY, -a[2] / SDL_STANDARD_GRAVITY});
  }

  // Calls SDL only when the setting changes. The starting -1 equals neither 0 nor 1, so the first
  // poll applies it whatever it is.
  void ApplyScreenSleep() {
    const int allowed = platform::ScreenSleepAllowed() ? 1 : 0;
    if (allowed == screenSleep) return;
    screenSleep = allowed;
    if (allowed) SDL_EnableScreenSaver();
    else SDL_DisableScreenSaver();
  }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}
Window::~Window() = default;

// Returns null with `error` set when there is no display, window or context; missing pads,
// sensors, multisampling or vsync do not stop it. The early returns need no clean-up of their own,
// since dropping `w` destroys Impl.
std::unique_ptr<Window> Window::Create(const WindowConfig& config, std::string& error) {
  std::unique_ptr<Window> w(new Window());
  Impl& m = *w->impl_;
  const std::string driver = ChooseVideoDriver(std::getenv("SDL_VIDEODRIVER"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
  if (driver.empty()) {
    error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return nullptr;
  }
  // A broken XDG_RUNTIME_DIR only costs the library its lock files and sockets; the X11 path
  // still draws, so it is told and the window opens on the chosen path all the same.
  if (const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR"); !runtimeDir || !*runtimeDir || access(runtimeDir, W_OK | X_OK) != 0)
    log::Warning(std::string("Window: XDG_RUNTIME_DIR is invalid (") + (runtimeDir && *runtimeDir ? runtimeDir : "not set") +
                 "); opening the window on " + driver + " anyway");
  // The hint is read when the video subsystem starts, so it has to come before the init below.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = "no display on " + driver + ": " + SDL_GetError();
    return nullptr;
  }
  log::Info("Window: video on " + std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : driver.c_str()));
  // Recorded by hand because video is started without Init: its failure has to end Create with a
  // message.
  m.subsystems |= SDL_INIT_VIDEO;
  m.Init(SDL_INIT_GAMECONTROLLER);  // without pads or sensors the game still runs
  m.Init(SDL_INIT_SENSOR);

  // SDL uses these attributes when it creates the window and the context, so they must all be set
  // before either exists.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  // Sets both attributes together, since a sample count has to go with the buffer switch. Zero or
  // a negative count turns both off.
  auto multisample = [](int samples) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
  };
  multisample(config.msaaSamples);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int width = std::max(1, config.width), height = std::max(1, config.height);
  if (SDL_Rect usable; SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    // Cuts the window to the area free of panels and docks: asking for 1920x1080 where 1920x1040
    // is usable gives 1920x1040.
    width = std::min(width, usable.w);
    height = std::min(height, usable.h);
    // A window opened full screen comes back centred, as one opened windowed starts.
    m.windowed = {usable.x + (usable.w - width) / 2, usable.y + (usable.h - height) / 2, width, height};
  } else {
    m.windowed = {0, 0, width, height};
  }
  m.window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  // Window creation can fail just because no format offers the samples asked for, so it is tried
  // once more without them.
  if (!m.window && config.msaaSamples > 0) {
    log::Warning(std::string("Window: no multisampling (") + SDL_GetError() + "); trying without");
    multisample(0);
    m.window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  }
  if (!m.window) {
    error = std::string("no window: ") + SDL_GetError();
    return nullptr;
  }
  m.gl = SDL_GL_CreateContext(m.window);
  if (!m.gl) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  // The attribute queries and the swap interval below act on the current context.
  SDL_GL_MakeCurrent(m.window, m.gl);
  int major = 0, minor = 0, profile = 0;
  // Asks what was really created: a driver may give a later version than the 3.3 requested.
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
  m.glVersion = std::to_string(major) + "." + std::to_string(minor) + (profile == SDL_GL_CONTEXT_PROFILE_CORE ? " core" : "");

  m.vsync = config.vsync && SDL_GL_SetSwapInterval(1) == 0;
  // Set explicitly, as the driver's own default may be to wait for the display.
  if (!config.vsync) SDL_GL_SetSwapInterval(0);
  m.frameCap = std::max(0.0, config.frameCap);
  // SDL_TEXTINPUT events, which Handle passes on as typed text, arrive only while text input is
  // on.
  SDL_StartTextInput();

  // Stops at the first accelerometer that opens; one that fails leaves the pointer null and the
  // search goes on.
  if (m.subsystems & SDL_INIT_SENSOR) {
    for (int i = 0; i < SDL_NumSensors() && !m.accelerometer; ++i)
      if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) m.accelerometer = SDL_SensorOpen(i);
  }
  const PixelSize px = w->DrawableSize();
  log::Info("Window: " + std::to_string(px.width) + "x" + std::to_string(px.height) + " pixels, OpenGL " + m.glVersion +
            (m.vsync ? ", vsync" : ", no vsync: the loop keeps to " + std::to_string(static_cast<int>(m.frameCap)) + " fps"));
  return w;
}

Window::GlLoader Window::GlProcLoader() const { return &LoadGl; }

// Size in pixels, for drawing. WindowSize below gives screen points, which can be fewer on a
// high-DPI display.
PixelSize Window::DrawableSize() const {
  PixelSize s;
  SDL_GL_GetDrawableSize(impl_->window, &s.width, &s.height);
  return s;
}

PixelSize Window::WindowSize() const {
  PixelSize s;
  SDL_GetWindowSize(impl_->window, &s.width, &s.height);
  return s;
}

ScreenPoint Window::Position() const {
  ScreenPoint p;
  SDL_GetWindowPosition(impl_->window, &p.x, &p.y);
  return p;
}

const std::string& Window::GlVersion() const { return impl_->glVersion; }
bool Window::VsyncActive() const { return impl_->vsync; }
double Window::FrameCap() const { return impl_->frameCap; }
void Window::SetFrameCap(double fps) { impl_->frameCap = std::max(0.0, fps); }
// If SDL refuses the interval, vsync counts as off and the interval is set to 0, so VsyncActive
// tells what is in force. The window's context must be current.
void Window::SetVsync(bool on) {
  impl_->vsync = on && SDL_GL_SetSwapInterval(1) == 0;
  if (!impl_->vsync) SDL_GL_SetSwapInterval(0);
}
void Window::SetPointerVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

PixelSize Window::DisplaySize() const {
  SDL_DisplayMode mode{};
  // SDL returns a negative index on failure; the first display is used then.
  const int display = std::max(0, SDL_GetWindowDisplayIndex(impl_->window));
  if (SDL_GetDesktopDisplayMode(display, &mode) != 0) return {};
  return {mode.w, mode.h};
}

bool Window::HasAccelerometer() const { return impl_->accelerometer != nullptr; }

// SDL's desktop full-screen value includes the plain full-screen bit, so the test against zero is
// true for either mode.
bool Window::Fullscreen() const { return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void Window::SetFullscreen(bool on) {
  Impl& m = *impl_;
  if (on == Fullscreen()) return;  // a second "on" would remember the full-screen rectangle
  if (on) {
    // Taken before the switch, while SDL still reports the windowed rectangle; Placement and the
    // way back both rely on it.
    SDL_GetWindowPosition(m.window, &m.windowed.x, &m.windowed.y);
    SDL_GetWindowSize(m.window, &m.windowed.w, &m.windowed.h);
  }
  if (SDL_SetWindowFullscreen(m.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    log::Warning(std::string("Window: fullscreen change refused: ") + SDL_GetError());
    return;
  }
  if (!on && m.windowed.w > 0 && m.windowed.h > 0) {
    SDL_SetWindowSize(m.window, m.windowed.w, m.windowed.h);
    SDL_SetWindowPosition(m.window, m.windowed.x, m.windowed.y);
    // PollEvents checks the size for this many polls: about one second at 60 polls per second.
    m.restorePolls = 60;
  }
}

void Window::ToggleFullscreen() { SetFullscreen(!Fullscreen()); }

// In full screen this gives the remembered windowed size, not the display's, so a window reopened
// from it gets its old size back.
WindowPlacement Window::Placement() const {
  WindowPlacement p;
  p.fullscreen = Fullscreen();
  if (p.fullscreen) {
    p.width = impl_->windowed.w;
    p.height = impl_->windowed.h;
  } else {
    SDL_GetWindowSize(impl_->window, &p.width, &p.height);
  }
  return p;
}

void Window::PollEvents(Input& input) {
  Impl& m = *impl_;
  SDL_Event e;
  while (SDL_PollEvent(&e)) m.Handle(e, *this, input);
  // Runs after the events, so the size compared is the latest that SDL knows. Each poll uses up
  // one try, whether or not a resize was needed.
  if (m.restorePolls > 0) {
    --m.restorePolls;
    int w = 0, h = 0;
    SDL_GetWindowSize(m.window, &w, &h);
    if (Fullscreen()) m.restorePolls = 0;  // the player went back in: nothing to restore
    else if (w != m.windowed.w || h != m.windowed.h) SDL_SetWindowSize(m.window, m.windowed.w, m.windowed.h);
  }
  m.ReadPads(input);
  m.ReadAccelerometer(input);
  // Read after events and the restore step, since either may have changed the size; Input gets it
  // in pixels, the unit ToPixels and Touch use.
  const PixelSize px = DrawableSize();
  input.SetScreenSize({static_cast<float>(px.width), static_cast<float>(px.height)});
  m.ApplyScreenSleep();
}

void Window::PlayRumbles(const std::vector<Input::RumbleRequest>& requests) {
  for (const Input::RumbleRequest& r : requests) {
    // Checked before the cast to size_t, which would turn a negative pad into a huge index.
    if (r.pad < 0 || r.pad >= Input::kMaxPads) continue;
    SDL_GameController* c = impl_->pads[static_cast<size_t>(r.pad)].controller;
    if (!c) continue;
    // Scales 0..1 to SDL's 16-bit range: 0.5 gives 32768. The clamp comes first because a larger
    // value would wrap in the cast. Both motors get the same strength.
    const auto strength = static_cast<Uint16>(std::lround(std::clamp(r.strength, 0.0f, 1.0f) * 65535.0f));
    // Seconds to whole milliseconds, 0.25 becoming 250; a request is cut to one minute at most.
    const auto ms = static_cast<Uint32>(std::lround(std::clamp(r.seconds, 0.0f, 60.0f) * 1000.0f));
    SDL_GameControllerRumble(c, strength, strength, ms);  // pads without motors ignore it
  }
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(impl_->window); }

bool Window::CloseRequested() const { return impl_->closeRequested; }
// Only raises the flag that SDL_QUIT and the close button also set; the window stays open until
// its owner destroys it.
void Window::RequestClose() { impl_->closeRequested = true; }

}  // namespace eng
