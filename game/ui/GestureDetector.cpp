// The pointer gesture detector: press, drag, pinch and let go inside an area of the screen.
#include "ui/GestureDetector.h"

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"

namespace Zev {

namespace {

GestureDetector* gInstance = nullptr;

/// Whether a finger is on the screen (one that ended or was cancelled this frame is lifted).
bool Down(const eng::Touch& t) { return t.phase != eng::TouchPhase::Ended && t.phase != eng::TouchPhase::Canceled; }

/// The primary pointer: the left mouse button, or the first finger on a touch screen.
bool PrimaryHeld(const eng::Input& input) {
  if (input.GetMouseButton(eng::MouseButton::Left)) return true;
  return input.TouchCount() > 0 && Down(input.Touches()[0]);
}

eng::Vec2 PrimaryPosition(const eng::Input& input) {
  if (!input.GetMouseButton(eng::MouseButton::Left) && !input.GetMouseButtonUp(eng::MouseButton::Left) &&
      input.TouchCount() > 0)
    return input.Touches()[0].position;
  return input.MousePosition();
}

}  // namespace

GestureDetector* GestureDetector::Instance() { return gInstance; }

void GestureDetector::Describe(eng::TypeBuilder<GestureDetector>& t) { t.Field("touchOverlay", &GestureDetector::touchOverlay); }

void GestureDetector::OnSetUp() {
  canvas_ = Owner().FindInParents<eng::ui::Canvas>();
  if (!canvas_ && touchOverlay)
    eng::log::Info("GestureDetector have to be a child of Canvas for access to extended touch functionality.");
}

void GestureDetector::OnEnable() { gInstance = this; }

void GestureDetector::OnDisable() {
  if (gInstance == this) gInstance = nullptr;
  isPressed_ = false;
}

void GestureDetector::OnFrame() {
  const eng::Input& input = World().Single<eng::Input>();
  if (touchOverlay && canvas_) {
    const eng::Rect area = touchOverlay->ScreenRect();
    Track(input, &area);
  } else {
    Track(input, nullptr);
  }
}

void GestureDetector::Track(const eng::Input& input, const eng::Rect* area) {
  const bool held = PrimaryHeld(input);
  const bool pressedNow = held && !wasHeld_, releasedNow = !held && wasHeld_;
  wasHeld_ = held;
  const eng::Vec2 pointer = PrimaryPosition(input);
  // Outside the area the gesture ends without a swipe, and a press there starts none.
  if (area && !area->Contains(pointer)) {
    isPressed_ = false;
    return;
  }
  if (pressedNow && !isPressed_) {
    isPressed_ = true;
    prevTouchPosition_ = pointer;
  }
  if (!releasedNow) {
    if (!isPressed_) return;
    // A finger lifted this frame still shows in the list; it no longer pinches.
    const eng::Touch* fingers[3] = {};
    int down = 0;
    for (const eng::Touch& t : input.Touches())
      if (Down(t) && down < 3) fingers[down++] = &t;
    if (down == 2 && !onZoom.Empty()) {
      const eng::Touch &a = *fingers[0], &b = *fingers[1];
      const float before = ((a.position - a.deltaPosition) - (b.position - b.deltaPosition)).Length();
      const float now = (a.position - b.position).Length();
      onZoom.Emit(before - now);
    } else if (!onMove.Empty()) {
      onMove.Emit(pointer - prevTouchPosition_);
    }
    prevTouchPosition_ = pointer;
    return;
  }
  // Only a gesture that began inside the area swipes: a press from outside dragged in and let go
  // has no movement of its own to report.
  if (isPressed_ && !onSwipe.Empty()) onSwipe.Emit(pointer - prevTouchPosition_);
  isPressed_ = false;
}

}  // namespace Zev
