// The player's controls: the default binding table, reading actions off the devices, the ramp of
// digital presses and the holds tests and tools put on actions.
#include "engine/controls.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/log.h"

namespace eng {

namespace {

// Name and Find use an action's number as the index, so the order must follow the Action enum
// exactly. Too few names would still compile and leave null pointers at the end, which Find would
// then compare against.
constexpr const char* kNames[Controls::kActions] = {
    "steer",  "throttle", "brake",   "handbrake", "horn",      "highbeam",   "indicator_left",
    "indicator_right", "hazard", "camera", "pause", "reset", "gear", "shift_up", "shift_down",
    "map", "menu_up", "menu_down", "menu_left", "menu_right", "menu_confirm", "menu_back",
    "screenshot", "time_slower", "time_faster", "paint_erase", "paint_random_rotation"};

// Keyboard steering: a held key reaches full lock in 0.4 s, so a tap is a part of it; letting go
// or steering the other way brings the wheels back in 0.2 s so the car straightens before it
// swings.
constexpr float kKeySteerRate = 2.5f, kKeySteerReturn = 5.0f;
// The gamepad stick past its dead zone steers by this power of its travel: half way gives a
// third of the lock, so small movements make fine corrections and the full lock is still there.
constexpr float kStickSteerCurve = 1.6f;
// Key pedals: pushed in about 0.17 s, released in 0.1 s.
constexpr float kKeyPedalRate = 6.0f, kKeyPedalReturn = 10.0f;
// Device tilt (degrees) that reads as rest, and that gives full steering.
constexpr float kTiltDeadZone = 2.0f, kTiltFullLock = 25.0f;

// Stops at the target instead of passing it, provided the step is not negative: from 0.95 to 1
// with a step of 0.1 gives 1.
float MoveTowards(float from, float to, float step) {
  if (from < to) return std::min(from + step, to);
  return std::max(from - step, to);
}

size_t Index(Action a) { return static_cast<size_t>(a); }

bool Valid(Action a) {
  const bool ok = Index(a) < static_cast<size_t>(Action::Count);
  // Logged before the assert, so the message gets out even when the assert ends the program. With
  // asserts compiled out, the callers go on with the false result and fall back to a neutral
  // answer.
  if (!ok) log::Error("Controls: no action number " + std::to_string(Index(a)));
  assert(ok);
  return ok;
}

ActionSetup Buttons(std::vector<Binding> bindings) {
  ActionSetup s;
  s.bindings = std::move(bindings);
  return s;
}

ActionSetup Pedal(Key key1, Key key2, PadAxis trigger, ScreenControl screen) {
  ActionSetup s;
  s.rise = kKeyPedalRate;
  s.fall = kKeyPedalReturn;
  // The trigger has a dead zone of 0, so it counts from the first touch. The two keys belong to
  // one device, and Read treats them as one press.
  s.bindings = {Binding::OnKey(key1), Binding::OnKey(key2), Binding::OnPadAxis(trigger, 0),
                Binding::OnScreen(screen, Device::ScreenButtons)};
  return s;
}

ActionSetup MenuMove(Key key, PadButton button) { return Buttons({Binding::OnKey(key), Binding::OnPadButton(button)}); }

}  // namespace

// ---- bindings -------------------------------------------------------------------------------------

namespace {
Binding Make(Binding::Kind kind, Device device, uint16_t code, float scale, bool analog) {
  Binding b;
  b.kind = kind;
  b.device = device;
  b.code = code;
  b.scale = scale;
  // Decides how Read uses the binding: an analog one passes on its measured value times the scale,
  // any other counts as a press whose strength is the scale.
  b.analog = analog;
  return b;
}
}  // namespace

Binding Binding::OnKey(Key k, float scale) {
  return Make(Kind::Key, Device::Keyboard, static_cast<uint16_t>(k), scale, false);
}

Binding Binding::OnPadButton(PadButton button, float scale) {
  return Make(Kind::PadButton, Device::Gamepad, static_cast<uint16_t>(button), scale, false);
}

Binding Binding::OnPadAxis(PadAxis a, float deadZone, float scale, float curve) {
  Binding b = Make(Kind::PadAxis, Device::Gamepad, static_cast<uint16_t>(a), scale, true);
  b.deadZone = deadZone;
  // A power of zero or less would lose the stick's travel, so it is replaced by 1, a straight
  // line.
  b.curve = curve > 0 ? curve : 1;
  return b;
}

Binding Binding::OnScreen(ScreenControl c, Device device, float scale) {
  // Only the wheel reports a position; the other screen controls act as buttons, even when they
  // steer.
  return Make(Kind::Screen, device, static_cast<uint16_t>(c), scale, c == ScreenControl::Wheel);
}

Binding Binding::OnTilt(float deadZoneDegrees, float fullDegrees) {
  Binding b = Make(Kind::Tilt, Device::Tilt, 0, 1, true);
  b.deadZone = deadZoneDegrees;
  // The full angle is counted from the calibrated rest, not from the edge of the dead zone.
  b.fullScale = fullDegrees;
  return b;
}

// ---- the table ------------------------------------------------------------------------------------

ActionSetup Controls::Defaults(Action a) {
  switch (a) {
    case Action::Steer: {
      ActionSetup s;
      // Read clamps to the range from low to high, so steering needs a low of -1 for its left
      // bindings, which carry a scale of -1, to have an effect.
      s.low = -1;
      s.rise = kKeySteerRate;
      s.fall = kKeySteerReturn;
      // Without this an analog value wins only when it is greater than the digital one, and a
      // stick pushed left to -0.8 would lose to the 0 of untouched keys.
      s.analogFirst = true;
      // Analog bindings in the order they win: the stick, then tilt or the wheel.
      s.bindings = {Binding::OnKey(Key::Right), Binding::OnKey(Key::D), Binding::OnKey(Key::Left, -1),
                    Binding::OnKey(Key::A, -1), Binding::OnPadAxis(PadAxis::LeftX, Input::kDeadZone, 1, kStickSteerCurve),
                    Binding::OnTilt(kTiltDeadZone, kTiltFullLock),
                    Binding::OnScreen(ScreenControl::Wheel, Device::ScreenWheel),
                    Binding::OnScreen(ScreenControl::Right, Device::ScreenArrows),
                    Binding::OnScreen(ScreenControl::Left, Device::ScreenArrows, -1)};
      return s;
    }
    case Action::Throttle: return Pedal(Key::Up, Key::W, PadAxis::RightTrigger, ScreenControl::Gas);
    case Action::Brake: return Pedal(Key::Down, Key::S, PadAxis::LeftTrigger, ScreenControl::Brake);
    case Action::Handbrake:
      return Buttons({Binding::OnKey(Key::Space), Binding::OnPadButton(PadButton::South),
                      Binding::OnScreen(ScreenControl::Handbrake, Device::ScreenButtons)});
    case Action::Horn: return Buttons({Binding::OnKey(Key::H)});
    case Action::HighBeam: return Buttons({Binding::OnKey(Key::L)});
    case Action::IndicatorLeft: return Buttons({Binding::OnKey(Key::Z)});
    case Action::IndicatorRight: return Buttons({Binding::OnKey(Key::V)});
    case Action::Hazard: return Buttons({Binding::OnKey(Key::X)});
    case Action::Camera: return Buttons({Binding::OnKey(Key::C)});
    case Action::Pause: return Buttons({Binding::OnKey(Key::Escape), Binding::OnPadButton(PadButton::Start)});
    // Has no device binding, so it stays at rest until a hold, a fed sample or SetBindings gives
    // it something.
    case Action::Reset: return Buttons({});
    case Action::Gear: return Buttons({Binding::OnKey(Key::R)});
    case Action::ShiftUp: return Buttons({Binding::OnKey(Key::LeftShift), Binding::OnPadButton(PadButton::RightShoulder)});
    case Action::ShiftDown: return Buttons({Binding::OnKey(Key::LeftCtrl), Binding::OnPadButton(PadButton::LeftShoulder)});
    case Action::Map: return Buttons({Binding::OnKey(Key::M)});
    // Menu moves share keys with driving: Up is also the throttle and Left also steers. The table
    // does not keep them apart, so the caller has to read only the actions that fit the moment.
    case Action::MenuUp: return MenuMove(Key::Up, PadButton::DpadUp);
    case Action::MenuDown: return MenuMove(Key::Down, PadButton::DpadDown);
    case Action::MenuLeft: return MenuMove(Key::Left, PadButton::DpadLeft);
    case Action::MenuRight: return MenuMove(Key::Right, PadButton::DpadRight);
    case Action::MenuConfirm: return MenuMove(Key::Enter, PadButton::South);
    // The pad's east button is "back" in menus everywhere; its back (select) button too.
    case Action::MenuBack:
      return Buttons({Binding::OnKey(Key::Escape), Binding::OnPadButton(PadButton::East), Binding::OnPadButton(PadButton::Back)});
    case Action::Screenshot: return Buttons({Binding::OnKey(Key::F12)});
    case Action::TimeSlower: return Buttons({Binding::OnKey(Key::Q)});
    case Action::TimeFaster: return Buttons({Binding::OnKey(Key::E)});
    // Paint mode runs in the garage, where neither the day's pace nor the gear is read.
    case Action::PaintErase: return Buttons({Binding::OnKey(Key::E)});
    case Action::PaintRandomRotation: return Buttons({Binding::OnKey(Key::R)});
    case Action::Count: break;
  }
  // An empty setup for Count and for numbers outside the enum.
  return {};
}

Controls::Controls() { ResetBindings(); }

// Restores the whole setup, ranges and ramp rates included, where SetBindings replaces only the
// list of bindings.
void Controls::ResetBindings() {
  for (int i = 0; i < kActions; ++i) setups_[static_cast<size_t>(i)] = Defaults(static_cast<Action>(i));
}

const char* Controls::Name(Action a) { return Valid(a) ? kNames[Index(a)] : ""; }

std::optional<Action> Controls::Find(std::string_view name) {
  for (int i = 0; i < kActions; ++i)
    if (name == kNames[i]) return static_cast<Action>(i);
  return std::nullopt;
}

// A reference has to refer to something, so an invalid action gets the setup of action number 0.
const ActionSetup& Controls::Setup(Action a) const { return setups_[Valid(a) ? Index(a) : 0]; }

void Controls::SetBindings(Action a, std::vector<Binding> bindings) {
  if (Valid(a)) setups_[Index(a)].bindings = std::move(bindings);
}

// ---- reading --------------------------------------------------------------------------------------

float Controls::BindingValue(const Input& in, const Binding& b) const {
  // Gives the value before the binding's scale, which Read applies. The code is turned back into
  // the enum it came from according to the kind, so the two must agree.
  switch (b.kind) {
    case Binding::Kind::Key: return in.GetKey(static_cast<Key>(b.code)) ? 1.0f : 0.0f;
    case Binding::Kind::PadButton: return in.GetPadButton(static_cast<PadButton>(b.code), in.PlayerPad()) ? 1.0f : 0.0f;
    case Binding::Kind::PadAxis: {
      const float v = in.GetPadAxis(static_cast<PadAxis>(b.code), in.PlayerPad());
      if (!(b.deadZone > 0) && b.curve == 1) return v;
      const float a = std::fabs(v);
      if (!(a > b.deadZone)) return 0;  // NaN reads as rest too
      // Travel is measured from the edge of the dead zone, so the value grows from 0 without a
      // jump. With a dead zone of 0.2 and a curve of 1.6, a stick at -0.6 has a travel of 0.4 /
      // 0.8 = 0.5, which becomes 0.33 and leaves as -0.33. The sign is put back last because a
      // fractional power of a negative number is NaN.
      const float travel = std::min(1.0f, (a - b.deadZone) / (1.0f - b.deadZone));
      return std::copysign(b.curve != 1 ? std::pow(travel, b.curve) : travel, v);
    }
    case Binding::Kind::Screen: {
      // Without a screen source installed the screen controls read as untouched.
      const float v = screen_ ? screen_(static_cast<ScreenControl>(b.code)) : 0.0f;
      if (b.analog) return std::clamp(v, -1.0f, 1.0f);
      return v != 0 ? 1.0f : 0.0f;
    }
    case Binding::Kind::Tilt: {
      // A shaken device can read more than 1, where the arcsine is undefined.
      const float x = std::clamp(in.Acceleration().x, -1.0f, 1.0f);
      // Measured from the lean the player calibrated as straight.
      float degrees = std::asin(x) * kRadToDeg - tuning_.tiltZeroDegrees;
      // The dead zone is taken off the angle as well as tested against it, so steering starts from
      // 0 at its edge. With the default 2 and 25 degrees, a lean of 13.5 past the calibrated zero
      // leaves 11.5 of 23, half the lock.
      degrees = std::fabs(degrees) < b.deadZone ? 0 : degrees - std::copysign(b.deadZone, degrees);
      if (degrees == 0) return 0;
      return std::clamp(degrees / (b.fullScale - b.deadZone), -1.0f, 1.0f);
    }
  }
  return 0;
}

ActionReading Controls::Read(const Input& in, Action a, DeviceMask devices) const {
  ActionReading r;
  if (!Valid(a)) return r;
  // A fed sample comes before holds and devices and ignores the device mask, so a replay is not
  // disturbed by what the player touches.
  if (const ActionSample* fed = FedSample(a)) return {fed->digital, fed->analog, fed->analogSet};
  const ActionSetup& setup = setups_[Index(a)];
  if (Holding(a)) {
    // A hold is reported as analog with the digital part left at 0, so a positive value wins
    // whether or not the action puts analog first. Follow then takes it at once, without the key
    // ramp.
    r.analog = holds_[Index(a)].value;
    r.analogSet = true;
    return r;
  }
  // Within a device the strongest press each way counts (two keys for one side are one press);
  // the devices then add up, so opposite presses cancel.
  constexpr size_t kDevices = static_cast<size_t>(Device::Count);
  std::array<float, kDevices> up{}, down{};
  for (const Binding& b : setup.bindings) {
    if (!(devices & DeviceBit(b.device))) continue;
    const float v = BindingValue(in, b);
    // A binding at rest does not mark the reading as analog. Otherwise an untouched stick would
    // hold steering at 0 and the arrow keys would never get through.
    if (v == 0) continue;
    if (b.analog) {
      r.analog = std::clamp(v * b.scale, setup.low, setup.high);
      r.analogSet = true;
      continue;
    }
    const size_t d = static_cast<size_t>(b.device);
    // Right and D together give the keyboard 1, not 2. The keyboard's right and the screen's left
    // arrow then sum to 1 - 1 = 0, while two devices pressing the same way sum to 2 and are
    // clamped to the action's range.
    if (b.scale >= 0) up[d] = std::max(up[d], b.scale);
    else down[d] = std::max(down[d], -b.scale);
  }
  float sum = 0;
  for (size_t d = 0; d < kDevices; ++d) sum += up[d] - down[d];
  r.digital = std::clamp(sum, setup.low, setup.high);
  return r;
}

namespace {
// Unless the action puts analog first, the larger value wins: a trigger at 0.4 loses to a digital
// press of 1.
bool AnalogWins(const ActionSetup& setup, const ActionReading& r) {
  return r.analogSet && (setup.analogFirst || r.analog > r.digital);
}
}  // namespace

// The momentary value without any ramp; Follow is the one that smooths key presses over time.
float Controls::Value(const Input& in, Action a, DeviceMask devices) const {
  const ActionReading r = Read(in, a, devices);
  return AnalogWins(Setup(a), r) ? r.analog : r.digital;
}

bool Controls::Held(const Input& in, Action a, DeviceMask devices) const {
  // Compares the size, so steering to either side counts as held from half way on.
  return std::fabs(Value(in, a, devices)) >= 0.5f;
}

bool Controls::Pressed(const Input& in, Action a, DeviceMask devices) const {
  if (!Valid(a)) return false;
  if (const ActionSample* fed = FedSample(a)) return fed->pressed;
  const HeldValue& h = holds_[Index(a)];
  // A hold counts as pressed on its first frame only, and only if its value would also read as
  // held.
  if (Holding(a)) return frame_ == h.after + 1 && std::fabs(h.value) >= 0.5f;
  // Only keys and pad buttons start a press here. An axis, the tilt or a screen control can make
  // Held true without Pressed ever reporting it.
  for (const Binding& b : setups_[Index(a)].bindings) {
    if (!(devices & DeviceBit(b.device))) continue;
    if (b.kind == Binding::Kind::Key && in.GetKeyDown(static_cast<Key>(b.code))) return true;
    if (b.kind == Binding::Kind::PadButton && in.GetPadButtonDown(static_cast<PadButton>(b.code), in.PlayerPad())) return true;
  }
  return false;
}

bool Controls::Released(const Input& in, Action a, DeviceMask devices) const {
  if (!Valid(a)) return false;
  if (const ActionSample* fed = FedSample(a)) return fed->released;
  const HeldValue& h = holds_[Index(a)];
  if (Holding(a)) return false;
  // True on the one frame after the hold's last. Requiring last to be greater than after leaves
  // out a hold that covered no frame at all, such as the record of an action whose two numbers are
  // equal.
  if (frame_ == h.last + 1 && h.last > h.after && std::fabs(h.value) >= 0.5f) return true;
  for (const Binding& b : setups_[Index(a)].bindings)
    if ((devices & DeviceBit(b.device)) && b.kind == Binding::Kind::Key && in.GetKeyUp(static_cast<Key>(b.code)))
      return true;
  return false;
}

float Controls::Follow(Action a, float current, const ActionReading& r, float dt) const {
  const ActionSetup& setup = Setup(a);
  // Analog input already moves as smoothly as the player's hand, so it is passed on without a
  // ramp. The same goes for digital input when no rise rate is set.
  if (AnalogWins(setup, r)) return r.analog;
  if (!(setup.rise > 0)) return r.digital;
  // Steering at 0.5 to the right with the left key down has a target of -1, so it first comes back
  // at the return rate. With a frame of 0.02 s that is 5 * 0.02 = 0.1 a frame, and once past the
  // middle it moves out at 2.5 * 0.02 = 0.05.
  const float target = r.digital;
  // Back towards rest (or through it) at the return rate, out towards a press at the rise rate.
  const bool returning = target == 0 || target * current < 0 || std::fabs(target) < std::fabs(current);
  return MoveTowards(current, target, (returning ? setup.fall : setup.rise) * dt);
}

// ---- recording ------------------------------------------------------------------------------------

Controls::Frame Controls::Sample(const Input& in, const Masks& devices) const {
  Frame out{};
  for (size_t i = 0; i < out.size(); ++i) {
    const Action a = static_cast<Action>(i);
    const ActionReading r = Read(in, a, devices[i]);
    // Digital and analog parts are stored apart, not as one value, because Follow needs to know
    // which of them won to ramp a replay as it ramped the original. Holds and fed samples are
    // already worked in, as Read and the two edge tests look at them first.
    out[i] = {r.digital, r.analog, r.analogSet, Pressed(in, a, devices[i]), Released(in, a, devices[i])};
  }
  return out;
}

// ---- holds ----------------------------------------------------------------------------------------

void Controls::Hold(Action a, float value, int frames) {
  if (!Valid(a)) return;
  HeldValue& h = holds_[Index(a)];
  if (frames <= 0) {
    // Ends a running hold with the current frame, which still reads as held; Released then reports
    // it on the next one.
    if (Holding(a)) h.last = frame_;
    return;
  }
  const ActionSetup& setup = setups_[Index(a)];
  // Kept within the action's range here, since Read hands a held value out as it is.
  h.value = std::clamp(value, setup.low, setup.high);
  // The hold begins on the next frame, so code that reads the action before and after this call
  // within one frame gets the same story. Hold with 3 frames at frame 10 is held on frames 11 to
  // 13, pressed on 11 and released on 14.
  h.after = frame_;
  h.last = frame_ + frames;
}

bool Controls::Holding(Action a) const {
  if (!Valid(a)) return false;
  const HeldValue& h = holds_[Index(a)];
  // The starting frame is left out and the last one included, which makes the length exactly the
  // number of frames asked for.
  return frame_ > h.after && frame_ <= h.last;
}

}  // namespace eng
