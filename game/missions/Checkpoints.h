// Checkpoint races laid out in a level: the gates, a race's ordered gate list, the switch between
// race layouts, the race entry points and the panel that names one race.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene_object.h"
#include "engine/signal.h"
#include "engine/ui.h"

/// One gate: a trigger volume the player's car (tagged "Player") drives through. The first pass
/// marks it, switches its object off and sends "CheckpointTriggered" to its parent. Later entries
/// in the same physics step (a car with several colliders, two cars at once) are ignored while it
/// is marked, so one pass never counts twice.
class Checkpoint : public eng::Component {
  ENG_TYPE(Checkpoint, eng::Component)
public:
  bool isTriggered = false;

  void OnTriggerEnter(eng::Collider& other) override;
  void HashState(eng::StateHasher& out) const override;
  static void Describe(eng::TypeBuilder<Checkpoint>& t);
};

/// A race layout's gates in driving order. Only the gate at `countFindedCheckpoints` is armed;
/// each pass of it arms the next and tells the level's main object (tagged "MAIN"):
/// "CheckpointTriggered" with the new count as decimal text, and after the last gate
/// "FinishLineTriggered" with the number of gates passed. The finish is reported once; the race's
/// owner rewinds the layout (Rewind) for the next lap or a restart.
class Checkpoints : public eng::Component {
  ENG_TYPE(Checkpoints, eng::Component)
public:
  std::vector<eng::Ref<eng::SceneObject>> checkpoints;
  eng::Ref<eng::SceneObject> main_;
  int32_t countFindedCheckpoints = 0;

  void OnStart() override;
  /// The message a gate sends when passed (no argument): advance to the next gate.
  void CheckpointTriggered();
  /// Back to the start of the layout: every gate unmarked and off, the first armed, count 0.
  void Rewind();
  /// The gate armed now; null once the finish has been reported or when there is none.
  eng::SceneObject* LiveGate() const;
  bool Finished() const { return !checkpoints.empty() && countFindedCheckpoints >= static_cast<int32_t>(checkpoints.size()); }
  void HashState(eng::StateHasher& out) const override;
  static void Describe(eng::TypeBuilder<Checkpoints>& t);

private:
  void Arm(size_t index);
  void SendToMain(const char* message);
};

/// Switches between a level's race layouts: `levels` holds one object per layout, each with a
/// child named "Checkpoints" that carries the layout's Checkpoints. The layouts must not be direct
/// children of this object, whose own children SetLevel switches off.
class CpController : public eng::Component {
  ENG_TYPE(CpController, eng::Component)
public:
  std::vector<eng::Ref<eng::SceneObject>> levels;
  int32_t indexCurrentLevel = 0;
  eng::Ref<eng::SceneObject> checkpoints;

  /// Shows layout `index` alone and takes its "Checkpoints" child. An index outside `levels` is
  /// logged and changes nothing; a layout without that child leaves `checkpoints` empty.
  void SetLevel(int32_t index);
  /// Passes a gate's message on to the current layout.
  void CheckpointTriggered();
  static void Describe(eng::TypeBuilder<CpController>& t);
};

/// A race entry point: a trigger volume in the world that describes one race and reports the
/// player driving into it or out of it. `loadingScene` (a scene number), `isMultiplayer`,
/// `blockTime` and `spawnPoint` are carried for the race's owner.
class RaceInfo : public eng::Component {
  ENG_TYPE(RaceInfo, eng::Component)
public:
  int32_t loadingScene = 0;
  bool isMultiplayer = false;
  std::string previewSprite;  // picture resource path
  std::string raceName = "Race";
  int32_t laps = 3;
  eng::Ref<eng::ui::Text> nameText, lapsText;
  eng::Ref<eng::ui::Image> previewImage;
  float blockTime = 60;  // seconds
  eng::Ref<eng::SceneObject> spawnPoint;  // where the race starts: position and heading
  eng::Signal<RaceInfo&> onRaceEnter, onRaceExit;

  void OnStart() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;
  static void Describe(eng::TypeBuilder<RaceInfo>& t);
};

/// A panel's labels for one race: its name and laps.
class RaceInfoHolder : public eng::Component {
  ENG_TYPE(RaceInfoHolder, eng::Component)
public:
  eng::Ref<eng::ui::Text> raceNameText, lapsText;
  eng::Ref<RaceInfo> raceInfo;

  /// Stores `info`; with one, fills the labels that are set. Without, the labels stay as they are.
  void SetRaceInfo(RaceInfo* info);
  static void Describe(eng::TypeBuilder<RaceInfoHolder>& t);
};
