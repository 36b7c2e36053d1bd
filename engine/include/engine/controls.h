/// The player's controls: every named action of the game (steer, throttle, horn, the menu moves…),
/// the bindings that produce it on each device (keys, gamepad, on-screen controls, tilt), their
/// dead zones and the ramp digital presses follow. The car, the HUD and the UI toolkit ask it for
/// actions instead of reading keys; remapping replaces an action's binding table. One lives in each
/// runtime as World().Single<eng::Controls>(); the runtime tells it each new frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/input.h"

namespace eng {

/// The actions. Their names (Controls::Name) are what tools and the console use:
/// steer throttle brake handbrake horn highbeam indicator_left indicator_right hazard camera pause
/// reset gear shift_up shift_down map menu_up menu_down menu_left menu_right menu_confirm menu_back
/// screenshot time_slower time_faster.
enum class Action : uint8_t {
  Steer,           // -1 (full left) .. 1 (full right)
  Throttle,        // 0..1
  Brake,           // 0..1
  Handbrake,       // 0..1
  Horn,            // held while it sounds
  HighBeam,        // a press toggles
  IndicatorLeft,   // a press toggles
  IndicatorRight,  // a press toggles
  Hazard,          // a press toggles
  Camera,          // a press picks the next view
  Pause,           // a press pauses or resumes
  Reset,           // a press puts the car back on its wheels (no key by default)
  Gear,            // a press switches between drive and reverse (the D / R button)
  ShiftUp,         // manual gearbox: a press shifts up
  ShiftDown,       // and down
  Map,             // a press shows or hides the level's map
  MenuUp, MenuDown, MenuLeft, MenuRight, MenuConfirm, MenuBack,
  Screenshot,      // a press saves a picture of the screen (F12), in every scene
  TimeSlower,      // held: the day passes at a fifth of its pace (Q)
  TimeFaster,      // held: five times its pace (E); both held cancel out
  Count
};

/// The devices a binding belongs to; a read names the devices it listens to as a mask.
enum class Device : uint8_t {
  Keyboard,
  Gamepad,       // the first gamepad slot
  ScreenButtons, // on-screen pedals and handbrake
  ScreenArrows,  // on-screen left and right steering buttons
  ScreenWheel,   // the on-screen steering wheel
  Tilt,          // the accelerometer (Q / E stand in without one, see Input::Acceleration)
  Count
};
using DeviceMask = uint32_t;
constexpr DeviceMask DeviceBit(Device d) { return DeviceMask{1} << static_cast<uint32_t>(d); }
inline constexpr DeviceMask kAllDevices = ~DeviceMask{0};

/// The on-screen controls the HUD's widgets hold; their values come from the screen source.
enum class ScreenControl : uint8_t { Gas, Brake, Left, Right, Handbrake, Wheel, Count };

/// One way of producing an action. Digital bindings (keys, buttons) give `scale` while held;
/// analog ones (axes, the wheel, tilt) give their value times `scale`.
struct Binding {
  enum class Kind : uint8_t { Key, PadButton, PadAxis, Screen, Tilt };
  Kind kind = Kind::Key;
  Device device = Device::Keyboard;
  uint16_t code = 0;  // the Key, PadButton, PadAxis or ScreenControl, by number
  float scale = 1;    // -1 makes a key steer left
  bool analog = false;
  /// Axes: the rest band that reads 0, the rest rescaled to start from 0 (0: the raw value).
  /// Tilt: degrees of lean that read 0.
  float deadZone = 0;
  /// Axes: the response curve past the dead zone, the travel (0..1) raised to this power; 1 is
  /// straight, above 1 gives finer control near the centre with the full value at the end.
  float curve = 1;
  /// Tilt only: degrees of lean that give the full value.
  float fullScale = 1;

  static Binding OnKey(Key k, float scale = 1);
  static Binding OnPadButton(PadButton b, float scale = 1);
  static Binding OnPadAxis(PadAxis a, float deadZone, float scale = 1, float curve = 1);
  /// A held on-screen button (device ScreenButtons or ScreenArrows) or, for the wheel, its value.
  static Binding OnScreen(ScreenControl c, Device device, float scale = 1);
  static Binding OnTilt(float deadZoneDegrees, float fullDegrees);
};

/// What an action reads this frame: the digital part (held bindings, summed per device and
/// clamped to the action's range) and the analog part (the last analog binding in table order
/// that reads non-zero).
struct ActionReading {
  float digital = 0;
  float analog = 0;
  bool analogSet = false;
  /// The stronger of the two (for "is the pedal pushed at all").
  float Peak() const { return analogSet && analog > digital ? analog : digital; }
};

/// An action's range, its ramp and its bindings; the bindings are data a remap replaces.
struct ActionSetup {
  float low = 0, high = 1;  // the range values are clamped to
  /// Units per second a digital value moves at towards a press (rise) and back towards rest or
  /// past it (fall); 0 rise: digital values are taken as they are.
  float rise = 0, fall = 0;
  /// True: any analog reading replaces the digital one. False: it does only when larger.
  bool analogFirst = false;
  std::vector<Binding> bindings;
};

/// One action as the game read it in one frame, for recording a drive and playing it back: the
/// reading, and whether a press began or ended. Playback feeds these in place of every device.
struct ActionSample {
  float digital = 0;
  float analog = 0;
  bool analogSet = false;
  bool pressed = false;
  bool released = false;
  bool operator==(const ActionSample&) const = default;
};

class Controls {
public:
  static constexpr int kActions = static_cast<int>(Action::Count);

  /// The default table (Controls::Defaults).
  Controls();

  /// The action's name, e.g. "indicator_left".
  static const char* Name(Action a);
  /// The action named exactly (case-sensitive), if any.
  static std::optional<Action> Find(std::string_view name);
  /// The game's default setup for an action: range, ramp and bindings.
  static ActionSetup Defaults(Action a);

  const ActionSetup& Setup(Action a) const;
  /// Replaces an action's bindings (a remap); range and ramp stay.
  void SetBindings(Action a, std::vector<Binding> bindings);
  /// Back to the default table.
  void ResetBindings();

  /// Where the on-screen controls' values come from (the game's HUD state): a held button reads
  /// non-zero, the wheel -1..1. Without one they read 0.
  void SetScreenSource(std::function<float(ScreenControl)> source) { screen_ = std::move(source); }
  bool HasScreenSource() const { return static_cast<bool>(screen_); }

  // ---- reading (`in` is this frame's input; `devices` the devices listened to)
  ActionReading Read(const Input& in, Action a, DeviceMask devices = kAllDevices) const;
  /// The value now: the analog reading where it wins (see ActionSetup::analogFirst), else the
  /// digital one, without the ramp.
  float Value(const Input& in, Action a, DeviceMask devices = kAllDevices) const;
  /// Whether the value is at least half way from rest.
  bool Held(const Input& in, Action a, DeviceMask devices = kAllDevices) const;
  /// A key or gamepad button of the action went down this frame, or a hold began.
  bool Pressed(const Input& in, Action a, DeviceMask devices = kAllDevices) const;
  /// A key of the action came up this frame, or a hold ended.
  bool Released(const Input& in, Action a, DeviceMask devices = kAllDevices) const;
  /// The value an input that was `current` moves to over `dt` seconds under `a`'s ramp: analog
  /// readings are taken as they are (by the analog rule), digital ones ramp at rise towards a
  /// press and at fall back towards rest.
  float Follow(Action a, float current, const ActionReading& r, float dt) const;

  // ---- for tests and tools
  /// Holds an action at `value` (clamped to its range) for the next `frames` frames, in place of
  /// every device. A later hold of the same action replaces it; frames <= 0 lets go.
  void Hold(Action a, float value, int frames);
  /// Whether a hold is in force this frame.
  bool Holding(Action a) const;
  /// Lets go of every hold, also ones due later (a replay winds the frame count back).
  void ClearHolds() { holds_ = {}; }

  // ---- recording and playback (a replay feeds action values, never keys)
  using Frame = std::array<ActionSample, static_cast<size_t>(Action::Count)>;
  using Masks = std::array<DeviceMask, static_cast<size_t>(Action::Count)>;
  /// Every action as read this frame, each through its own device mask (the car's actions listen
  /// to fewer devices than the menus).
  Frame Sample(const Input& in, const Masks& devices) const;
  /// While fed, Read, Value, Held, Pressed and Released answer from `frame` for every device
  /// mask; holds and devices are not consulted. Stays until fed again or stopped.
  void Feed(const Frame& frame) {
    feed_ = frame;
    fed_ = true;
  }
  void StopFeed() { fed_ = false; }
  bool Fed() const { return fed_; }
  /// Lets a viewer read the live devices during playback: false suspends the feed, true brings
  /// it back (it is not changed). Returns whether it was in force.
  bool SuspendFeed(bool suspend) {
    const bool was = fed_ && !feedSuspended_;
    feedSuspended_ = suspend;
    return was;
  }

  /// Called by the runtime at the start of each frame with its number.
  void NewFrame(int64_t frame) { frame_ = frame; }

private:
  struct HeldValue {
    float value = 0;
    int64_t after = 0, last = -1;  // in force for frames after+1 .. last
  };
  float BindingValue(const Input& in, const Binding& b) const;

  std::array<ActionSetup, kActions> setups_;
  std::array<HeldValue, kActions> holds_{};
  const ActionSample* FedSample(Action a) const { return fed_ && !feedSuspended_ ? &feed_[static_cast<size_t>(a)] : nullptr; }
  std::function<float(ScreenControl)> screen_;
  int64_t frame_ = 0;
  Frame feed_{};
  bool fed_ = false;
  bool feedSuspended_ = false;
};

}  // namespace eng
