// The escort mission: keep to the marked place beside a motorcade of computer-driven cars until it
// reaches the destination; away from it a short countdown runs, and a motorcade crash fails it.
#pragma once

#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/ui.h"
#include "missions/MissionController.h"

class CarController;

/// Times in seconds, distances in metres, speeds in km/h. The scene's trigger events call
/// OnPlayerOutOfCortage / OnPlayerReturnToCortage (the place beside the motorcade),
/// SetPlayerInEndTrigger (the destination) and OnCortageCarCrashed (the motorcade's contacts).
class TupleMissionController : public MissionController {
  ENG_TYPE(TupleMissionController, MissionController)
public:
  enum class FailReason : int32_t { BY_TIME = 0, CRASHED = 1 };

  float outOfCortageMaxTime = 15;
  float distanceTreshold = 500;  // below it the distance reads in metres, else in kilometres
  eng::Ref<eng::SceneObject> distanceGUI;
  eng::Ref<eng::ui::Text> distanceText;
  eng::Ref<eng::SceneObject> targetIndicatorGUI;
  eng::Ref<eng::ui::Text> outOfCortageText;
  eng::Ref<eng::SceneObject> playerPosition;  // active only while the mission runs
  eng::Ref<eng::ui::Text> failReasonText;
  std::vector<eng::Ref<CarController>> cars;  // the motorcade, each with an AIDriver
  std::string failedByTimeText = "You've lost cortage";
  std::string failedByCrashText = "You've crashed";
  std::vector<eng::Vec3> startPositions;
  std::vector<eng::Quat> startRotations;
  bool PlayerInEndTrigger = false;
  // state
  bool playerInPosition = false;
  eng::Ref<eng::SceneObject> playerCar;
  eng::Ref<CarController> playerController;

  void OnMissionStart();
  void OnMissionSuccess();
  void OnMissionFail(FailReason reason);
  void OnMissionEnd();
  void Reset() override;
  void OnPlayerOutOfCortage();
  void OnPlayerReturnToCortage();
  void OnCortageCarCrashed();
  void SetPlayerInEndTrigger(bool inside) { PlayerInEndTrigger = inside; }

  void OnSetUp() override;
  void OnStart() override;
  void OnFrame() override;
  void OnGuiPass() override;
  void HashState(eng::StateHasher& out) const override;
  static void Describe(eng::TypeBuilder<TupleMissionController>& t);

  /// The distance read-out: "{0} m" below the threshold (truncated), else "{0:0.0} km".
  static std::string DistanceText(float metres, float threshold);

private:
  void AtStart();
  void UpdatePanels();
  /// Puts every motorcade car at its start pose.
  void PlaceCars();
};
