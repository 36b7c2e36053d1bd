// The owner of a level's checkpoint races: sits on the level's main object (tagged "MAIN"), starts
// a race from its entry point or from the "Race" game type, counts gates and laps, times the race
// and shows the result with the best time kept in the profile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene_object.h"
#include "engine/signal.h"
#include "engine/ui.h"
#include "missions/Checkpoints.h"

/// Race i of `races` drives layout i of `selector`. Times are game seconds counted in physics
/// steps, so a paused game stops the clock. Best times are kept in the settings store under
/// "RaceBestTime_<scene>_<raceName>" (the whole race) and "RaceBestLap_<scene>_<raceName>", as
/// floats in seconds; no entry means no finished race yet.
class RaceSession : public eng::Component {
  ENG_TYPE(RaceSession, eng::Component)
public:
  enum class State : int32_t { Idle = 0, Running = 1, Finished = 2 };

  // ---- set in the scene
  eng::Ref<CpController> selector;
  std::vector<eng::Ref<RaceInfo>> races;
  eng::Ref<eng::SceneObject> raceUI;            // shown while a race runs
  eng::Ref<RaceInfoHolder> raceInfoHolder;      // the race's name and laps on raceUI
  eng::Ref<eng::ui::Text> lapText, timeText, gateText;
  eng::Ref<eng::SceneObject> resultUI;          // the result panel (restart and leave buttons bound in the scene)
  eng::Ref<eng::ui::Text> resultTimeText, bestTimeText;
  eng::Ref<eng::SceneObject> gateMarker;        // hovers over the gate to drive through next
  float markerHeight = 7.5;                     // metres above the gate's origin

  // ---- run time
  State state = State::Idle;
  int32_t currentRace = -1;
  int32_t lap = 0;            // 1-based while running
  float raceTime = 0;         // seconds since the start
  float lapStartTime = 0;     // raceTime when this lap began
  float bestLapThisRace = 0;  // 0: no lap finished yet

  /// Puts the player's car (tagged "Player") standing at race `index`'s start and starts it at
  /// lap 1, time 0. An index outside `races`, or a race without a layout, is logged and ignored.
  void StartRace(int32_t index);
  /// The result panel's buttons: the same race again from its start; or back to free ride.
  void OnBtnRaceRestart();
  void OnBtnRaceLeave();
  /// The layout's progress, the count of gates passed as decimal text.
  void CheckpointTriggered(std::string count);
  void FinishLineTriggered(std::string count);

  /// "1:05.42": minutes, seconds and hundredths.
  static std::string FormatTime(float seconds);
  /// The stored best time of `raceName` in `scene` (whole race or lap), or a negative number.
  static float BestTime(const std::string& scene, const std::string& raceName, bool lapOnly);

  void OnStart() override;
  void OnFixedStep() override;
  void OnFrame() override;
  void HashState(eng::StateHasher& out) const override;
  static void Describe(eng::TypeBuilder<RaceSession>& t);

  Checkpoints* Layout() const;
  RaceInfo* CurrentRace() const;

private:
  void Connect();
  void Finish();
  void HideLayouts();
  void UpdateHud();
  bool connected_ = false;
  eng::SubscriptionSet subs_;
};
