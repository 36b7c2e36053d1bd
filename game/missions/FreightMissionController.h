// The freight mission: drive into the start point, reach the destination before the countdown
// runs out, and the fuel tank is filled.
#pragma once

#include "engine/math.h"
#include "engine/ui.h"
#include "missions/MissionController.h"

/// Times in seconds. The scene binds OnMissionStart to the start point, OnMissionSuccess to the
/// destination and OnMakeMissionInactive to the result panels' buttons.
class FreightMissionController : public MissionController {
  ENG_TYPE(FreightMissionController, MissionController)
public:
  float missionTime = 60;
  float timerTreshold = 10;  // at or below this many seconds left the timer shows the warning colour
  eng::Ref<eng::ui::Text> timerText;
  eng::Color defaultTimerColor = eng::Color::White();
  eng::Color warningTimerColor{1, 0, 0, 1};

  void OnMissionStart();
  /// Only while running: a destination reached after the end changes nothing.
  void OnMissionSuccess();
  void OnMissionFail();
  void OnMissionEnd();
  /// Idle again; a run in progress is ended with nothing shown, the start point back.
  void Reset() override;

  void OnStart() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<FreightMissionController>& t);

private:
  void AtStart();
};
