// Turns the pointer (mouse or fingers) inside an on-screen area into move, swipe and zoom events,
// for the garage's and paint mode's views to turn and zoom the car by.
#pragma once

#include "engine/draw2d.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/scene_object.h"
#include "engine/signal.h"
#include "engine/ui.h"

namespace Zev {

/// On an object under a canvas. While the primary pointer is held after pressing inside
/// `touchOverlay`, each frame raises onMove with the pointer's movement since the last frame (screen
/// pixels, y up), or onZoom while two fingers are down and someone listens to it; letting go raises
/// onSwipe with the last frame's movement. The pointer leaving the area ends the gesture with no
/// swipe. Without an overlay (or a canvas above) the whole screen reacts. The newest enabled
/// detector is Instance(); null when none is enabled.
class GestureDetector : public eng::Component {
  ENG_TYPE(GestureDetector, eng::Component)
public:
  eng::Ref<eng::ui::RectBox> touchOverlay;  // the only area that reacts (set in the scene)

  eng::Signal<eng::Vec2> onMove;   // pixels moved this frame while held
  eng::Signal<eng::Vec2> onSwipe;  // pixels moved in the last frame before letting go
  eng::Signal<float> onZoom;       // finger spacing lost this frame, pixels: positive when pinching

  static GestureDetector* Instance();

  /// One frame of pointer input; `area` is the reacting rectangle in screen pixels, null for the
  /// whole screen. OnFrame calls it with the frame's input and the overlay's resolved rectangle.
  void Track(const eng::Input& input, const eng::Rect* area);
  bool IsPressed() const { return isPressed_; }

  void OnSetUp() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<GestureDetector>& t);

private:
  eng::ui::Canvas* canvas_ = nullptr;
  eng::Vec2 prevTouchPosition_;
  bool isPressed_ = false;
  bool wasHeld_ = false;  // the primary pointer was down last frame
};

}  // namespace Zev
