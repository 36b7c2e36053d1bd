// Replaceable body parts of a car grouped in categories, the body colours that go with them, and
// the controller that previews, installs and stores them per car (in the garage) or puts the
// stored ones back on the player's car (in a level).
//
// Model layout: the car root carries CarLocked; one direct child is tagged "Tuning"; its direct
// children carry CarPartCategory; their direct children are part entries (CommonPart plus the
// effect components of PartEffects.h); one ColorSetting sits somewhere below the "Tuning" child.
// Stored entries are keyed by CarLocked.carIndex, not by catalogue id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/material.h"
#include "engine/scene_object.h"
#include "engine/texture.h"

class GarageGUIController;

/// Category numbers: the position of a category's digit in "InstalledParts".
enum class CarPartCategories : int32_t {
  BumperFront = 0, BumperRear = 1, Porog = 2, Spoyler = 3, RearLights = 4, HeadLights = 5,
  LowRide = 6, Tinting = 7, Wheels = 8
};

/// How a parts-tuning colour is held closed.
enum class ColorState : int32_t { Opened = 0, ClosedByAds = 1, ClosedByTime = 2, ClosedByMoney = 3 };

/// The settings keys of the parts tuning, in one place so the layout cannot drift between writer
/// and reader.
namespace partkeys {
std::string InstalledParts(int32_t car);                   // "InstalledParts" + car
std::string CarColor(int32_t car);                         // "CarColor" + car
std::string LockedParts(int32_t car, int32_t category);    // "LockedParts" + car + category
std::string ColorStateKey(int32_t car, int32_t colour);    // "ColorState_" + car + "_" + colour
inline constexpr const char* kSelectedCarIndex = "SelectedCarIndex";
inline constexpr const char* kDefaultInstalled = "000000000";
}  // namespace partkeys

/// One part entry: which category and position it fills, its button picture and price.
class CommonPart : public eng::Component {
  ENG_TYPE(CommonPart, eng::Component)
public:
  int32_t carPartCategoryName = 0;
  int32_t carPartIndex = 0;  // 0 for the category's first (stock) entry
  std::string carPartIcon;   // resource path of the button picture
  int32_t price = 0;
  bool unlocked = false;     // run-time: set by the category
  bool selected = false;     // run-time: the last "OnBtnPart" value
  void OnBtnPart(bool value) { selected = value; }
  static void Describe(eng::TypeBuilder<CommonPart>& t);
};

/// One category: its entries, which one is installed, and the stored unlock flags.
class CarPartCategory : public eng::Component {
  ENG_TYPE(CarPartCategory, eng::Component)
public:
  int32_t carPartCategoryName = 0;
  std::string carPartCategoryIcon;
  // ---- run-time ----
  std::vector<eng::Ref<CommonPart>> parts;  // in hierarchy order, enabled entries only
  int32_t installedPartIndex = 0;
  std::string partsUnlockedDefaultValue = "100000000";
  std::vector<std::string> partsUnlockedArray;  // one character each
  int32_t carIndex = 0;

  void OnSetUp() override { Collect(); }
  /// Gathers the entries and reads the unlock flags; safe to repeat (the controller calls it for a
  /// car that is still switched off, whose set-up has not run yet). Positions past the stored
  /// text are locked.
  void Collect();
  /// Opens entry `num` for good: "1" at its position (the text grows with "0"s when shorter),
  /// stored at once, and it becomes the installed entry. A negative or two-digit position is
  /// refused with a warning.
  void UnlockedPart(int32_t num);
  /// The entry whose carPartIndex is num; null when none.
  CommonPart* PartByIndex(int32_t num) const;
  static void Describe(eng::TypeBuilder<CarPartCategory>& t);

private:
  bool collected_ = false;
};

/// The body colours of the parts tuning and how each is locked.
class ColorSetting : public eng::Component {
  ENG_TYPE(ColorSetting, eng::Component)
public:
  struct CarColorClass {
    ENG_STRUCT_NAMED(CarColorClass, "ColorSetting.CarColorClass")
    eng::Color carColors = eng::Color::White();
    eng::Ref<eng::Material> carMaterials;
    eng::Ref<eng::SceneObject> colorBtns;   // its button (tinted with its colour)
    ColorState colorState = ColorState::Opened;
    eng::Ref<eng::SceneObject> color_lock;  // the lock picture over the button
    static void Describe(eng::TypeBuilder<CarColorClass>& t);
  };

  int32_t carNum = 0;
  eng::Ref<eng::Cubemap> cubemap;
  std::vector<eng::Ref<eng::SceneObject>> colorableParts;
  std::vector<CarColorClass> carColorEntity;
  float btnOpacity = 1;
  // ---- run-time ----
  int32_t colorNum = 0;
  eng::Color carColor = eng::Color::White();
  eng::Ref<eng::Material> carMaterial;

  /// Reads the stored colour (one out of range falls back to 0) and each colour's stored lock
  /// (a value that is no ColorState is ignored), paints the car and tints the buttons.
  void OnEnable() override;
  /// Selects colour num. True when it was open and so painted and stored; a closed one opens the
  /// garage's advert or countdown dialog instead and returns false. Out of range: false.
  bool SetColor(int32_t num);
  void PaintCar();
  /// Opens the selected colour for good (stored as 0) after its advert.
  void OpenedRewardColor();
  /// Opens the colour the DailyBonus on the same object names (the selected one without one).
  void OpenedTimeColor();
  static void Describe(eng::TypeBuilder<ColorSetting>& t);

private:
  void OpenColor(int32_t num);
};

/// The parts tuning's controller (garage mode with its panels, or driving mode).
class TuningController : public eng::Component {
  ENG_TYPE(TuningController, eng::Component)
public:
  eng::Ref<eng::SceneObject> categoriesPanel, partsPanel, colorPanel;
  bool isGarage = true;
  eng::Color colorNormal{1, 1, 1, 1};
  eng::Color colorSelectedLocked{1, 0.5f, 0.25f, 1};
  eng::Color colorSelectedUnlocked{0.25f, 0.5f, 1, 1};
  // ---- run-time ----
  std::vector<eng::Ref<CarPartCategory>> usedCarPartCategories;
  eng::Ref<ColorSetting> colorSetting;
  std::vector<eng::Ref<eng::SceneObject>> categoriesCell, partsCell;
  int32_t prevCategoryIndex = -1, curCategoryIndex = -1;
  int32_t prevPartIndex = -1, curPartIndex = -1;
  eng::Ref<eng::SceneObject> currentCar;
  bool changedCategory = false;
  std::string installedPartsStr;
  std::vector<int32_t> installedPartsInt;
  int32_t carColorInt = 0;
  int32_t carIndex = 0;
  bool initComplete = false;
  int32_t currentPartPrice = 0;
  eng::Ref<GarageGUIController> garageGuiCtrl;

  void OnSetUp() override;
  void OnStart() override;
  void SetCurrentCarGarage(eng::Ref<eng::SceneObject> car);
  void OnBtnCategory(int32_t num);
  void OnBtnPart(int32_t num);
  void OnBtnColor(int32_t num);
  void PlayerBuyPart();
  int32_t GetCurrentPartPrice() const { return currentPartPrice; }
  void SaveConfigByExit();
  void SaveConfig();
  void LoadConfig();
  /// The driving load: the stored parts put on the car tagged "Player", once (driving mode runs it
  /// from the frame after start until the car is there; public for tests and the console).
  void DrivingLoad();
  static void Describe(eng::TypeBuilder<TuningController>& t);

private:
  CarPartCategory* Category(int32_t num) const;
  void TintCell(const std::vector<eng::Ref<eng::SceneObject>>& cells, size_t index, eng::Color c) const;
  int32_t& Installed(int32_t category);
  void ShowPanels(bool show) const;
  /// Takes the "Tuning" child's categories and colours from `tuning`.
  void Adopt(eng::SceneObject& tuning);
  void TryDrivingLoad(bool warn);
  int32_t scratch_ = 0;  // what Installed hands out for a category number outside the list
  bool drivingLoaded_ = false;
};
