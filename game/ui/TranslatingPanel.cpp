// The sliding panel.
#include "ui/TranslatingPanel.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/ui.h"

void TranslatingPanel::Describe(eng::TypeBuilder<TranslatingPanel>& t) {
  t.Field("movingImmediatly", &TranslatingPanel::movingImmediatly).Field("delayBeforeHide", &TranslatingPanel::delayBeforeHide);
  t.Field("speed", &TranslatingPanel::speed);
  t.Method("Show", &TranslatingPanel::Show);
}

void TranslatingPanel::OnEnable() {
  if (eng::ui::RectBox* box = Owner().Get<eng::ui::RectBox>())
    home_ = box->anchoredPosition - offset_;
  else
    eng::log::Warning("TranslatingPanel on " + Owner().Path() + ": no RectBox to slide");
  if (movingImmediatly) Show(true);
}

void TranslatingPanel::OnDisable() {
  if (hideRoutine_) StopRoutine(hideRoutine_);
  hideRoutine_ = 0;
}

void TranslatingPanel::Begin(eng::Vec2 from, eng::Vec2 to) {
  start_ = from;
  end_ = to;
  startTime_ = World().Time().time;
  journeyLength_ = kJourney;
  isMoving_ = true;
  offset_ = from;
  Place();
}

void TranslatingPanel::Show(bool show) {
  if (show) {
    // A hide asked for earlier would otherwise fire after this show and take the panel away.
    if (hideRoutine_) StopRoutine(hideRoutine_);
    hideRoutine_ = 0;
    Begin({0, kJourney}, {0, 0});
    return;
  }
  if (hideRoutine_) return;  // one pending hide is enough; its delay runs from the first ask
  if (!Owner().ActiveInHierarchy()) return;
  hideRoutine_ = StartRoutine(HudRaceSetInactive());
}

eng::Routine TranslatingPanel::HudRaceSetInactive() {
  if (delayBeforeHide > 0) co_await eng::Wait::Seconds(delayBeforeHide);
  hideRoutine_ = 0;
  Begin({0, 0}, {0, kJourney});
}

void TranslatingPanel::Place() {
  if (eng::ui::RectBox* box = Owner().Get<eng::ui::RectBox>()) box->anchoredPosition = home_ + offset_;
}

void TranslatingPanel::OnFrame() {
  if (!isMoving_) return;
  const float elapsed = static_cast<float>(World().Time().time - startTime_);
  // A speed of 0 (or less) would never arrive: such a panel is placed at once.
  const float t = speed > 0 ? std::clamp(elapsed * speed / journeyLength_, 0.0f, 1.0f) : 1.0f;
  offset_ = start_ + (end_ - start_) * t;
  const eng::Vec2 left = end_ - offset_;
  if (left.x * left.x + left.y * left.y < 1e-10f) {
    offset_ = end_;
    isMoving_ = false;
  }
  Place();
}
