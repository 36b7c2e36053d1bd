// A pop-up panel that fades in, stays a while, fades out and closes itself.
#pragma once

#include "engine/routine.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

/// On a panel with a canvas group. Each enabling of its object starts the show from the beginning:
/// one frame's wait, a fade in over fadeTime seconds of fixed steps, durationSeconds of scaled time,
/// a fade out over the same steps, then it deactivates its own object. A fadeTime of 0 or less
/// shows and hides the panel at once. Without a canvas group it logs an error and only times the
/// show.
class TimedPopup : public eng::Component {
  ENG_TYPE(TimedPopup, eng::Component)
public:
  float durationSeconds = 60;  // seconds the panel stays fully shown
  float fadeTime = 1;          // seconds of each fade

  float timer = 0;                       // run time: seconds into the current fade
  eng::Ref<eng::ui::CanvasGroup> group;  // run time: the canvas group of its own object

  void OnEnable() override;
  void OnDisable() override;
  static void Describe(eng::TypeBuilder<TimedPopup>& t);

private:
  eng::Routine Show();
  void SetAlpha();
  eng::RoutineId routine_ = 0;
};
