// The intruder chase: the hold-to-capture rule, the countdown and its display routine.
#include "missions/StopIntruderMission.h"

#include <cmath>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/state_hash.h"
#include "missions/MissionParts.h"
#include "vehicle/AIDriver.h"
#include "vehicle/CarController.h"
#include "vehicle/PlayerSession.h"

using missions::Show;

// The anchored position is where the pivot sits, so the corner lies beyond it by the part of the
// size past the pivot. With x 10, width 200 and pivot 0.25 that is 10 + 200 * 0.75 = 160.
eng::Vec2 StopIntruderMission::OffsetMax(const eng::ui::RectBox& r) {
  return {r.anchoredPosition.x + r.sizeDelta.x * (1 - r.pivot.x), r.anchoredPosition.y + r.sizeDelta.y * (1 - r.pivot.y)};
}

void StopIntruderMission::SetOffsetMax(eng::ui::RectBox& r, eng::Vec2 offsetMax) {
  // Worked out before sizeDelta is overwritten, because the lower-left corner depends on the old
  // size. With x 10, width 200 and pivot 0.25 it is -40; a new right edge of 60 then gives width
  // 100 and x -15, and the left edge is still -15 - 25 = -40.
  const eng::Vec2 offsetMin{r.anchoredPosition.x - r.sizeDelta.x * r.pivot.x, r.anchoredPosition.y - r.sizeDelta.y * r.pivot.y};
  r.sizeDelta = offsetMax - offsetMin;
  r.anchoredPosition = {offsetMin.x + r.sizeDelta.x * r.pivot.x, offsetMin.y + r.sizeDelta.y * r.pivot.y};
}

// Records the pose that OnMissionReset puts the intruder back to. A missing intruder is only
// logged, and the mission can then end by the countdown alone.
void StopIntruderMission::OnSetUp() {
  UpdateObjects();
  AIDriver* ai = intruder.get();
  if (!ai) eng::log::Warning("StopIntruderMission on " + Owner().Path() + ": no intruder; the chase cannot end in a capture");
  intruderTransform = ai ? &ai->Owner() : nullptr;
  if (eng::SceneObject* car = intruderTransform.get()) {
    intruderStartPos = car->Position();
    intruderStartRotation = car->Rotation();
  }
  // Read once, while the bar is still full: OnMissionUpdate overwrites this corner, so a later
  // reading would take a shortened bar for the full one.
  if (eng::ui::RectBox* bar = progress.get()) defaultProgress = OffsetMax(*bar);
}

void StopIntruderMission::OnMissionStart() {
  timer = availableMinutes * 60;
  intruderTransform = intruder ? &intruder->Owner() : nullptr;
  Show(objctivesGUI, true);
  Show(finishGUI, false);
  capturing = false;
  captureTimer = captureTime;
  // One display routine at a time, however often the mission is restarted.
  if (display_) StopRoutine(display_);
  // Zero in display_ means that no routine is running, which is also the case when the owner is
  // inactive at the start.
  display_ = Owner().ActiveInHierarchy() ? StartRoutine(Display()) : 0;
  if (Navigator* n = navigator.get()) n->SetTarget(intruderTransform.get());
  if (PlayerSession* session = PlayerSession::First(World()))
    session->SirenTaked(availableMinutes * 60);
  else
    eng::log::Warning("StopIntruderMission on " + Owner().Path() + ": no driving session; no siren for the chase");
}

// Two clocks take turns: while the intruder is held only captureTimer runs, otherwise only the
// mission timer does. A chase with one second left can therefore still be won if the hold has
// begun.
void StopIntruderMission::OnMissionUpdate() {
  eng::SceneObject* car = intruderTransform.get();
  eng::SceneObject* player = playerTransform.get();
  CarController* intruderCar = intruder ? intruder->Controller() : nullptr;
  if (!intruderCar && car) intruderCar = car->Get<CarController>();
  bool held = false;
  if (car && player && intruderCar && std::fabs(intruderCar->Speed()) < speedTreshold)
    held = (car->Position() - player->Position()).Length() < distanceToCapture;
  // Compares with the previous frame's `capturing`, so it must come before the assignment below.
  // The hold has to be unbroken: after 4 of 5 seconds, one frame too far away or too fast starts
  // it again from 5.
  if (!held || !capturing) captureTimer = captureTime;
  capturing = held;
  Show(progressBar, held);
  if (Navigator* n = navigator.get()) n->SetTarget(car);
  const float dt = World().Time().deltaTime;
  if (capturing) {
    // With 2 of 5 seconds left the share is 0.4, and a full corner of (100, 10) moves to (40, 4).
    // The test avoids dividing by a zero captureTime, with which the capture succeeds on the first
    // held frame.
    const float share = captureTime > 0 ? captureTimer / captureTime : 0;
    if (eng::ui::RectBox* bar = progress.get()) SetOffsetMax(*bar, defaultProgress * share);
    // The timer is tested before it is reduced, so it may drop slightly below zero and the mission
    // ends on the next held frame.
    if (captureTimer > 0)
      captureTimer -= dt;
    else
      OnMissionEnd(MissionResult::SUCCES);
  } else {
    if (timer > 0)
      timer -= dt;
    else
      OnMissionEnd(MissionResult::FAILURE);
  }
}

void StopIntruderMission::OnMissionEnd(MissionResult result) {
  Mission::OnMissionEnd(result);
  Show(objctivesGUI, false);
  Show(finishGUI, true);
  Show(successGUI, result == MissionResult::SUCCES);
  Show(failureGUI, result == MissionResult::FAILURE);
  Show(progressBar, false);
  // The timer counts down, so this is the time that was left, not the time taken.
  missions::SetText(finalTimeText, missions::Fixed(timer, 1) + " seconds");
  if (AIDriver* ai = intruder.get()) {
    ai->SetEnabled(false);
    if (CarController* c = ai->Controller()) {
      c->brakeInput = 1;
      c->gasInput = 0;
    }
  }
}

void StopIntruderMission::OnMissionReset() {
  if (display_) StopRoutine(display_);
  display_ = 0;
  capturing = false;
  Show(progressBar, false);
  if (eng::SceneObject* car = intruderTransform.get()) {
    car->SetPosition(intruderStartPos);
    car->SetRotation(intruderStartRotation);
    // Moving the object does not take away the body's momentum; without this the car would leave
    // its start pose at its old speed.
    if (eng::RigidBody* body = car->Get<eng::RigidBody>()) {
      body->SetVelocity({});
      body->SetAngularVelocity({});
    }
  }
  // Takes back the disabling done in OnMissionEnd, so that the intruder drives again in the next
  // run.
  if (AIDriver* ai = intruder.get()) {
    ai->Reset();
    ai->SetEnabled(true);
  }
}

void StopIntruderMission::OnMissionPauseStateChanged(bool isPaused) {
  if (eng::ui::Text* t = timerText.get()) t->SetEnabled(!isPaused);
}

void StopIntruderMission::ShowDisplay() {
  if (!m_active) return;
  if (eng::ui::Text* t = timerText.get()) {
    // The threshold itself already warns: with 10, the colour changes at exactly 10 seconds.
    t->color = timer > warningTimerTreshold ? defaultTimerColor : warningTimerColor;
    t->text = missions::Fixed(timer, 2);
  }
  if (capturing) missions::SetText(progressText, missions::Fixed(captureTimer, 0));
}

eng::Routine StopIntruderMission::Display() {
  // A loop in one routine rather than a fresh copy each time: the same display, one chain.
  while (true) {
    ShowDisplay();
    co_await eng::Wait::Seconds(0.01f);
    if (!m_active || isFinished) break;
  }
  // Reached when the loop ends by itself; OnMissionStart then does not try to stop a routine that
  // is already over.
  display_ = 0;
}

void StopIntruderMission::HashState(eng::StateHasher& out) const {
  Mission::HashState(out);
  out.Add(timer).Add(capturing).Add(captureTimer);
}

// Run state such as the timers and the start pose is left out, since OnSetUp and OnMissionStart
// fill it in.
void StopIntruderMission::Describe(eng::TypeBuilder<StopIntruderMission>& t) {
  t.Field("availableMinutes", &StopIntruderMission::availableMinutes)
      .Field("timerText", &StopIntruderMission::timerText)
      .Field("warningTimerTreshold", &StopIntruderMission::warningTimerTreshold)
      .Field("defaultTimerColor", &StopIntruderMission::defaultTimerColor)
      .Field("warningTimerColor", &StopIntruderMission::warningTimerColor)
      .Field("intruder", &StopIntruderMission::intruder)
      .Field("distanceToCapture", &StopIntruderMission::distanceToCapture)
      .Field("speedTreshold", &StopIntruderMission::speedTreshold)
      .Field("captureTime", &StopIntruderMission::captureTime)
      .Field("objctivesGUI", &StopIntruderMission::objctivesGUI)
      .Field("finishGUI", &StopIntruderMission::finishGUI)
      .Field("successGUI", &StopIntruderMission::successGUI)
      .Field("failureGUI", &StopIntruderMission::failureGUI)
      .Field("finalTimeText", &StopIntruderMission::finalTimeText)
      .Field("progressBar", &StopIntruderMission::progressBar)
      .Field("progress", &StopIntruderMission::progress)
      .Field("progressText", &StopIntruderMission::progressText)
      .Field("navigator", &StopIntruderMission::navigator);
}
