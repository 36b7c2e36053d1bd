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
#include <string>
#include <string_view>
#include <vector>

#include "engine/input.h"

namespace eng {

class SettingsStore;

/// The actions. Their names (Controls::Name) are what tools and the console use:
/// steer throttle brake handbrake horn highbeam indicator_left indicator_right hazard camera pause
/// reset gear shift_up shift_down map menu_up menu_down menu_left menu_right menu_confirm menu_back
/// screenshot time_slower time_faster paint_erase paint_random_rotation.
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
  PaintErase,      // paint mode: a press switches between painting and erasing (E)
  PaintRandomRotation,  // paint mode: a press switches random stamp angles on or off (R)
  Count
};

/// The devices a binding belongs to; a read names the devices it listens to as a mask.
enum class Device : uint8_t {
  Keyboard,
  Gamepad,       // the first connected gamepad (Input::PlayerPad)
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

/// Which actions are read together: a key may serve one driving action and one menu action (the
/// arrows steer and move through menus), but never two actions of one context. Everywhere-actions
/// (the screenshot) share a context with every other.
enum class ActionContext : uint8_t { Driving, Menu, Everywhere };

/// What the player remaps: an action's keyboard or gamepad bindings of one direction (steer has a
/// left and a right slot per device; every other action only +1).
struct BindSlot {
  Action action = Action::Steer;
  Device device = Device::Keyboard;  // Keyboard or Gamepad
  int sign = 1;                      // +1, or -1 for steering left
};

/// The player's feel settings over the binding table.
struct ControlTuning {
  /// The stick travel (0..0.9) that reads as rest on every stick axis.
  float padDeadZone = Input::kDeadZone;
  /// 0.5..2: above 1 the stick reaches a given lock with less travel (a straighter curve).
  float steerSensitivity = 1;
  /// 0.25..4: multiplies how fast the steering keys move the wheels, out and back.
  float keyRamp = 1;
  /// Degrees of lean (-45..45) the player holds the device at as "straight" (tilt calibration).
  float tiltZeroDegrees = 0;
  bool operator==(const ControlTuning&) const = default;
};

/// The answer to a remap: done, or refused because another action of a shared context (or the
/// other direction of the same one) already has that key or button.
struct RemapResult {
  bool ok = false;
  std::optional<Action> conflict;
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
  /// Anything pressed on any device this frame (Input::AnyPressed), for screens any press skips;
  /// false while a replay feeds the actions, as a recording holds no raw presses.
  bool AnyPressed(const Input& in) const { return !(fed_ && !feedSuspended_) && in.AnyPressed(); }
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

  // ---- remapping by the player (kept in the profile by Save and Load)
  static ActionContext ContextOf(Action a);
  /// The keyboard or gamepad bindings of a slot, in table order.
  std::vector<Binding> SlotBindings(const BindSlot& slot) const;
  /// The action that already uses `b`'s key, button or axis where it would clash with `slot`, if
  /// any. The slot's own bindings never clash with it (binding a key again is a no-op).
  std::optional<Action> ConflictFor(const BindSlot& slot, const Binding& b) const;
  /// Press-to-bind: the slot's bindings become `b` alone (with the slot's sign, and for an axis
  /// the current dead zone and curve); refused, changing nothing, on a conflict or when `b` does
  /// not belong to the slot's device.
  RemapResult Remap(const BindSlot& slot, Binding b);
  /// Every action back to its default bindings, keeping the tuning.
  void ResetToDefaults();
  /// The first key, pad button or pad axis (pushed past half way) that went down this frame on
  /// `device`, for press-to-bind. Escape is never captured: it cancels the wait.
  static std::optional<Binding> Captured(const Input& in, Device device);
  /// What the settings screen shows for a binding ("W", "Left", "Pad A", "Left stick X").
  static std::string Label(const Binding& b);

  const ControlTuning& Tuning() const { return tuning_; }
  /// Applies the feel settings (clamped to their ranges) to the table: dead zones of stick axes,
  /// the steering stick's curve, the steering keys' ramp and the tilt's rest.
  void SetTuning(const ControlTuning& tuning);

  /// The keyboard and gamepad bindings of one action as text ("key:W,key:Up,axis:RightTrigger:1:0:1"),
  /// and back. Decode replaces that action's keyboard and gamepad bindings and keeps the others;
  /// it refuses (false, logged, nothing changed) a text with an unknown name or a bad number.
  std::string Encode(Action a) const;
  bool Decode(Action a, std::string_view text);
  /// Writes each action whose keyboard and gamepad bindings differ from the defaults under
  /// "Bindings_<name>", and deletes the key of the others; false when the store refused a write.
  bool Save(SettingsStore& store) const;
  /// Reads what Save wrote; an unreadable entry is logged and leaves that action at its defaults.
  void Load(const SettingsStore& store);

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
  ControlTuning tuning_;
  Frame feed_{};
  bool fed_ = false;
  bool feedSuspended_ = false;
};

}  // namespace eng
