// The pop-up that fades in, holds, fades out and closes itself.
#include "ads/TimedPopup.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"

void TimedPopup::Describe(eng::TypeBuilder<TimedPopup>& t) {
  t.Field("durationSeconds", &TimedPopup::durationSeconds).Field("fadeTime", &TimedPopup::fadeTime);
}

void TimedPopup::SetAlpha() {
  if (!group) return;
  // A fade of no length is already at its end: shown while the timer is not below zero.
  group->alpha = fadeTime > 0 ? std::clamp(timer / fadeTime, 0.0f, 1.0f) : (timer >= 0 ? 1.0f : 0.0f);
}

void TimedPopup::OnEnable() {
  group = Owner().Get<eng::ui::CanvasGroup>();
  if (!group) eng::log::Error("TimedPopup on " + Owner().Path() + ": no CanvasGroup to fade");
  // Hidden until the fade begins, so the panel does not flash at full for the first frame.
  timer = 0;
  if (group) group->alpha = fadeTime > 0 ? 0.0f : 1.0f;
  if (routine_) StopRoutine(routine_);
  routine_ = StartRoutine(Show());
}

void TimedPopup::OnDisable() {
  // Disabling the component alone does not stop its routines.
  if (routine_) StopRoutine(routine_);
  routine_ = 0;
}

eng::Routine TimedPopup::Show() {
  co_await eng::Wait::NextFrame();
  timer = 0;
  const float fixedStep = World().Time().fixedDeltaTime;
  const float step = fixedStep > 0 ? fixedStep : 0.02f;  // a fade must always move on
  if (fadeTime > 0) {
    while (timer <= fadeTime) {
      timer += step;
      SetAlpha();
      co_await eng::Wait::FixedStep();
    }
  } else {
    SetAlpha();
  }
  co_await eng::Wait::Seconds(durationSeconds);
  if (fadeTime > 0) {
    while (timer >= 0) {
      timer -= step;
      SetAlpha();
      co_await eng::Wait::FixedStep();
    }
  } else {
    timer = -1;
    SetAlpha();
  }
  routine_ = 0;
  Owner().SetActive(false);
}
