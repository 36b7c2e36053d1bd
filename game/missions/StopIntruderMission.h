// The stop-the-intruder mission: a computer-driven car flees; with a siren for the chase, the
// player must bring it to a halt and stay close for a few seconds before the time runs out.
#pragma once

#include "engine/math.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "missions/Mission.h"

class AIDriver;
class Navigator;

/// Times in seconds (availableMinutes in minutes), distances in metres, speeds in km/h. Needs
/// `playerTransform`, which the session sets when it spawns the car.
class StopIntruderMission : public Mission {
  ENG_TYPE(StopIntruderMission, Mission)
public:
  float availableMinutes = 2;
  eng::Ref<eng::ui::Text> timerText;
  float warningTimerTreshold = 10;
  eng::Color defaultTimerColor = eng::Color::White();
  eng::Color warningTimerColor{1, 0, 0, 1};
  eng::Ref<AIDriver> intruder;
  float distanceToCapture = 50;
  float speedTreshold = 0.005f;
  float captureTime = 5;
  eng::Ref<eng::SceneObject> objctivesGUI, finishGUI, successGUI, failureGUI;
  eng::Ref<eng::ui::Text> finalTimeText;
  eng::Ref<eng::SceneObject> progressBar;
  eng::Ref<eng::ui::RectBox> progress;  // the bar's fill: its upper-right corner offset is scaled
  eng::Ref<eng::ui::Text> progressText;
  /// The arrow pointing to the intruder while the chase runs (not required).
  eng::Ref<Navigator> navigator;
  // state
  float timer = 0;
  eng::Ref<eng::SceneObject> intruderTransform;
  eng::Vec3 intruderStartPos;
  eng::Quat intruderStartRotation;
  bool capturing = false;
  float captureTimer = 0;
  eng::Vec2 defaultProgress;

  void OnSetUp() override;
  void HashState(eng::StateHasher& out) const override;
  static void Describe(eng::TypeBuilder<StopIntruderMission>& t);

  /// The upper-right corner of a rectangle relative to its anchors, canvas units.
  static eng::Vec2 OffsetMax(const eng::ui::RectBox& r);
  /// Moves the upper-right corner, the lower-left one staying where it is.
  static void SetOffsetMax(eng::ui::RectBox& r, eng::Vec2 offsetMax);

protected:
  void OnMissionStart() override;
  void OnMissionUpdate() override;
  void OnMissionEnd(MissionResult result) override;
  void OnMissionReset() override;
  void OnMissionPauseStateChanged(bool isPaused) override;

private:
  eng::Routine Display();
  void ShowDisplay();
  eng::RoutineId display_ = 0;
};
