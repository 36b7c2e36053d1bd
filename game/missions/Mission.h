// What every mission of a level offers the driving session: it is told the player's car.
#pragma once

#include "engine/scene_object.h"

/// The mission kinds derive from this; the session calls SetPlayer on every active one after it
/// spawns the car. The car is the spawned copy's root object.
class Mission : public eng::Component {
  ENG_TYPE(Mission, eng::Component)
public:
  eng::Ref<eng::SceneObject> player;
  virtual void SetPlayer(eng::SceneObject* car) { player = eng::Ref<eng::SceneObject>(car); }
  static void Describe(eng::TypeBuilder<Mission>& t);
};
