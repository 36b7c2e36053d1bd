/// Tweens: a value of an object (scale, local position, an image's colour) eased towards another
/// over a few seconds, for UI and object pulses.
///
///   eng::tween::ScaleBy(button, {0.1f, 0.1f, 0}, 0.4f).SetEase(eng::tween::Ease::InOutQuad).SetLoops(-1);
///
/// Who drives them: one tween system per runtime, a RuntimeSystem kept as one of the runtime's
/// single objects. It advances every tween in the render phase of each frame (after OnAfterFrame,
/// see runtime.h), so no component is needed on the target. The first tween of a runtime adds the
/// system at the end of that frame, advancing it there by that frame's time (so a tween made inside
/// another system's hook, such as a button's click in the UI pass, is safe); Install() adds it at
/// once. Installed before the UI pass and the renderer, a tween's value is drawn in the frame it is
/// computed; installed after them, one frame later.
///
/// A tween starts from the value its target has when it is made and plays at once. Time is scaled
/// game time unless SetUnscaledTime is asked (then it keeps running while the game is paused).
/// A tween ends when it completes, when it is killed, or when its target is destroyed (at once, with
/// no completion call). Handles are weak: they may outlive the tween and the runtime.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/math.h"

namespace eng {
class Runtime;
class SceneObject;
namespace ui {
class Image;
}
}  // namespace eng

namespace eng::tween {

enum class Ease : uint8_t { Linear, InQuad, OutQuad, InOutQuad, OutBack };

/// The eased fraction for a linear fraction t in 0..1 (OutBack overshoots above 1 on the way).
float Evaluate(Ease ease, float t);

enum class LoopMode : uint8_t {
  Restart,  // each loop starts again from the start value
  Yoyo,     // loops go there and back in turn
};

namespace detail {
struct Pool;
}

/// A tween, by weak handle. Every call on a tween that has ended (or on an empty handle) does
/// nothing; the setters return the handle so they chain.
class TweenHandle {
public:
  TweenHandle() = default;

  TweenHandle& SetEase(Ease ease);
  /// How many times it plays, each loop one leg of `seconds` (-1: forever; 0 counts as 1). A yoyo
  /// with an even count ends where it started.
  TweenHandle& SetLoops(int loops, LoopMode mode = LoopMode::Yoyo);
  /// Runs on real time instead of scaled game time.
  TweenHandle& SetUnscaledTime(bool unscaled = true);
  /// Called once when the last loop ends (never for an endless tween unless killed completing).
  TweenHandle& OnComplete(std::function<void()> callback);
  TweenHandle& Play();
  TweenHandle& Pause();
  /// Ends the tween where it is; with `complete`, first jumps to its end value and calls OnComplete.
  void Kill(bool complete = false);

  /// Alive and not paused.
  bool IsPlaying() const;
  /// Not yet completed, killed or ended by its target's destruction.
  bool IsAlive() const;
  explicit operator bool() const { return IsAlive(); }

private:
  friend struct detail::Pool;
  TweenHandle(std::weak_ptr<detail::Pool> pool, uint64_t id) : pool_(std::move(pool)), id_(id) {}
  std::weak_ptr<detail::Pool> pool_;
  uint64_t id_ = 0;
};

/// Scales `target` from its local scale now to that scale plus `amount`, over `seconds`.
TweenHandle ScaleBy(SceneObject& target, Vec3 amount, float seconds);
TweenHandle ScaleTo(SceneObject& target, Vec3 scale, float seconds);
/// Moves `target`'s local position (relative to its parent) by `offset`, or to `position`.
TweenHandle MoveBy(SceneObject& target, Vec3 offset, float seconds);
TweenHandle MoveTo(SceneObject& target, Vec3 position, float seconds);
/// Fades an image's colour (alpha included) to `color`. The image's object is its target.
TweenHandle ColorTo(ui::Image& image, Color color, float seconds);

/// Pauses, plays again or kills (without completing) every tween whose target is `target` (not
/// those of its children). Each returns how many tweens it changed.
int PauseAll(SceneObject& target);
int PlayAll(SceneObject& target);
int KillAll(SceneObject& target);

/// Adds the runtime's tween system now (once; later calls do nothing). Call it outside the frame,
/// before the UI and renderer are installed, to see tweened values in the frame they are computed.
void Install(Runtime& runtime);

}  // namespace eng::tween
