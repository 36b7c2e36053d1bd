// Fades of a UI group's opacity: a timed linear fade in or out, and a smoothed approach to a value.
#pragma once

#include "engine/routine.h"
#include "engine/scene_object.h"

namespace eng::ui {
class CanvasGroup;
}

/// Fades the CanvasGroup on its object in or out each time it is enabled: after `delayTime`
/// seconds of holding the start opacity, a linear fade over `fadeDuration` seconds of game time
/// that ends exactly at the end opacity. Enabling it again (or Play) restarts the fade from the
/// start; only one fade ever runs, so a restart never doubles the speed.
///
/// A dialog that the DialogStack covers is covered through the CanvasGroup of its root: put the
/// fader on the dialog's inner box (with a group of its own) so the fade and the covering each
/// own one opacity and the two multiply.
class CanvasGroupFader : public eng::Component {
  ENG_TYPE(CanvasGroupFader, eng::Component)
public:
  enum class FadeType : int { FADE_IN = 0, FADE_OUT = 1 };
  FadeType type = FadeType::FADE_IN;
  float fadeDuration = 1;  // seconds; 0 or less jumps to the end opacity
  float delayTime = 0;     // seconds the start opacity holds before the fade
  /// Real seconds instead of game seconds: a fade on the pause menu, where game time stands still.
  bool unscaledTime = false;

  /// The fade's progress: 0 at its start, past 1 once it has ended.
  float value = 0;

  /// The opacity for progress `p`: FADE_IN 0 before the start, then min(p, 1); FADE_OUT the
  /// opposite.
  static float Opacity(FadeType type, float p);
  /// Restarts the fade from the beginning (what enabling does).
  void Play();
  /// Whether a fade is running (waiting out its delay or fading).
  bool Fading() const { return routine_ != 0; }

  void OnEnable() override;
  void OnDisable() override;
  static void Describe(eng::TypeBuilder<CanvasGroupFader>& t);

private:
  eng::Routine Fade();
  void Apply();
  eng::RoutineId routine_ = 0;
};

/// Moves the CanvasGroup's opacity from `startValue` towards `endValue` while enabled, by
/// critically damped smoothing with smoothing time `durationTime` (seconds); back at
/// `startValue` when disabled. A smoothing time of 0 or less puts it at `endValue` at once.
class CanvasGroupShower : public eng::Component {
  ENG_TYPE(CanvasGroupShower, eng::Component)
public:
  float durationTime = 1;
  float startValue = 0;
  float endValue = 1;

  float Current() const { return current_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<CanvasGroupShower>& t);

private:
  void Apply();
  float current_ = 0;
  float velocity_ = 0;
};
