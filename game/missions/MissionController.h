// What the freight and escort missions share: start point, destination, running and result
// panels, the marker, the countdown, and dismissal with a delayed re-arm on the CoroutineHost above.
#pragma once

#include "engine/routine.h"
#include "engine/scene_object.h"

class BillboardObject;
class CoroutineHost;
class PlayerSession;

/// Idle (start point shown) → Running (OnMissionStart) → Ended (a result panel shown, the start
/// point live again at once) → Dismissed (OnMakeMissionInactive: its own object off for
/// `resetMissionTime` seconds) → Idle. The scene binds the public operations to its trigger
/// events and buttons.
class MissionController : public eng::Component {
  ENG_TYPE(MissionController, eng::Component)
public:
  float resetMissionTime = 120;  // s hidden after dismissal
  eng::Ref<eng::Component> gameController;  // the driving session (GameController3)
  eng::Ref<eng::SceneObject> startTrigger, endTrigger;
  eng::Ref<eng::SceneObject> missionUI, successUI, failUI;
  eng::Ref<eng::SceneObject> targetIndicator;  // a billboard below it is aimed at the current target
  float timer = 0;  // s, the running countdown
  bool isStarted = false;

  /// Dismisses the mission: its object off, the panels hidden, the re-arm started on the host
  /// above (or "MissionController HAVE TO BE A CHILD OF CoroutineHost!" logged, and it stays off).
  void OnMakeMissionInactive();
  /// Back to idle, as at start.
  virtual void Reset() = 0;

  void HashState(eng::StateHasher& out) const override;
  static void Describe(eng::TypeBuilder<MissionController>& t);

protected:
  /// The session the scene named, else the level's.
  PlayerSession* Session() const;
  /// The billboard on the active marker or below it, aimed at `target`; false when there is none.
  bool AimMarker(eng::SceneObject* target);
  /// Hides the running panel and both result panels.
  void HidePanels();
  /// Ends a run in progress with nothing shown, the start point back; a reset must not leave a
  /// hidden countdown that fails later.
  void DropRun();
  /// The session's "fill the tank" prize (OnFreightMissionComplete), by message to its object.
  void GivePrize();

private:
  static eng::Routine ResetMission(eng::Ref<MissionController> self, float seconds);
  eng::Ref<CoroutineHost> host_;
  eng::RoutineId rearm_ = 0;
};
