// The garage: shows the current catalogue car on a turning turntable, pages through the cars, and
// leads on to the level selection or back to the menu.
#pragma once

#include "engine/scene_object.h"
#include "engine/ui.h"

class GarageLobby : public eng::Component {
  ENG_TYPE(GarageLobby, eng::Component)
  eng::Ref<eng::ui::Text> carName;  // shows the current car's catalogue name
  eng::Ref<eng::ui::Text> carInfo;  // its power and lock
  /// The shown car's model is copied under it; it turns about its up axis. Optional.
  eng::Ref<eng::SceneObject> turntable;
  float turnSpeed = 12;  // degrees per second of scaled time

  /// The model copied for the car shown; null before the first or without a turntable.
  eng::SceneObject* ShownModel() const { return shown_.get(); }

  void OnStart() override;
  void OnFrame() override;
  /// Shows the next / previous catalogue car and stores it as the current car at once.
  void OnBtnNext();
  void OnBtnPrev();
  void OnBtnPlay();
  void OnBtnMenu();
  static void Describe(eng::TypeBuilder<GarageLobby>& t);

private:
  void Show(int index);
  void ShowModel(int index);
  int index_ = 0;
  eng::Ref<eng::SceneObject> shown_;
};
