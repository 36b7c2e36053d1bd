// The two opacity fades of the UI widgets.
#include "ui/Faders.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/ui.h"

namespace {
eng::ui::CanvasGroup* GroupOf(eng::Component& c, const char* who) {
  eng::ui::CanvasGroup* group = c.Owner().Get<eng::ui::CanvasGroup>();
  if (!group) eng::log::Warning(std::string(who) + " on " + c.Owner().Path() + ": no CanvasGroup to fade");
  return group;
}
}  // namespace

// ---- CanvasGroupFader ---------------------------------------------------------------------------

void CanvasGroupFader::Describe(eng::TypeBuilder<CanvasGroupFader>& t) {
  t.Field("type", &CanvasGroupFader::type).Field("fadeDuration", &CanvasGroupFader::fadeDuration);
  t.Field("delayTime", &CanvasGroupFader::delayTime).Field("unscaledTime", &CanvasGroupFader::unscaledTime);
  t.Method("Play", &CanvasGroupFader::Play);
}

float CanvasGroupFader::Opacity(FadeType type, float p) {
  const float in = p < 0 ? 0.0f : std::min(p, 1.0f);
  return type == FadeType::FADE_IN ? in : 1 - in;
}

void CanvasGroupFader::Apply() {
  if (eng::ui::CanvasGroup* group = Owner().Get<eng::ui::CanvasGroup>()) group->alpha = Opacity(type, value);
}

void CanvasGroupFader::Play() {
  // A fade already running stops first: two would each add their step to the one progress.
  if (routine_) StopRoutine(routine_);
  routine_ = 0;
  value = 0;
  if (!GroupOf(*this, "CanvasGroupFader")) return;
  if (!Owner().ActiveInHierarchy()) return;
  routine_ = StartRoutine(Fade());
}

eng::Routine CanvasGroupFader::Fade() {
  Apply();
  if (delayTime > 0) co_await (unscaledTime ? eng::Wait::RealSeconds(delayTime) : eng::Wait::Seconds(delayTime));
  while (true) {
    Apply();
    if (value < 0 || value > 1) break;
    co_await eng::Wait::NextFrame();
    // A fade of no length ends at once rather than dividing by zero.
    const float dt = unscaledTime ? World().Time().unscaledDeltaTime : World().Time().deltaTime;
    value = fadeDuration > 0 ? value + dt / fadeDuration : 2.0f;
    if (!std::isfinite(value)) value = 2.0f;
  }
  routine_ = 0;
}

void CanvasGroupFader::OnEnable() { Play(); }

void CanvasGroupFader::OnDisable() {
  // Disabling the component alone does not stop its routines: stop the fade by hand.
  if (routine_) StopRoutine(routine_);
  routine_ = 0;
}

// ---- CanvasGroupShower --------------------------------------------------------------------------

void CanvasGroupShower::Describe(eng::TypeBuilder<CanvasGroupShower>& t) {
  t.Field("durationTime", &CanvasGroupShower::durationTime).Field("startValue", &CanvasGroupShower::startValue);
  t.Field("endValue", &CanvasGroupShower::endValue);
}

void CanvasGroupShower::Apply() {
  if (eng::ui::CanvasGroup* group = Owner().Get<eng::ui::CanvasGroup>()) group->alpha = current_;
}

void CanvasGroupShower::OnEnable() {
  current_ = startValue;
  velocity_ = 0;
  if (GroupOf(*this, "CanvasGroupShower")) Apply();
}

void CanvasGroupShower::OnDisable() {
  current_ = startValue;
  velocity_ = 0;
  Apply();
}

void CanvasGroupShower::OnFrame() {
  if (!(durationTime > 0)) {
    // No smoothing time: at the end value at once (smoothing would divide by it).
    current_ = endValue;
    velocity_ = 0;
    Apply();
    return;
  }
  current_ = eng::SmoothDamp(current_, endValue, velocity_, durationTime, std::numeric_limits<float>::infinity(),
                             World().Time().deltaTime);
  Apply();
}
