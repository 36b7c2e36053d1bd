// The player's side of the controls table: press-to-bind with its conflict rule, the feel
// settings (dead zone, steering sensitivity, key ramp, tilt rest) and the bindings' stored text.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/controls.h"
#include "engine/log.h"
#include "engine/settings_store.h"

namespace eng {

namespace {

// Names in enum order; they are the stored text, so a key keeps its name when the enum grows.
constexpr const char* kKeyNames[] = {
    "Unknown", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T",
    "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Space", "Enter", "Escape",
    "Backspace", "Tab", "Delete", "Home", "End", "Left", "Right", "Up", "Down", "LeftShift", "RightShift",
    "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",
    "F11", "F12"};
// The index of a name is the enum value stored as the binding's code, so a key added to the enum
// without its name stops the build here.
static_assert(std::size(kKeyNames) == static_cast<size_t>(Key::Count));

constexpr const char* kButtonNames[] = {"South", "East", "West", "North", "Back", "Guide", "Start", "LeftStick",
                                        "RightStick", "LeftShoulder", "RightShoulder", "DpadUp", "DpadDown",
                                        "DpadLeft", "DpadRight"};
static_assert(std::size(kButtonNames) == static_cast<size_t>(PadButton::Count));

constexpr const char* kAxisNames[] = {"LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger"};
static_assert(std::size(kAxisNames) == static_cast<size_t>(PadAxis::Count));

// What the screen shows for the gamepad's parts (the stored names are one word each).
constexpr const char* kButtonLabels[] = {"Pad south",      "Pad east",        "Pad west",     "Pad north",
                                         "Pad back",       "Pad guide",       "Pad start",    "Left stick press",
                                         "Right stick press", "Left shoulder", "Right shoulder", "D-pad up",
                                         "D-pad down",     "D-pad left",      "D-pad right"};
constexpr const char* kAxisLabels[] = {"Left stick X",  "Left stick Y",  "Right stick X",
                                       "Right stick Y", "Left trigger",  "Right trigger"};

// The returned index doubles as the enum value, since the tables follow enum order. The match is
// exact and case-sensitive; an unknown name gives nullopt.
template <size_t N>
std::optional<uint16_t> FindName(const char* const (&names)[N], std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<uint16_t>(i);
  return std::nullopt;
}

// Relies on the four stick axes coming before the two triggers in PadAxis.
bool IsStick(uint16_t axis) { return axis <= static_cast<uint16_t>(PadAxis::RightY); }

// Screen and tilt bindings fail this test, which is how they stay out of remapping and of the
// stored text.
bool OnPlayerDevice(const Binding& b) { return b.device == Device::Keyboard || b.device == Device::Gamepad; }

// A menu action and a driving action may use the same input, while an Everywhere action clashes
// with both.
bool Sharing(ActionContext a, ActionContext b) {
  return a == b || a == ActionContext::Everywhere || b == ActionContext::Everywhere;
}

/// Whether `b` is in the slot: its device, and for a digital binding the slot's direction (an
/// axis serves both directions of its action).
bool InSlot(const BindSlot& slot, const Binding& b) {
  if (b.device != slot.device) return false;
  // A scale of 0 counts as the positive direction.
  return b.analog || (b.scale < 0 ? -1 : 1) == slot.sign;
}

// Scale is left out on purpose of the comparison: the two directions of one stick axis are the
// same input.
bool SameInput(const Binding& a, const Binding& b) {
  return a.kind == b.kind && a.code == b.code && a.device == b.device;
}

std::string Number(float v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : "0";
}

// The whole text has to be one finite number, so "1.5x", "" and "inf" are refused. `out` may have
// been written even when this returns false.
bool ParseNumber(std::string_view text, float& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Empty parts are kept and there is always at least one, so callers may read part 0 unchecked:
// "key:A" gives "key" and "A", "" gives one empty part. The parts are views into `text` and must
// not outlive it.
std::vector<std::string_view> Split(std::string_view text, char by) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(by, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

constexpr std::string_view kStorePrefix = "Bindings_";

}  // namespace

// An action not listed here counts as Driving, so a new menu action has to be added or it will
// clash with driving inputs instead of menu ones.
ActionContext Controls::ContextOf(Action a) {
  switch (a) {
    case Action::MenuUp: case Action::MenuDown: case Action::MenuLeft: case Action::MenuRight:
    case Action::MenuConfirm: case Action::MenuBack:
      return ActionContext::Menu;
    case Action::Screenshot: return ActionContext::Everywhere;
    default: return ActionContext::Driving;
  }
}

std::vector<Binding> Controls::SlotBindings(const BindSlot& slot) const {
  std::vector<Binding> out;
  for (const Binding& b : Setup(slot.action).bindings)
    if (InSlot(slot, b)) out.push_back(b);
  return out;
}

// Returns the first action, in enum order, that already uses the input in a context shared with
// the slot's action. That can be the slot's own action: a key on steer-right offered to steer-left
// reports Steer.
std::optional<Action> Controls::ConflictFor(const BindSlot& slot, const Binding& b) const {
  for (int i = 0; i < kActions; ++i) {
    const Action other = static_cast<Action>(i);
    if (!Sharing(ContextOf(other), ContextOf(slot.action))) continue;
    for (const Binding& ob : Setup(other).bindings) {
      if (!SameInput(ob, b)) continue;
      if (other == slot.action && InSlot(slot, ob)) continue;  // the slot's own: binding it again changes nothing
      return other;
    }
  }
  return std::nullopt;
}

// Nothing in the table changes until both the device check and the conflict check have passed;
// `ok` is set after the insert. On a clash the caller gets the other action in `conflict` and the
// old bindings stay.
RemapResult Controls::Remap(const BindSlot& slot, Binding b) {
  RemapResult result;
  // The last test compares two booleans: a keyboard binding must be a key, and a gamepad binding
  // must not be one.
  if (b.device != slot.device || !OnPlayerDevice(b) ||
      (b.device == Device::Keyboard) != (b.kind == Binding::Kind::Key)) {
    log::Warning(std::string("Controls: a ") + (b.device == Device::Gamepad ? "gamepad" : "keyboard") +
                 " binding cannot go in another device's slot of " + Name(slot.action));
    return result;
  }
  if (const std::optional<Action> clash = ConflictFor(slot, b)) {
    result.conflict = clash;
    return result;
  }
  if (b.kind == Binding::Kind::PadAxis) {
    // The axis keeps the feel settings: a stick gets the player's dead zone (and, steering, the
    // curve); a trigger reads from its rest.
    b.deadZone = IsStick(b.code) ? tuning_.padDeadZone : 0;
    // The loop below takes the curve from the default table, not from the binding being replaced,
    // so repeated remaps don't compound the sensitivity. A default curve of 1.5 at sensitivity 2
    // becomes 0.75, and 0.25 is the floor.
    b.curve = 1;
    if (slot.action == Action::Steer)
      for (const Binding& d : Defaults(Action::Steer).bindings)
        if (d.kind == Binding::Kind::PadAxis) b.curve = std::max(0.25f, d.curve / tuning_.steerSensitivity);
    // The pushed direction times the slot's direction decides whether the axis is inverted.
    // Pushing left (-1) for the -1 slot gives +1, so left stays negative; pushing left for the +1
    // slot gives -1 and flips it. The size of the incoming scale is dropped.
    b.scale = std::copysign(1.0f, b.scale) * static_cast<float>(slot.sign);
  } else {
    // A key or button has no direction of its own, so the slot's sign becomes its whole value.
    b.scale = static_cast<float>(slot.sign);
  }
  std::vector<Binding>& list = setups_[static_cast<size_t>(slot.action)].bindings;
  // An axis replaces the slot's axes and its direction's buttons; a key or button only the
  // direction's keys or buttons, so remapping steer-left to a button keeps the stick.
  std::erase_if(list, [&](const Binding& ob) { return InSlot(slot, ob) && (b.analog || !ob.analog); });
  // Player-device bindings come first in the table, so the analog ones keep their order of winning.
  auto at = std::find_if(list.begin(), list.end(), [](const Binding& ob) { return !OnPlayerDevice(ob); });
  // `at` is the first screen or tilt binding, or the end of the list, so the new binding lands
  // behind the player-device ones that remain. Decode builds its list in the same order.
  list.insert(at, b);
  result.ok = true;
  return result;
}

// The feel settings survive a reset: tuning_ is applied again on top of the restored bindings.
void Controls::ResetToDefaults() {
  ResetBindings();
  SetTuning(tuning_);
}

// Reports one input per call, the first in enum order if several were pressed together. Escape is
// passed over, so it can't be bound this way. Buttons are tried before axes.
std::optional<Binding> Controls::Captured(const Input& in, Device device) {
  if (device == Device::Keyboard) {
    for (uint16_t k = 1; k < static_cast<uint16_t>(Key::Count); ++k)
      if (static_cast<Key>(k) != Key::Escape && in.GetKeyDown(static_cast<Key>(k))) return Binding::OnKey(static_cast<Key>(k));
    return std::nullopt;
  }
  if (device != Device::Gamepad) return std::nullopt;
  for (uint16_t b = 0; b < static_cast<uint16_t>(PadButton::Count); ++b)
    if (in.GetPadButtonDown(static_cast<PadButton>(b), in.PlayerPad())) return Binding::OnPadButton(static_cast<PadButton>(b));
  for (uint16_t a = 0; a < static_cast<uint16_t>(PadAxis::Count); ++a) {
    // This reads the current position, not an edge, so a stick already held past half travel is
    // captured at once. A reading of -0.7 gives scale -1; the dead zone of 0 is a placeholder that
    // Remap replaces.
    const float v = in.GetPadAxis(static_cast<PadAxis>(a), in.PlayerPad());
    if (std::fabs(v) > 0.5f) return Binding::OnPadAxis(static_cast<PadAxis>(a), 0, v < 0 ? -1.0f : 1.0f);
  }
  return std::nullopt;
}

// For keys this is also the text Encode stores, so changing a key's label changes the stored
// format. Gamepad parts have separate label tables.
std::string Controls::Label(const Binding& b) {
  switch (b.kind) {
    case Binding::Kind::Key: return b.code < std::size(kKeyNames) ? kKeyNames[b.code] : "?";
    case Binding::Kind::PadButton: return b.code < std::size(kButtonLabels) ? kButtonLabels[b.code] : "?";
    case Binding::Kind::PadAxis: return b.code < std::size(kAxisLabels) ? kAxisLabels[b.code] : "?";
    case Binding::Kind::Screen: return "Screen";
    case Binding::Kind::Tilt: return "Tilt";
  }
  return "?";
}

// Limits the settings, then derives the affected bindings from the defaults rather than from their
// present values, so calling it again with the same tuning changes nothing. Passing tuning_ itself
// is fine, since the limited copy is finished before it is assigned.
void Controls::SetTuning(const ControlTuning& t) {
  ControlTuning c;
  // The finite check comes first because clamp would let a NaN through; such a value falls back to
  // a neutral setting.
  c.padDeadZone = std::isfinite(t.padDeadZone) ? std::clamp(t.padDeadZone, 0.0f, 0.9f) : Input::kDeadZone;
  c.steerSensitivity = std::isfinite(t.steerSensitivity) ? std::clamp(t.steerSensitivity, 0.5f, 2.0f) : 1.0f;
  c.keyRamp = std::isfinite(t.keyRamp) ? std::clamp(t.keyRamp, 0.25f, 4.0f) : 1.0f;
  c.tiltZeroDegrees = std::isfinite(t.tiltZeroDegrees) ? std::clamp(t.tiltZeroDegrees, -45.0f, 45.0f) : 0.0f;
  tuning_ = c;
  const ActionSetup steer = Defaults(Action::Steer);
  float stickCurve = 1;
  for (const Binding& d : steer.bindings)
    if (d.kind == Binding::Kind::PadAxis) stickCurve = d.curve;
  for (int i = 0; i < kActions; ++i) {
    ActionSetup& s = setups_[static_cast<size_t>(i)];
    for (Binding& b : s.bindings) {
      // Triggers, keys and buttons keep their own values; the dead zone goes to the sticks of all
      // actions, the curve just to steering.
      if (b.kind != Binding::Kind::PadAxis || !IsStick(b.code)) continue;
      b.deadZone = c.padDeadZone;
      if (static_cast<Action>(i) == Action::Steer) b.curve = std::max(0.25f, stickCurve / c.steerSensitivity);
    }
  }
  ActionSetup& s = setups_[static_cast<size_t>(Action::Steer)];
  // Both rates scale together: a key ramp of 2 doubles rise and fall, 0.5 halves them.
  s.rise = steer.rise * c.keyRamp;
  s.fall = steer.fall * c.keyRamp;
}

// Tokens are joined by commas and their fields by colons, as in "key:A:-1,axis:LeftX:1:0.2:1.5",
// where the axis fields are scale, dead zone and curve. An action without player-device bindings
// gives an empty text, which Decode accepts.
std::string Controls::Encode(Action a) const {
  std::string out;
  for (const Binding& b : Setup(a).bindings) {
    if (!OnPlayerDevice(b)) continue;
    if (!out.empty()) out += ',';
    switch (b.kind) {
      case Binding::Kind::Key: out += "key:" + Label(b); break;
      case Binding::Kind::PadButton: out += std::string("button:") + kButtonNames[std::min<size_t>(b.code, std::size(kButtonNames) - 1)]; break;
      case Binding::Kind::PadAxis:
        out += std::string("axis:") + kAxisNames[std::min<size_t>(b.code, std::size(kAxisNames) - 1)] + ":" +
               Number(b.scale) + ":" + Number(b.deadZone) + ":" + Number(b.curve);
        // The axis token already holds its scale, so it must skip the suffix added below.
        continue;
      default: break;
    }
    // A scale of 1 is left out; Decode starts from 1 when the field is absent.
    if (b.scale != 1) out += ":" + Number(b.scale);
  }
  return out;
}

// All or nothing: tokens go into a separate list, and the action's bindings are replaced only
// after the last one has parsed. One bad token leaves the table untouched and returns false.
bool Controls::Decode(Action a, std::string_view text) {
  std::vector<Binding> decoded;
  auto refuse = [&](std::string_view why) {
    log::Error(std::string("Controls: the stored bindings of ") + Name(a) + " are unreadable (" + std::string(why) +
               "); keeping them as they are");
    return false;
  };
  // Empty text is a valid state, meaning that the player-device bindings are cleared.
  if (!text.empty()) {
    if (text.size() > 4096) return refuse("too long");
    for (std::string_view token : Split(text, ',')) {
      const std::vector<std::string_view> f = Split(token, ':');
      float scale = 1;
      if (f[0] == "key" || f[0] == "button") {
        if (f.size() < 2 || f.size() > 3 || (f.size() == 3 && !ParseNumber(f[2], scale))) return refuse(token);
        const std::optional<uint16_t> code = f[0] == "key" ? FindName(kKeyNames, f[1]) : FindName(kButtonNames, f[1]);
        // Code 0 is "Unknown", a name in the table but not a key that can be bound.
        if (!code || (f[0] == "key" && *code == 0)) return refuse(token);
        decoded.push_back(f[0] == "key" ? Binding::OnKey(static_cast<Key>(*code), scale)
                                        : Binding::OnPadButton(static_cast<PadButton>(*code), scale));
      } else if (f[0] == "axis") {
        float deadZone = 0, curve = 1;
        // The count is checked before any field is read; with other than five parts `code` stays
        // empty and the test below stops there.
        const std::optional<uint16_t> code = f.size() == 5 ? FindName(kAxisNames, f[1]) : std::nullopt;
        if (!code || !ParseNumber(f[2], scale) || !ParseNumber(f[3], deadZone) || !ParseNumber(f[4], curve) ||
            deadZone < 0 || deadZone >= 1 || curve <= 0)
          return refuse(token);
        decoded.push_back(Binding::OnPadAxis(static_cast<PadAxis>(*code), deadZone, scale, curve));
      } else {
        return refuse(token);
      }
    }
  }
  std::vector<Binding>& list = setups_[static_cast<size_t>(a)].bindings;
  // Screen and tilt bindings aren't in the text, so they are carried over from the current list,
  // behind the decoded ones.
  for (const Binding& b : list)
    if (!OnPlayerDevice(b)) decoded.push_back(b);
  list = std::move(decoded);
  return true;
}

// Stores only what differs from the defaults. The comparison table gets the same tuning, otherwise
// a changed dead zone would make untouched stick bindings look remapped.
bool Controls::Save(SettingsStore& store) const {
  Controls defaults;
  defaults.SetTuning(tuning_);
  bool ok = true;
  for (int i = 0; i < kActions; ++i) {
    const Action a = static_cast<Action>(i);
    const std::string key = std::string(kStorePrefix) + Name(a);
    const std::string text = Encode(a);
    if (text == defaults.Encode(a)) {
      // Back at the defaults, the old entry is removed. The store call stands before `&& ok` so
      // that an earlier failure doesn't skip it.
      if (store.Has(key)) ok = store.Delete(key) && ok;
    } else if (store.GetText(key, "\x01") != text) {
      // The fallback in the test above never equals an encoded text, so a missing entry is written
      // even when the text to store is empty.
      ok = store.SetText(key, text) && ok;
    }
  }
  return ok;
}

// An action with no stored value keeps the bindings it has now.
void Controls::Load(const SettingsStore& store) {
  for (int i = 0; i < kActions; ++i) {
    const Action a = static_cast<Action>(i);
    const StoredValue v = store.Get(std::string(kStorePrefix) + Name(a));
    if (const std::string* text = std::get_if<std::string>(&v)) {
      if (!Decode(a, *text)) setups_[static_cast<size_t>(a)].bindings = Defaults(a).bindings;
    } else if (!std::holds_alternative<std::monostate>(v)) {
      log::Error(std::string("Controls: the stored bindings of ") + Name(a) + " are not a text; using the defaults");
    }
  }
  // Decoded sticks bring the dead zone and curve from their text; applying the tuning last makes
  // the current feel settings win.
  SetTuning(tuning_);
}

}  // namespace eng
