// The garage's parts screen: it takes the place of the garage's own tuning controls while open,
// leads the scene's parts tuning (TuningController) for the shown car, sells locked parts for the
// wallet's money and puts the installed choice back and stores it on leaving.
#pragma once

#include <vector>

#include "engine/scene_object.h"
#include "engine/ui.h"

class TuningController;
class PlayerMoney;
class GarageGUIController;
class GarageController2;

class PartsScreen : public eng::Component {
  ENG_TYPE(PartsScreen, eng::Component)
public:
  eng::Ref<eng::SceneObject> screen;  // the screen's root, shown while open
  /// The garage's controls the screen takes the place of: hidden while open, shown again after.
  std::vector<eng::Ref<eng::SceneObject>> covers;
  eng::Ref<TuningController> tuning;
  eng::Ref<PlayerMoney> wallet;
  eng::Ref<GarageGUIController> gui;  // flashes the balance when a part costs more than it
  /// The garage: its drive and paint buttons give way while open, and come back only for a car
  /// that may be driven (the screen may have paged to another car meanwhile).
  eng::Ref<GarageController2> garage;
  /// Category cells by category number: a cell stays shown only where the tuned car has the category.
  eng::Ref<eng::SceneObject> categoryCells;
  eng::Ref<eng::SceneObject> emptyNote;  // shown while the tuned car offers no parts
  eng::Color tooDear{0.95f, 0.3f, 0.2f, 1};

  void Open();
  /// Back to the garage: a locked part tried on gives way to the installed one, and the choice is stored.
  void Back();
  /// Buys the locked part tried on in the open category: its price leaves the wallet and it
  /// becomes the installed part. True when bought; false (and the balance flashes) when the wallet
  /// holds less, or when nothing locked is tried on.
  bool Buy();
  bool IsOpen() const { return screen && screen->ActiveSelf(); }

  void OnFrame() override;
  static void Describe(eng::TypeBuilder<PartsScreen>& t);

private:
  void FollowTunedCar();
};
