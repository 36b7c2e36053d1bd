// The frame's input state: edges, the mouse standing in as a touch, axes, tilt emulation.
#include "engine/input.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
bool Ending(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }
}  // namespace

// Has to run before the frame's new events are fed in, since edges are the difference between the
// current and previous state. A key pressed and released within frame 1 reads as down in frame 1
// and as released in frame 2.
void Input::BeginFrame() {
  // What the game saw last frame becomes the previous state; releases held back for a press
  // that came and went within one frame land now.
  for (int k = 0; k < kKeys; ++k) {
    // The copy must come before the held-back release; the other way round the previous state
    // would lose the press and no release edge would show.
    prevDown_[k] = down_[k];
    if (releaseNext_[k]) down_[k] = releaseNext_[k] = false;
  }
  for (int b = 0; b < 3; ++b) {
    prevMouse_[b] = mouse_[b];
    if (mouseReleaseNext_[b]) mouse_[b] = mouseReleaseNext_[b] = false;
  }
  prevMousePosition_ = mousePosition_;
  wheel_ = 0;
  typed_.clear();
  for (Pad& p : pads_) std::copy(std::begin(p.buttons), std::end(p.buttons), std::begin(p.prevButtons));

  // While the mouse stands in as a touch it occupies index 0. UpdateMouseTouch looks after that
  // entry, so the steps below start behind it.
  const size_t first = mouseTouch_ ? 1 : 0;
  // An ended touch has been visible for one frame by now and can go.
  touches_.erase(std::remove_if(touches_.begin() + static_cast<std::ptrdiff_t>(first), touches_.end(),
                                [](const Touch& t) { return Ending(t.phase); }),
                 touches_.end());
  for (size_t i = first; i < touches_.size(); ++i) {
    touches_[i].phase = TouchPhase::Stationary;
    touches_[i].deltaPosition = {};
  }
  // Held-back ends are applied after the reset to Stationary, which would otherwise overwrite
  // their phase.
  for (const Touch& ended : endNext_) {
    for (size_t i = first; i < touches_.size(); ++i)
      if (touches_[i].fingerId == ended.fingerId) {
        touches_[i].phase = ended.phase;
        touches_[i].deltaPosition = ended.position - touches_[i].position;
        touches_[i].position = ended.position;
      }
  }
  endNext_.clear();
  // Comes last because it works from the mouse state and previous position updated above.
  UpdateMouseTouch();
}

// Index 0 and indices out of range are ignored.
void Input::SetKey(Key k, bool down) {
  const int i = Index(k);
  if (i <= 0 || i >= kKeys) return;
  if (down) {
    down_[i] = true;
    // Press, release and press again in one frame leaves the key held, so the pending release is
    // dropped.
    releaseNext_[i] = false;
  } else if (down_[i] && !prevDown_[i]) {
    releaseNext_[i] = true;  // pressed this frame: the game still sees the press
  } else {
    down_[i] = false;
  }
}

void Input::SetMouseButton(MouseButton b, bool down) {
  const int i = static_cast<int>(b);
  if (i < 0 || i >= 3) return;
  if (down) {
    mouse_[i] = true;
    mouseReleaseNext_[i] = false;
  } else if (mouse_[i] && !prevMouse_[i]) {
    mouseReleaseNext_[i] = true;
  } else {
    mouse_[i] = false;
  }
  UpdateMouseTouch();
}

// Goes through the setters, so a key pressed this frame is still seen before it is released. Pads
// and touches are not affected.
void Input::ReleaseAll() {
  for (int k = 1; k < kKeys; ++k) SetKey(static_cast<Key>(k), false);
  for (int b = 0; b < 3; ++b) SetMouseButton(static_cast<MouseButton>(b), false);
}

void Input::SetMousePosition(Vec2 p) {
  mousePosition_ = p;
  UpdateMouseTouch();
}

void Input::SetMouseAsTouch(bool on) {
  mouseAsTouch_ = on;
  UpdateMouseTouch();
}

void Input::UpdateMouseTouch() {
  const bool held = mouse_[0], was = prevMouse_[0];
  if (!mouseAsTouch_ || (!held && !was)) {
    if (mouseTouch_) touches_.erase(touches_.begin());
    mouseTouch_ = false;
    return;
  }
  Touch t;
  t.fingerId = 0;
  t.position = mousePosition_;
  if (held && !was) {
    t.phase = TouchPhase::Began;
  } else {
    // Measured from the position at the start of the frame, so several mouse moves add up without
    // being summed.
    t.deltaPosition = mousePosition_ - prevMousePosition_;
    if (!held) t.phase = TouchPhase::Ended;
    else t.phase = t.deltaPosition == Vec2{} ? TouchPhase::Stationary : TouchPhase::Moved;
  }
  if (mouseTouch_) touches_.front() = t;
  else touches_.insert(touches_.begin(), t);
  mouseTouch_ = true;
}

// Folds several events for one finger into a single touch per frame without losing its press or
// its end.
void Input::SetTouch(const Touch& t) {
  touchScreenSeen_ = true;
  const size_t first = mouseTouch_ ? 1 : 0;
  auto it = std::find_if(touches_.begin() + static_cast<std::ptrdiff_t>(first), touches_.end(),
                         [&](const Touch& x) { return x.fingerId == t.fingerId; });
  if (it == touches_.end()) {
    if (Ending(t.phase)) return;  // the end of a touch never seen
    Touch added = t;              // a move without its press still starts a touch
    added.phase = TouchPhase::Began;
    added.deltaPosition = {};
    touches_.push_back(added);
    return;
  }
  if (t.phase == TouchPhase::Began && Ending(it->phase)) {
    *it = t;  // the finger ended and touched again within one frame
    it->deltaPosition = {};
    return;
  }
  if (Ending(t.phase) && it->phase == TouchPhase::Began) {
    endNext_.push_back(t);  // the press shows this frame, the end the next
    return;
  }
  // The step is added before the position is overwritten: moves of 3 and then 4 in one frame give
  // 7. A touch that began this frame keeps a delta of zero.
  if (it->phase != TouchPhase::Began) it->deltaPosition = it->deltaPosition + (t.position - it->position);
  it->position = t.position;
  // A Began touch that moves stays Began for the frame, so its start isn't hidden.
  if (Ending(t.phase)) it->phase = t.phase;
  else if (t.phase == TouchPhase::Moved && it->phase == TouchPhase::Stationary) it->phase = TouchPhase::Moved;
}

void Input::SetPadConnected(int pad, bool connected) {
  if (pad < 0 || pad >= kPads) return;
  if (!connected) pads_[pad] = Pad{};  // nothing stays held on a pad that went away
  pads_[pad].connected = connected;
}

void Input::SetPadButton(int pad, PadButton b, bool down) {
  const int i = static_cast<int>(b);
  if (pad < 0 || pad >= kPads || i < 0 || i >= static_cast<int>(PadButton::Count)) return;
  pads_[pad].buttons[i] = down;
}

void Input::SetPadAxis(int pad, PadAxis a, float value) {
  const int i = static_cast<int>(a);
  if (pad < 0 || pad >= kPads || i < 0 || i >= static_cast<int>(PadAxis::Count)) return;
  const bool trigger = a == PadAxis::LeftTrigger || a == PadAxis::RightTrigger;
  // Triggers run from 0 to 1, sticks from -1 to 1.
  pads_[pad].axes[i] = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
}

bool Input::GetPadButton(PadButton b, int pad) const {
  const int i = static_cast<int>(b);
  if (!PadConnected(pad) || i < 0 || i >= static_cast<int>(PadButton::Count)) return false;
  return pads_[pad].buttons[i];
}

bool Input::GetPadButtonDown(PadButton b, int pad) const {
  const int i = static_cast<int>(b);
  if (!PadConnected(pad) || i < 0 || i >= static_cast<int>(PadButton::Count)) return false;
  return pads_[pad].buttons[i] && !pads_[pad].prevButtons[i];
}

// Looks for new presses, not held inputs; stick and trigger movement doesn't count.
bool Input::AnyPressed() const {
  for (int k = 0; k < kKeys; ++k)
    if (down_[k] && !prevDown_[k]) return true;
  for (int b = 0; b < 3; ++b)
    if (mouse_[b] && !prevMouse_[b]) return true;
  for (const Pad& p : pads_) {
    if (!p.connected) continue;
    for (int b = 0; b < static_cast<int>(PadButton::Count); ++b)
      if (p.buttons[b] && !p.prevButtons[b]) return true;
  }
  return std::any_of(touches_.begin(), touches_.end(), [](const Touch& t) { return t.phase == TouchPhase::Began; });
}

float Input::GetPadAxis(PadAxis a, int pad) const {
  const int i = static_cast<int>(a);
  if (!PadConnected(pad) || i < 0 || i >= static_cast<int>(PadAxis::Count)) return 0;
  return pads_[pad].axes[i];
}

// The range outside the zone is stretched so that output starts at 0 at its edge instead of
// jumping. With a zone of 0.2, an input of 0.6 gives 0.5 and -0.6 gives -0.5.
float Input::ApplyDeadZone(float value) {
  const float a = std::fabs(value);
  if (!(a > kDeadZone)) return 0;  // NaN reads as rest too
  return std::copysign(std::min(1.0f, (a - kDeadZone) / (1.0f - kDeadZone)), value);
}

// The lowest connected index wins; null when no pad is connected.
const Input::Pad* Input::FirstPad() const {
  for (const Pad& p : pads_)
    if (p.connected) return &p;
  return nullptr;
}

namespace {
// Opposite keys held together cancel to 0.
float KeyPair(bool plus, bool minus) { return (plus ? 1.0f : 0.0f) - (minus ? 1.0f : 0.0f); }
}  // namespace

// Sources are summed and then limited: the right key with the stick at -0.4 after its dead zone
// gives 0.6, while key and D-pad together still give 1.
float Input::HorizontalAxis() const {
  float v = KeyPair(GetKey(Key::Right) || GetKey(Key::D), GetKey(Key::Left) || GetKey(Key::A));
  if (const Pad* p = FirstPad()) {
    v += ApplyDeadZone(p->axes[static_cast<int>(PadAxis::LeftX)]);
    v += KeyPair(p->buttons[static_cast<int>(PadButton::DpadRight)], p->buttons[static_cast<int>(PadButton::DpadLeft)]);
  }
  return std::clamp(v, -1.0f, 1.0f);
}

float Input::VerticalAxis() const {
  float v = KeyPair(GetKey(Key::Up) || GetKey(Key::W), GetKey(Key::Down) || GetKey(Key::S));
  if (const Pad* p = FirstPad()) {
    v += ApplyDeadZone(p->axes[static_cast<int>(PadAxis::LeftY)]);
    v += KeyPair(p->buttons[static_cast<int>(PadButton::DpadUp)], p->buttons[static_cast<int>(PadButton::DpadDown)]);
  }
  return std::clamp(v, -1.0f, 1.0f);
}

// Without a sensor, E and Q lean the gravity direction to either side; with neither or both held
// it is (0, -1, 0).
Vec3 Input::Acceleration() const {
  if (hasAccelerometer_) return acceleration_;
  const float tilt = KeyPair(GetKey(Key::E), GetKey(Key::Q)) * kEmulatedTiltDegrees * kDegToRad;
  return {std::sin(tilt), -std::cos(tilt), 0};
}

// The negated test also turns away a NaN duration.
void Input::Rumble(float strength, float seconds, int pad) {
  if (pad < 0 || pad >= kPads || !(seconds > 0)) return;
  rumbles_.push_back({pad, std::clamp(strength, 0.0f, 1.0f), seconds});
}

// The swap leaves the queue empty, so a request is handed out once.
std::vector<Input::RumbleRequest> Input::TakeRumbles() {
  std::vector<RumbleRequest> out;
  out.swap(rumbles_);
  return out;
}

}  // namespace eng
