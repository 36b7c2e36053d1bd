// The driving level's HUD: the objects the session and the fuel tank switch, the pause panel, the
// control dialog at start, and the light, indicator and gear buttons' looks from the player's car.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

class CarController;
class DialogStack;
class GameController3;

class GuiController3 : public eng::Component {
  ENG_TYPE(GuiController3, eng::Component)
public:
  eng::Ref<eng::SceneObject> btnPause, pauseGui, resetBtn, sirenBtn;
  eng::Ref<eng::ui::Image> emergencyBtn, leftLightBtn, rightLightBtn, frontLightBtn;
  eng::Color emergencyBtnColor{1, 0.55f, 0.1f, 1}, turnLightBtnColor{0.3f, 1, 0.3f, 1},
      frontLightBtnColor{0.4f, 0.7f, 1, 1}, inactiveBtnColor{1, 1, 1, 0.6f};
  eng::Ref<eng::ui::Image> btnGears;
  std::string driveGearSprite, reverseGearSprite;  // picture resource paths
  eng::Ref<eng::SceneObject> popup;
  eng::Ref<eng::SceneObject> cameraTPSFreeHelp;
  std::string playersTextFormat = "players around : {0}";
  eng::Ref<eng::ui::Text> playersCountText;
  eng::Ref<eng::SceneObject> selectControlGui;
  eng::Ref<eng::SceneObject> gasIndicator;  // the fuel bar: its x scale shows the level
  eng::Ref<eng::ui::Image> gasLevel;
  eng::Ref<eng::ui::Text> gasText;  // the level as "87%" beside the bar, optional
  eng::Ref<eng::SceneObject> refuelWithCansDialog, noConnectionDialog, noVideoDialog, helpWhenFuelEnded;

  /// The HUD's dialogs; the session closes the top one on Escape before it would pause.
  eng::Ref<DialogStack> dialogStack;

  eng::Ref<GameController3> gameController;

  /// Pause button shown exactly when not paused, pause menu exactly when paused.
  void Pause(bool pause);
  /// Hands the car's fuel tank this HUD's fuel bar, level image and empty-tank help (the session
  /// calls it when it gets its car).
  void ShowFuelOf(eng::SceneObject& car);
  /// The first text among popup's children gets `message`, then the pop-up is shown.
  void ShowPopup(std::string message);

  void OnStart() override;
  void OnGuiPass() override;
  static void Describe(eng::TypeBuilder<GuiController3>& t);
};

/// The settings toggle for the driver's hands ("HandsVisible", a stored boolean, true by default).
class ToggleHands : public eng::Component {
  ENG_TYPE(ToggleHands, eng::Component)
public:
  /// Emitted with the new value each time the hands setting changes; one per runtime, so a new
  /// runtime (a test) starts with no handlers.
  static eng::Signal<bool>& HandsVisibilityChanged(eng::Runtime& runtime);

  eng::Ref<eng::ui::Toggle> toggle;
  void OnTggleStateChanged(bool value);
  static bool IsHandsVisible();
  void OnStart() override;
  static void Describe(eng::TypeBuilder<ToggleHands>& t);
};

/// The driver model's hands on the wheel: each frame poses two hand targets from the car's
/// steering-wheel angle (CarController::SteeringWheelAngle, up to about a turn each way) among four
/// authored grip poses per hand, and hands them to the animator's arm IK. Angles in degrees.
class hands : public eng::Component, public eng::IkPassHandler {
  ENG_TYPE(hands, eng::Component)
public:
  eng::Ref<eng::Animator> anim;
  float ikWeightLeft1 = 1, ikWeightRight1 = 1;
  eng::Ref<eng::SceneObject> leftIkTarget, rightIkTarget;
  eng::Ref<eng::SceneObject> leftIkTarget2, leftIkTarget3, leftIkTarget4, leftIkTarget5;
  eng::Ref<eng::SceneObject> rightIkTarget2, rightIkTarget3, rightIkTarget4, rightIkTarget5;
  eng::Ref<eng::SceneObject> hintLeft, hintRight;
  float steerangle = 0;
  float rightHandAngle = 0, leftHandAngle = 0;
  float test = 0;
  eng::Quat rightHandDefaulRot, leftHandDefaulRot, rightHandDefaulRot3, leftHandDefaulRot3, rightHandDefaulRot5,
      leftHandDefaulRot5;
  eng::Vec3 rightHandDefaultPos, leftHandDefaultPos, rightHandDefaultPos3, leftHandDefaultPos3, rightHandDefaultPos5,
      leftHandDefaultPos5;
  eng::Ref<CarController> controller;

  /// One frame's pose for steer angle s (what OnFrame does with the controller's angle).
  void Pose(float s);

  void OnStart() override;
  void OnFrame() override;
  void OnIkPass(eng::Animator& animator) override;
  static void Describe(eng::TypeBuilder<hands>& t);
};
