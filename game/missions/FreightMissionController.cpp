// The freight mission's countdown, panels and prize.
#include "missions/FreightMissionController.h"

#include <cmath>

#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "missions/MissionParts.h"

using missions::Show;

// Runs both at scene start and on Reset, so a re-armed mission begins with the same panels and
// markers as a freshly loaded one. It leaves startTrigger alone: DropRun and OnMissionEnd are what
// bring that back.
void FreightMissionController::AtStart() {
  HidePanels();
  Show(endTrigger, false);
  Show(targetIndicator, false);
}

void FreightMissionController::OnStart() { AtStart(); }

void FreightMissionController::Reset() {
  DropRun();
  AtStart();
}

void FreightMissionController::OnMissionStart() {
  isStarted = true;
  timer = missionTime;
  Show(targetIndicator, true);
  Show(endTrigger, true);
  // Must precede the next line, because HidePanels also switches missionUI off. It clears a result
  // panel still open from an earlier run.
  HidePanels();
  Show(missionUI, true);
  Show(startTrigger, false);
  AimMarker(endTrigger.get());
}

void FreightMissionController::OnMissionSuccess() {
  if (!isStarted) return;
  Show(missionUI, false);
  Show(successUI, true);
  // Clears isStarted, so a second entry into the destination stops at the guard above and the
  // prize is given once per run.
  OnMissionEnd();
  GivePrize();
}

void FreightMissionController::OnMissionFail() {
  Show(missionUI, false);
  Show(failUI, true);
  OnMissionEnd();
}

void FreightMissionController::OnMissionEnd() {
  isStarted = false;
  Show(targetIndicator, false);
  Show(endTrigger, false);
  Show(startTrigger, true);
}

void FreightMissionController::OnFrame() {
  if (!isStarted) return;
  // Tested before the subtraction, so the frame that crosses zero still draws its text and the
  // failure follows on the next frame. With 0.01 s left and a 0.02 s frame, timer becomes -0.01
  // and reads "0 : 00".
  if (timer <= 0) {
    OnMissionFail();
    return;
  }
  timer -= World().Time().deltaTime;
  const long minutes = static_cast<long>(std::trunc(timer / 60));
  // Both parts are cut, not rounded: 75.9 s gives minute 1 and a remainder of 15.9, shown as "1 :
  // 15".
  missions::SetText(timerText, std::to_string(minutes) + " : " + missions::TwoDigits(std::fmod(timer, 60.0f)));
  if (eng::ui::Text* t = timerText.get()) t->color = timer > timerTreshold ? defaultTimerColor : warningTimerColor;
}

void FreightMissionController::Describe(eng::TypeBuilder<FreightMissionController>& t) {
  t.Field("missionTime", &FreightMissionController::missionTime)
      .Field("timerTreshold", &FreightMissionController::timerTreshold)
      .Field("timerText", &FreightMissionController::timerText)
      .Field("defaultTimerColor", &FreightMissionController::defaultTimerColor)
      .Field("warningTimerColor", &FreightMissionController::warningTimerColor);
  t.Method("OnMissionStart", &FreightMissionController::OnMissionStart)
      .Method("OnMissionSuccess", &FreightMissionController::OnMissionSuccess)
      .Method("OnMissionFail", &FreightMissionController::OnMissionFail)
      .Method("OnMissionEnd", &FreightMissionController::OnMissionEnd);
}
