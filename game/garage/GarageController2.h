// The garage's one controller: the catalogue's cars shown one at a time on the turntable, the
// shown car made the current car, its lock and countdown, the colour buttons of its body and
// wheels, previews and commits of colour, tint and plate, paint mode, and the way on to a level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ContentSettings.h"
#include "engine/render.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "garage/CarTuningController.h"

class DialogHolder;
class TimeDialogHolder;

class GarageController2 : public eng::Component {
  ENG_TYPE(GarageController2, eng::Component)
public:
  /// Which colour list the colour buttons stand for now.
  enum class PaintType : int32_t { CHASIS = 0, WHEEL = 1 };

  // ---- scene fields ----
  eng::Ref<eng::SceneObject> dialogNoConnection, dialogNoVideo;  // closed by a colour click
  eng::Ref<eng::SceneObject> dialogShowVideo;   // carries a DialogHolder: the advert offer for a colour
  eng::Ref<eng::SceneObject> dialogTimeRemain;  // carries a TimeDialogHolder: a time-locked colour's countdown
  eng::Ref<eng::SceneObject> btnNext, btnPrevious;
  eng::Ref<eng::SceneObject> colorButtons;        // its children carry the ColorButtons, in order
  eng::Ref<eng::SceneObject> availableCarButtons;  // controls offered only for a car that may be driven
  eng::Ref<eng::SceneObject> lockObject;           // the lock sign over a locked car
  eng::Ref<eng::ui::Text> carLockTimerText;        // a time-held car's unlock countdown
  eng::Ref<eng::ui::Slider> toneSlider;            // glass tint 0..1
  eng::Ref<eng::SceneObject> mainCanvas, paintCanvas;
  eng::Ref<eng::SceneObject> carContainer;  // one child per catalogue car, in catalogue order
  eng::Ref<eng::ui::InputField> numberField;
  /// The brush painting engine (a BrushPaint on the paint camera); its target is the shown car
  /// while painting. Reached by its "Target" message: the paint folder builds on this one.
  eng::Ref<eng::Component> painter;
  /// The showroom's camera (optional): while painting, the painter's own camera takes its place
  /// and pose, and hands them back after.
  eng::Ref<eng::SceneObject> viewCamera;
  eng::Ref<eng::ui::Text> powerText, maxSpeedText, updateText;
  eng::Ref<eng::ui::Text> nameText;  // the shown car's name (optional)
  bool showDebugInfo = false;
  /// Fill the colour buttons in the current colour mode at start and for every car shown, so
  /// swatches always stand for the shown car (a scene with always-visible swatches sets it).
  bool followShownCar = false;
  std::vector<eng::Ref<eng::SceneObject>> paintButtons;  // the controls that lead into painting
  /// The parts screen (optional): while it shows, availableCarButtons stay hidden whatever car is paged to.
  eng::Ref<eng::SceneObject> partsScreen;
  /// Graphics interface kinds (GraphicsDevice::type) on which painting is not offered.
  std::vector<std::string> badGraphicDeviceTypes;

  // ---- run-time state ----
  std::vector<eng::Ref<class ColorButton>> buttons;
  int32_t currentCarIndex = 0;  // in the catalogue and in carContainer
  std::string currentCarId;
  eng::Ref<eng::SceneObject> currentCar;
  eng::Ref<CarTuningController> tuningController;
  eng::Ref<TimeDialogHolder> timedDialog;
  eng::Ref<DialogHolder> videoDialog;
  CarTuningController::ColorState tempState;  // the colour last offered for an advert
  int32_t tempButtonIndex = -1;               // its button; -1 until then
  int64_t firstLaunchDate = 0;                // ticks
  PaintType paintMode = PaintType::CHASIS;

  void OnStart() override;
  void OnDisable() override;

  // ---- bound to the scene's controls ----
  /// Show the following / preceding car; nothing happens past either end.
  void Next();
  void Previous();
  void OnStartChasisPaint();
  void OnStartWheelPaint();
  void OnOpenPaintMenu();
  void OnColorButtonClick(int32_t index);
  void OnWheelColorButtonClick(int32_t index);
  void PreviewColor(int32_t index);
  void PreviewWheelColor(int32_t index);
  void ResetColor();
  void ResetWheelColor();
  /// Commits the shown car (a colour that is still locked goes back first), then shows it again.
  void Save();
  void OnApplyTuningState();
  void OnCloseDialog();
  void SetToneValue(float value);
  void OnCarNumberChanged(const std::string& text);
  void OnCarNumberSaved(const std::string& text);
  void OnStartPainting();
  void OnFinishPainting();
  void OnApplyPainting();
  void OnCleanPainting();
  /// Loads the level selection, only with a car that may be driven.
  void OnSelectLevelButtonClick();
  /// Back to the menu.
  void OnBtnMenu();
  void OpenedTimeColor(int32_t colorNum);
  /// Ticks left on a colour's lock: Timed and ByTime count down, any other kind is 0.
  int64_t GetRemainingTime(const CarTuningController::ColorState* colorState, int32_t index) const;
  /// Bound by older scenes; they do nothing.
  void OnBtnExit() {}
  void OnRateButtonClick() {}
  void OnApplyWatchingRewardVideo() {}
  void AdsManager_Instance_OnPlayerReward() {}
  void AdsManager_Instance_OnPlayerRewardFail() {}

  // ---- what the lockers and tests read ----
  /// Whether the shown car may be driven now: its catalogue entry is available, or the admin window is open.
  bool CanDriveShownCar() const;
  /// The colour list of a mode on the shown car; empty without one.
  std::vector<CarTuningController::ColorState>* ColorList(PaintType type) const;
  /// Whether colour `index` of that mode may be committed now: its own lock is open, its locker
  /// was unlocked, or the admin window is open.
  bool IsColorOpen(PaintType type, int32_t index) const;
  /// A watched advert's reward for colour `index` of that mode: records the reward on the colour,
  /// previews exactly that colour and commits it.
  void RewardColor(PaintType type, int32_t index);
  /// The debug report of a device, as updateText shows it.
  static std::string DeviceReport(const eng::GraphicsDevice& device);
  /// "hh:mm:ss" (zero-padded, each part signed) and "h:mm:ss" (hours unpadded) of a tick count.
  static std::string FormatColorCountdown(int64_t ticks);
  static std::string FormatCarCountdown(int64_t ticks);
  /// The shown model's catalogue entry (its CarStateHolder); null without a shown car.
  const ContentSettings::CarState* ShownEntry() const;

  static void Describe(eng::TypeBuilder<GarageController2>& t);

private:
  void UpdateCurrentCar();
  void UpdateButtons();
  void UpdateColors(PaintType type);
  void ColorClick(PaintType type, int32_t index);
  void UpdateTimeRemainDialog(const CarTuningController::ColorState* state);
  void UpdateColorButtons();
  void StartColorRefresher();
  void StopRoutines();
  /// Previews the committed colour again where the shown one may not be committed.
  void RevertLockedPreviews();
  void ShowCar(int32_t index);
  /// The brush engine paints `target` (none: nothing).
  void SetPaintTarget(eng::SceneObject* target);
  eng::Routine ColorRefresher();
  eng::Routine CarCountdown(ContentSettings::CarState entry);

  const ContentSettings* contentSettings_ = nullptr;
  eng::RoutineId refresher_ = 0, countdown_ = 0;
  std::vector<eng::Subscription> clicks_;  // the click bound to each colour button by the last filling
};

/// On each child of the garage's colorButtons: one colour of the shown car's body or wheels.
class ColorButton : public eng::Component {
  ENG_TYPE(ColorButton, eng::Component)
public:
  eng::Ref<eng::ui::Button> button;
  eng::Ref<eng::ui::Image> image;
  eng::Ref<eng::SceneObject> lockMark;  // shown while its colour is locked (optional)
  int32_t index_ = 0;  // its place in the colour list, set when the buttons are filled

  const CarTuningController::ColorState& colorEntity() const { return colorEntity_; }
  void set_colorEntity(const CarTuningController::ColorState& state) { colorEntity_ = state; }

  /// Previews its colour on the shown car by the garage's colour mode; nothing without a garage.
  void ShowColor();
  void ReturnColor() {}
  static void Describe(eng::TypeBuilder<ColorButton>& t);

private:
  CarTuningController::ColorState colorEntity_;
};
