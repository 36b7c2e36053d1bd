/// Input state of one frame: keyboard, mouse, touches, gamepads, the horizontal axis and tilt.
/// The platform layer feeds it before each frame (a headless run or a test feeds it directly);
/// components read it as World().Single<eng::Input>(). Screen positions are in pixels from the
/// bottom-left corner of the window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math.h"

namespace eng {

/// Keys by their meaning on a US layout; the platform maps its scancodes to these.
enum class Key : uint16_t {
  Unknown = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Enter, Escape, Backspace, Tab, Delete, Home, End,
  Left, Right, Up, Down,
  LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

enum class MouseButton : uint8_t { Left = 0, Right = 1, Middle = 2 };

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;       // pixels
  Vec2 deltaPosition;  // pixels moved since the last frame
  TouchPhase phase = TouchPhase::Began;
};

/// A gamepad in the usual layout (south/east/west/north face buttons).
enum class PadButton : uint8_t {
  South, East, West, North, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight, Count
};
/// Stick axes are -1..1 with x to the right and y up; triggers 0..1.
enum class PadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

class Input {
public:
  static constexpr int kMaxPads = 4;

  // ---- read by the game
  bool GetKey(Key k) const { return Index(k) < kKeys && down_[Index(k)]; }
  bool GetKeyDown(Key k) const { return Index(k) < kKeys && down_[Index(k)] && !prevDown_[Index(k)]; }
  bool GetKeyUp(Key k) const { return Index(k) < kKeys && !down_[Index(k)] && prevDown_[Index(k)]; }
  bool GetMouseButton(MouseButton b) const { return mouse_[static_cast<int>(b)]; }
  bool GetMouseButtonDown(MouseButton b) const { return mouse_[static_cast<int>(b)] && !prevMouse_[static_cast<int>(b)]; }
  bool GetMouseButtonUp(MouseButton b) const { return !mouse_[static_cast<int>(b)] && prevMouse_[static_cast<int>(b)]; }
  Vec2 MousePosition() const { return mousePosition_; }
  float MouseWheel() const { return wheel_; }
  /// Real touches, or the mouse as finger 0 while its left button is held (desktop).
  const std::vector<Touch>& Touches() const { return touches_; }
  int TouchCount() const { return static_cast<int>(touches_.size()); }
  /// -1..1: left/right arrows and A/D, plus the first connected gamepad's left stick and d-pad.
  /// The stick's dead zone (kDeadZone) reads as 0 and the rest is rescaled to start from 0.
  float HorizontalAxis() const;
  /// -1..1 (up positive): up/down arrows and W/S, plus the first connected gamepad's left stick and d-pad.
  float VerticalAxis() const;
  static constexpr float kDeadZone = 0.15f;
  /// A stick value with the dead zone applied.
  static float ApplyDeadZone(float value);
  bool PadConnected(int pad = 0) const { return pad >= 0 && pad < kPads && pads_[pad].connected; }
  /// The slot of the gamepad the player drives with: the first connected one (0 with none), so a
  /// pad plugged in while another's slot is empty, or left when the first is pulled, drives at once.
  int PlayerPad() const {
    for (int p = 0; p < kPads; ++p)
      if (pads_[p].connected) return p;
    return 0;
  }
  bool GetPadButton(PadButton b, int pad = 0) const;
  bool GetPadButtonDown(PadButton b, int pad = 0) const;  // pressed this frame
  /// Whether anything was pressed this frame: a key, a mouse button, a gamepad button or a new
  /// touch. For "press anything" screens; the mouse standing in as a finger counts once.
  bool AnyPressed() const;
  float GetPadAxis(PadAxis a, int pad = 0) const;  // sticks -1..1, triggers 0..1
  /// Device tilt as the accelerometer reads it (g units, x to the right, y up the screen; a
  /// device held upright reads (0, -1, 0)). Without an accelerometer, Q and E tilt it by
  /// kEmulatedTiltDegrees to the left and right.
  Vec3 Acceleration() const;
  static constexpr float kEmulatedTiltDegrees = 30.0f;
  /// Text typed this frame (UTF-8), for input fields.
  const std::string& TypedText() const { return typed_; }
  Vec2 ScreenSize() const { return screen_; }

  // ---- written by the platform layer (or a test) before each frame
  /// Starts a new frame: remembers this frame's state as the previous one, ends touches that
  /// ended, clears per-frame values.
  void BeginFrame();
  /// A key or button pressed and released before the game saw it still counts: the press shows
  /// this frame and the release the next.
  void SetKey(Key k, bool down);
  void SetMouseButton(MouseButton b, bool down);
  /// Lets go of every key and mouse button (the window lost focus and will not hear releases).
  void ReleaseAll();
  void SetMousePosition(Vec2 p);
  void AddWheel(float delta) { wheel_ += delta; }
  /// Adds or updates a touch by fingerId with the phase its event reported (Began, Moved, Ended,
  /// Canceled); deltaPosition is worked out here. Several events in one frame merge: a touch that
  /// began this frame shows Began, and one that also ended shows Ended the next frame.
  void SetTouch(const Touch& t);
  void SetPadConnected(int pad, bool connected);
  void SetPadButton(int pad, PadButton b, bool down);
  void SetPadAxis(int pad, PadAxis a, float value);
  void SetAcceleration(Vec3 a) { acceleration_ = a; hasAccelerometer_ = true; }
  /// Whether the device has an accelerometer: set by the platform when it opens one (before the
  /// first scene, so start-up choices can depend on it) and by any reading. Headless: none.
  bool HasAccelerometer() const { return hasAccelerometer_; }
  void SetAccelerometerPresent(bool present) { hasAccelerometer_ = present; }
  /// Whether a real touch screen has reported a finger since the input was made (the mouse
  /// standing in as finger 0 does not count): the game is then held in the hand.
  bool TouchScreenSeen() const { return touchScreenSeen_; }
  void AddTypedText(const std::string& utf8) { typed_ += utf8; }
  void SetScreenSize(Vec2 size) { screen_ = size; }
  /// Whether the game's window has the keyboard (always true without a window); the platform
  /// sets it as focus comes and goes, and the game pauses a level or mutes on a loss.
  bool Focused() const { return focused_; }
  void SetFocused(bool focused) { focused_ = focused; }
  /// Whether the mouse moved since the last frame (the pointer shows again when it does).
  bool MouseMoved() const { return mousePosition_.x != prevMousePosition_.x || mousePosition_.y != prevMousePosition_.y; }
  /// Whether the mouse stands in as finger 0 (on by default; a device with touch turns it off).
  void SetMouseAsTouch(bool on);
  /// Rumble request for gamepads: strength 0..1 for `seconds`; the platform layer plays it.
  void Rumble(float strength, float seconds, int pad = 0);
  struct RumbleRequest {
    int pad;
    float strength, seconds;
  };
  std::vector<RumbleRequest> TakeRumbles();

private:
  static constexpr int kKeys = static_cast<int>(Key::Count);
  static constexpr int kPads = kMaxPads;
  static int Index(Key k) { return static_cast<int>(k); }
  struct Pad {
    bool connected = false;
    bool buttons[static_cast<int>(PadButton::Count)] = {};
    bool prevButtons[static_cast<int>(PadButton::Count)] = {};
    float axes[static_cast<int>(PadAxis::Count)] = {};
  };
  void UpdateMouseTouch();
  const Pad* FirstPad() const;

  bool down_[kKeys] = {}, prevDown_[kKeys] = {}, releaseNext_[kKeys] = {};
  bool mouse_[3] = {}, prevMouse_[3] = {}, mouseReleaseNext_[3] = {};
  Vec2 mousePosition_, prevMousePosition_;
  float wheel_ = 0;
  std::vector<Touch> touches_;
  std::vector<Touch> endNext_;  // touches that began and ended in one frame: the end shows next frame
  bool mouseTouch_ = false;   // touches_ starts with the mouse's finger 0
  bool mouseAsTouch_ = true;
  Pad pads_[kPads];
  Vec3 acceleration_{0, -1, 0};
  bool hasAccelerometer_ = false;
  bool touchScreenSeen_ = false;
  bool focused_ = true;
  std::string typed_;
  Vec2 screen_{1280, 720};
  std::vector<RumbleRequest> rumbles_;
};

}  // namespace eng
