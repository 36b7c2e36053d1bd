// The base of a level's missions: a small start / update / end / reset life cycle, the objects
// it shows and hides while active, and the player's car the session hands it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene_object.h"

/// A mission is Idle (not active), Running (active, not finished: it gets OnMissionUpdate each
/// frame) or Finished (active and finished: it waits for a restart or to be made inactive). The
/// session calls SetPlayer on every enabled one after it spawns the car; the car is the spawned
/// copy's root object. The public operations without callers in code are bound in the scene to
/// buttons and trigger events.
class Mission : public eng::Component {
  ENG_TYPE(Mission, eng::Component)
public:
  enum class MissionResult : int32_t { SUCCES = 0, FAILURE = 1 };

  std::string missionName = "Mission";  // for the scene's author; nothing reads it
  std::vector<eng::Ref<eng::SceneObject>> objectsToActivate;  // shown exactly while active
  std::vector<eng::Ref<eng::SceneObject>> objectToDisable;    // shown exactly while not active
  bool m_active = false;
  bool isFinished = false;
  eng::Ref<eng::SceneObject> playerTransform;  // the player's car

  bool IsActive() const { return m_active; }
  /// Not finished, active, then the kind's start.
  void StartMission();
  /// The kind's reset, not finished, active, then the kind's start.
  void RestartMission();
  /// The kind's reset only.
  void ResetMission();
  void SetMissionPaused(bool isPaused);

  /// Stores the flag and updates the two lists; going inactive also resets.
  virtual void SetMissionActive(bool value);
  virtual void SetPlayer(eng::SceneObject* t) { playerTransform = eng::Ref<eng::SceneObject>(t); }

  void OnSetUp() override;
  void OnFrame() override;
  void HashState(eng::StateHasher& out) const override;
  static void Describe(eng::TypeBuilder<Mission>& t);

protected:
  virtual void OnMissionUpdate() {}
  virtual void OnMissionReset() {}
  virtual void OnMissionStart() {}
  /// Marks the mission finished; a kind's override calls this too.
  virtual void OnMissionEnd(MissionResult result);
  virtual void OnMissionPauseStateChanged(bool /*isPaused*/) {}
  virtual void UpdateObjects();
};
