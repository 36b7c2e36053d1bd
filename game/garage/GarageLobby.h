// The garage's first form: shows the catalogue car that is current, pages through the cars, and
// leads on to the level selection or back to the menu.
#pragma once

#include "engine/scene_object.h"
#include "engine/ui.h"

class GarageLobby : public eng::Component {
  ENG_TYPE(GarageLobby, eng::Component)
  eng::Ref<eng::ui::Text> carName;  // shows the current car's catalogue name
  eng::Ref<eng::ui::Text> carInfo;  // its power and lock

  void OnStart() override;
  /// Shows the next / previous catalogue car and stores it as the current car at once.
  void OnBtnNext();
  void OnBtnPrev();
  void OnBtnPlay();
  void OnBtnMenu();
  static void Describe(eng::TypeBuilder<GarageLobby>& t);

private:
  void Show(int index);
  int index_ = 0;
};
