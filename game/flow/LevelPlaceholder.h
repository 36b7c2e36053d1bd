// A driving level's first form: reads the player's choices from the scene handover, puts the car
// marker and a drivable copy of the chosen car at the chosen start point, points the chasing
// camera at it, and leads back to the garage or the menu.
#pragma once

#include <cstdint>

#include "engine/scene_object.h"
#include "engine/ui.h"
#include "flow/SceneFlow.h"
#include "vehicle/VehicleCamera.h"

class LevelPlaceholder : public eng::Component {
  ENG_TYPE(LevelPlaceholder, eng::Component)
  eng::Ref<eng::SceneObject> startPoints;  // its children are the start points, in order
  eng::Ref<eng::SceneObject> carMarker;    // placed at the chosen start point
  eng::Ref<eng::ui::Text> info;
  GameType gameType = GameType::FREE_RIDE;  // read from the handover at start
  int32_t spawnPos = 0;                     // read from the handover at start
  eng::Vec3 spawnPosition;                  // where the marker went
  eng::Ref<VehicleCamera> followCamera;     // told to chase the car; optional

  /// The drivable copy of the current car's game model; null when there is no current car or
  /// start point.
  eng::SceneObject* PlayerCarModel() const { return car_.get(); }

  void OnStart() override;
  void OnBtnGarage();
  void OnBtnMenu();
  void OnBtnRestart();
  static void Describe(eng::TypeBuilder<LevelPlaceholder>& t);

private:
  eng::Ref<eng::SceneObject> car_;
};
