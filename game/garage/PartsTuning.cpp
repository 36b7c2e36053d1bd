// Parts tuning: categories of replaceable parts, their unlocks, the installed choice per car and
// the body colours of that system.
#include "garage/PartsTuning.h"

#include <algorithm>
#include <any>

#include "ads/DailyBonus.h"
#include "core/ContentSettings.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/render_components.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "engine/ui.h"
#include "garage/GarageController2.h"
#include "garage/GarageGui.h"
#include "garage/PartsTuningHook.h"

namespace partkeys {
// Saved choices are found only by the exact text these functions build, so changing a format cuts
// players off from what they have stored.
std::string InstalledParts(int32_t car) { return "InstalledParts" + std::to_string(car); }
std::string CarColor(int32_t car) { return "CarColor" + std::to_string(car); }
std::string LockedParts(int32_t car, int32_t category) {
  return "LockedParts" + std::to_string(car) + std::to_string(category);
}
std::string ColorStateKey(int32_t car, int32_t colour) {
  return "ColorState_" + std::to_string(car) + "_" + std::to_string(colour);
}
}  // namespace partkeys

namespace {

void Show(const eng::Ref<eng::SceneObject>& o, bool show) {
  if (o) o->SetActive(show);
}

/// The entries below `o` whose own flags are on all the way from `o` (so a car that is still
/// switched off as a whole is searched the same as a shown one).
void CollectParts(eng::SceneObject& o, std::vector<eng::Ref<CommonPart>>& out) {
  // An object's own entries come before those of its children, and children are taken in order.
  // That order decides which stored flag and which cell belong to a part, so moving or disabling
  // an entry in the content shifts the ones after it.
  for (CommonPart* p : o.GetAll<CommonPart>())
    if (p->Enabled()) out.emplace_back(p);
  for (const auto& c : o.Children())
    if (c->ActiveSelf()) CollectParts(*c, out);
}

// Unlike CollectParts this also looks into objects and components that are switched off.
template <class T>
void CollectBelow(eng::SceneObject& o, std::vector<eng::Ref<T>>& out) {
  for (T* t : o.GetAll<T>()) out.emplace_back(t);
  for (const auto& c : o.Children()) CollectBelow(*c, out);
}

/// A stored digit; anything else reads 0.
int32_t Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

}  // namespace

// ---- CommonPart ---------------------------------------------------------------------------------

void CommonPart::Describe(eng::TypeBuilder<CommonPart>& t) {
  t.Field("carPartCategoryName", &CommonPart::carPartCategoryName).Field("carPartIndex", &CommonPart::carPartIndex);
  t.Field("carPartIcon", &CommonPart::carPartIcon).Field("price", &CommonPart::price);
  t.Method("OnBtnPart", &CommonPart::OnBtnPart);
}

// ---- CarPartCategory ----------------------------------------------------------------------------

void CarPartCategory::Collect() {
  // Runs once per category: after that the unlocks live in the parts themselves, and showing the
  // same car again must not rebuild the list.
  if (collected_) return;
  parts.clear();
  CollectParts(Owner(), parts);
  eng::SceneObject* tuning = Owner().Parent();
  eng::SceneObject* car = tuning ? tuning->Parent() : nullptr;
  // collected_ stays false on this path, so a later call tries again.
  if (!car) return;  // a category outside a car has no stored flags
  collected_ = true;
  // Has to come before the flags are read, because the car number is part of their key.
  if (const CarLocked* locked = car->Get<CarLocked>()) carIndex = locked->carIndex;
  const std::string flags =
      eng::services::Store().GetText(partkeys::LockedParts(carIndex, carPartCategoryName), partsUnlockedDefaultValue);
  partsUnlockedArray.clear();
  // One text per flag: "101" becomes "1", "0", "1" and unlocks the parts at positions 0 and 2.
  // Parts beyond the end of the text stay locked.
  for (char c : flags) partsUnlockedArray.emplace_back(1, c);
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i]) parts[i]->unlocked = i < partsUnlockedArray.size() && partsUnlockedArray[i] == "1";
}

// Stores the flag and makes the part the installed one, but leaves the part's own unlocked field
// to the caller, as PlayerBuyPart does. Positions stop at 9 because the installed choice is saved
// as a single digit per category.
void CarPartCategory::UnlockedPart(int32_t num) {
  if (num < 0 || num > 9) {
    eng::log::Warning("CarPartCategory.UnlockedPart: no part position " + std::to_string(num));
    return;
  }
  // Flags skipped over are filled in as locked: with only "1" held, unlocking position 3 gives
  // "1001".
  if (partsUnlockedArray.size() <= static_cast<size_t>(num)) partsUnlockedArray.resize(num + 1, "0");
  partsUnlockedArray[num] = "1";
  std::string joined;
  for (const std::string& f : partsUnlockedArray) joined += f.empty() ? '0' : f[0];  // one character per entry
  eng::services::Store().SetText(partkeys::LockedParts(carIndex, carPartCategoryName), joined);
  installedPartIndex = num;
}

// Looks up by the number authored on the part, while the unlock flags go by position in parts.
// Content has to number the entries in collection order, from 0, for the two to mean the same
// part.
CommonPart* CarPartCategory::PartByIndex(int32_t num) const {
  for (const auto& p : parts)
    if (p && p->carPartIndex == num) return p.get();
  return nullptr;
}

void CarPartCategory::Describe(eng::TypeBuilder<CarPartCategory>& t) {
  t.Field("carPartCategoryName", &CarPartCategory::carPartCategoryName)
      .Field("carPartCategoryIcon", &CarPartCategory::carPartCategoryIcon)
      .Field("partsUnlockedDefaultValue", &CarPartCategory::partsUnlockedDefaultValue);
  t.Method("UnlockedPart", &CarPartCategory::UnlockedPart);
}

// ---- ColorSetting -------------------------------------------------------------------------------

void ColorSetting::CarColorClass::Describe(eng::TypeBuilder<CarColorClass>& t) {
  t.Field("carColors", &CarColorClass::carColors).Field("carMaterials", &CarColorClass::carMaterials);
  t.Field("colorBtns", &CarColorClass::colorBtns).Field("colorState", &CarColorClass::colorState);
  t.Field("color_lock", &CarColorClass::color_lock);
}

void ColorSetting::OnEnable() {
  eng::SettingsStore& store = eng::services::Store();
  // A car with no stored colour starts with colour 0.
  colorNum = store.GetInt(partkeys::CarColor(carNum), 0);
  if (colorNum < 0 || static_cast<size_t>(colorNum) >= carColorEntity.size()) {
    // No warning for 0, since that is also what a car without any colours ends up with.
    if (colorNum != 0) eng::log::Warning("ColorSetting: stored colour " + std::to_string(colorNum) + " is not a colour of car " + std::to_string(carNum));
    colorNum = 0;
  }
  if (!carColorEntity.empty()) {
    carMaterial = carColorEntity[colorNum].carMaterials;
    carColor = carColorEntity[colorNum].carColors;
    PaintCar();
  }
  for (size_t i = 0; i < carColorEntity.size(); ++i) {
    CarColorClass& e = carColorEntity[i];
    if (e.colorBtns)
      if (auto* img = e.colorBtns->Get<eng::ui::Image>()) img->color = {e.carColors.r, e.carColors.g, e.carColors.b, btnOpacity};
    // -1 stands for nothing stored; colorState then keeps the value authored in the content. 0 is
    // what OpenColor writes for an opened colour.
    int32_t stored = store.GetInt(partkeys::ColorStateKey(carNum, static_cast<int32_t>(i)), -1);
    if (stored > static_cast<int32_t>(ColorState::ClosedByMoney) || stored < -1) stored = -1;  // not a state: as if absent
    Show(e.color_lock, stored != 0);
    if (stored >= 0) e.colorState = static_cast<ColorState>(stored);
  }
}

// Returns true only when the colour was painted and stored, which OnBtnColor relies on before it
// updates its own copy of the number.
bool ColorSetting::SetColor(int32_t num) {
  if (num < 0 || static_cast<size_t>(num) >= carColorEntity.size()) {
    eng::log::Warning("ColorSetting.SetColor: no colour " + std::to_string(num));
    return false;
  }
  // Set even when the colour turns out to be closed, because OpenedRewardColor later opens
  // whichever colour was asked for last.
  colorNum = num;
  const CarColorClass& e = carColorEntity[num];
  // For these two states the player is shown the matching dialog of the garage on the object
  // tagged MAIN; the car's paint and the stored colour stay as they are.
  if (e.colorState == ColorState::ClosedByAds || e.colorState == ColorState::ClosedByTime) {
    eng::SceneObject* main = World().FindWithTag("MAIN");
    GarageController2* garage = main ? main->Get<GarageController2>() : nullptr;
    if (!garage) return false;
    Show(e.colorState == ColorState::ClosedByAds ? garage->dialogShowVideo : garage->dialogTimeRemain, true);
    return false;
  }
  carMaterial = e.carMaterials;
  carColor = e.carColors;
  PaintCar();
  eng::services::Store().SetInt(partkeys::CarColor(carNum), colorNum);
  return true;
}

void ColorSetting::PaintCar() {
  for (const auto& part : colorableParts) {
    eng::MeshRenderer* r = part ? part->Get<eng::MeshRenderer>() : nullptr;
    if (!r) continue;
    // The shared material must be in place before Material() is called; assigned afterwards, it
    // would replace the copy that carries the colour.
    if (carMaterial) r->SetSharedMaterial(carMaterial.get());
    eng::Material* m = r->Material();  // the renderer's own copy: the shared one serves every car
    if (!m) continue;
    for (const char* name : {"_RedColor", "_BlueColor", "_GreenColor", "_AlphaColor"}) m->SetColor(name, carColor);
    if (cubemap) m->SetCubemap("_Cubemap", cubemap.get());
  }
}

// Only lifts the lock and stores that; it neither paints the car nor selects the colour. The
// player's choice still goes through SetColor, which now finds the state Opened.
void ColorSetting::OpenColor(int32_t num) {
  if (num < 0 || static_cast<size_t>(num) >= carColorEntity.size()) {
    eng::log::Warning("ColorSetting: cannot open colour " + std::to_string(num));
    return;
  }
  eng::services::Store().SetInt(partkeys::ColorStateKey(carNum, num), 0);
  Show(carColorEntity[num].color_lock, false);
  carColorEntity[num].colorState = ColorState::Opened;
}

void ColorSetting::OpenedRewardColor() { OpenColor(colorNum); }

void ColorSetting::OpenedTimeColor() {
  // A DailyBonus on the same object names the colour to open; without one, the colour last asked
  // for is opened.
  if (const DailyBonus* daily = Owner().Get<DailyBonus>()) colorNum = daily->colorNum;
  OpenColor(colorNum);
}

void ColorSetting::Describe(eng::TypeBuilder<ColorSetting>& t) {
  t.Field("carNum", &ColorSetting::carNum).Field("cubemap", &ColorSetting::cubemap);
  t.Field("colorableParts", &ColorSetting::colorableParts).Field("carColorEntity", &ColorSetting::carColorEntity);
  t.Field("btnOpacity", &ColorSetting::btnOpacity);
  t.Method("SetColor", &ColorSetting::SetColor).Method("OpenedRewardColor", &ColorSetting::OpenedRewardColor);
  t.Method("OpenedTimeColor", &ColorSetting::OpenedTimeColor);
}

// Does nothing when the first controller found is one for driving, so callers need not know which
// kind of scene they are in.
void ShowPartsTuningFor(eng::Runtime& world, eng::SceneObject& car) {
  if (TuningController* parts = world.FindFirst<TuningController>(); parts && parts->isGarage) parts->SetCurrentCarGarage(car);
}

// ---- TuningController ---------------------------------------------------------------------------

void TuningController::OnSetUp() {
  // The cells and panels belong to the garage; a driving controller works without them.
  if (!isGarage) return;
  categoriesCell.clear();
  partsCell.clear();
  if (categoriesPanel)
    for (const auto& c : categoriesPanel->Children()) categoriesCell.emplace_back(c.get());
  if (partsPanel)
    for (const auto& c : partsPanel->Children()) partsCell.emplace_back(c.get());
  // All part cells start hidden; OnBtnCategory then switches on as many as the open category has
  // parts.
  for (const auto& cell : partsCell) Show(cell, false);
  garageGuiCtrl = World().FindFirst<GarageGUIController>();
}

void TuningController::OnStart() {
  if (isGarage) return;
  // The controller is passed as a parameter, not captured, because the lambda object is gone after
  // this statement while the routine goes on running. Parameters are kept in the routine's own
  // frame.
  StartRoutine([](TuningController* self) -> eng::Routine {
    // The session spawns the player's car during its first frames; wait for it a little while.
    for (int frame = 0; frame < 60 && !self->drivingLoaded_; ++frame) {
      co_await eng::Wait::NextFrame();
      // Up to 60 tries, one per frame, numbered 0 to 59. Only the last may warn, as a car that has
      // not appeared yet is normal before that.
      self->TryDrivingLoad(frame == 59);
    }
  }(this));
}

void TuningController::DrivingLoad() { TryDrivingLoad(true); }

void TuningController::TryDrivingLoad(bool warn) {
  if (drivingLoaded_) return;  // the stored parts go on once: a second pass would lower the car again
  currentCar = World().FindWithTag("Player");
  if (!currentCar) {
    if (warn) eng::log::Warning("TuningController: no car tagged Player to put the stored parts on");
    return;
  }
  // Set only once a car is found, so a failed try can be repeated.
  drivingLoaded_ = true;
  // The categories must be adopted before LoadConfig, which has nothing to put parts on otherwise.
  for (const auto& c : currentCar->Children())
    if (c->Tag() == "Tuning") {
      Adopt(*c);
      break;
    }
  if (eng::services::Store().Has(partkeys::kSelectedCarIndex))
    carIndex = eng::services::Store().GetInt(partkeys::kSelectedCarIndex);
  else if (const CarLocked* locked = currentCar->Get<CarLocked>())
    carIndex = locked->carIndex;  // nothing writes the selected index: the car names its own number
  curCategoryIndex = curPartIndex = -1;
  LoadConfig();
}

// Only direct children count as categories, and their number decides how many stored digits
// LoadConfig applies. Of several colour settings below the object, the first found is used.
// Nothing is put on the car here.
void TuningController::Adopt(eng::SceneObject& tuning) {
  usedCarPartCategories.clear();
  for (const auto& c : tuning.Children())
    if (CarPartCategory* cat = c->Get<CarPartCategory>()) {
      cat->Collect();
      usedCarPartCategories.emplace_back(cat);
    }
  std::vector<eng::Ref<ColorSetting>> colours;
  CollectBelow(tuning, colours);
  colorSetting = colours.empty() ? nullptr : colours.front();
}

void TuningController::ShowPanels(bool show) const {
  Show(categoriesPanel, show);
  Show(partsPanel, show);
  Show(colorPanel, show);
}

// Order matters throughout: the old car is saved while carIndex and the categories still belong to
// it, then all selection state is cleared, and only then is the new car adopted and loaded. On the
// first call initComplete is false and there is nothing to save.
void TuningController::SetCurrentCarGarage(eng::Ref<eng::SceneObject> car) {
  // The previous car's choice, without a locked part it was only trying on: stored as installed,
  // that part would ride into the levels unbought.
  if (initComplete) SaveConfigByExit();
  usedCarPartCategories.clear();
  colorSetting = nullptr;
  currentCar = car;
  initComplete = false;
  // The previous car's open category and part must not survive: LoadConfig's first selections
  // would look like repeats and stop early, and the next save would store part 0.
  prevCategoryIndex = curCategoryIndex = -1;
  prevPartIndex = curPartIndex = -1;
  changedCategory = false;
  if (!car) {
    ShowPanels(false);
    return;
  }
  const CarLocked* locked = car->Get<CarLocked>();
  for (const auto& c : car->Children()) {
    // A locked car's tuning is passed over: the panels end up hidden and initComplete stays false,
    // so the next change of car saves nothing for it.
    if (c->Tag() == "Tuning" && !(locked && locked->carLocked)) {
      ShowPanels(true);
      Adopt(*c);
      // Must precede LoadConfig, which builds both of its keys from carIndex.
      if (locked) carIndex = locked->carIndex;
      LoadConfig();
      return;
    }
    ShowPanels(false);
  }
}

// Searches by the category's authored number, not by its place in the list, and gives null when
// the car lacks that category.
CarPartCategory* TuningController::Category(int32_t num) const {
  for (const auto& c : usedCarPartCategories)
    if (c && c->carPartCategoryName == num) return c.get();
  return nullptr;
}

// Gives a writable slot and grows the list with zeros when the category is new. A negative
// category gets scratch_, so a write made with nothing open is dropped. Use the reference at once:
// the next call may grow the list and move its storage.
int32_t& TuningController::Installed(int32_t category) {
  if (category < 0) return scratch_ = 0;
  if (installedPartsInt.size() <= static_cast<size_t>(category)) installedPartsInt.resize(category + 1, 0);
  return installedPartsInt[category];
}

void TuningController::TintCell(const std::vector<eng::Ref<eng::SceneObject>>& cells, size_t index, eng::Color c) const {
  if (index >= cells.size() || !cells[index]) return;
  if (auto* img = cells[index]->Get<eng::ui::Image>()) img->color = c;
}

// Puts the stored choice on the car by replaying it through OnBtnCategory and OnBtnPart, just as
// presses would. While initComplete is false, OnBtnPart does not record these selections as new
// choices.
void TuningController::LoadConfig() {
  eng::SettingsStore& store = eng::services::Store();
  std::string text = store.GetText(partkeys::InstalledParts(carIndex), partkeys::kDefaultInstalled);
  // A short text would leave the later categories unloaded and shorten every later save.
  if (text.size() < std::string_view(partkeys::kDefaultInstalled).size())
    text.resize(std::string_view(partkeys::kDefaultInstalled).size(), '0');
  installedPartsStr = text;
  installedPartsInt.assign(text.size(), 0);
  // This car's own colour, not the last car's; one that names no colour of the car reads 0.
  carColorInt = store.GetInt(partkeys::CarColor(carIndex), 0);
  if (colorSetting && (carColorInt < 0 || static_cast<size_t>(carColorInt) >= colorSetting->carColorEntity.size()))
    carColorInt = 0;
  // The position of a digit is also the category number. If the text starts with "20" and the car
  // has two categories, category 0 gets part 2 and category 1 gets part 0; the remaining digits
  // are only remembered.
  for (size_t i = 0; i < text.size(); ++i) {
    installedPartsInt[i] = Digit(text[i]);
    if (i < usedCarPartCategories.size()) {
      OnBtnCategory(static_cast<int32_t>(i));
      OnBtnPart(installedPartsInt[i]);
    }
  }
  // Set before the call below, since OnBtnCategory highlights a category cell only once loading is
  // complete.
  initComplete = true;
  OnBtnCategory(0);
}

void TuningController::OnBtnCategory(int32_t num) {
  prevCategoryIndex = curCategoryIndex;
  curCategoryIndex = num;
  // Pressing the open category again changes nothing, so a part being tried on stays on.
  if (num == prevCategoryIndex) return;
  if (isGarage) {
    for (const auto& cell : partsCell) Show(cell, false);
    if (CarPartCategory* prev = Category(prevCategoryIndex)) {
      // A previewed part gives way to the installed one.
      for (const auto& p : prev->parts) {
        if (!p) continue;
        const bool installed = p->carPartIndex == prev->installedPartIndex;
        // Undoes what OnBtnPart recorded for a part only tried on: with part 1 installed and
        // locked part 3 tried, the slot holds 3 until this puts 1 back.
        if (installed) Installed(prevCategoryIndex) = prev->installedPartIndex;
        p->Owner().Send("OnBtnPart", std::any(installed));
      }
    }
    if (CarPartCategory* cat = Category(num)) {
      // Cells are filled by position in the list; parts beyond the last cell get none.
      for (size_t i = 0; i < cat->parts.size() && i < partsCell.size(); ++i) {
        const CommonPart* p = cat->parts[i].get();
        eng::SceneObject* cell = partsCell[i].get();
        if (!p || !cell) continue;
        cell->SetActive(true);
        if (auto* img = cell->Get<eng::ui::Image>()) img->sprite = p->carPartIcon;
        // The cell's first child is the lock mark, shown only over parts not yet unlocked.
        if (cell->ChildCount() > 0) cell->Child(0)->SetActive(!p->unlocked);
        TintCell(partsCell, i, p->unlocked && p->selected ? colorSelectedUnlocked : colorNormal);
      }
      OnBtnPart(cat->installedPartIndex);
    }
    for (const auto& c : usedCarPartCategories)
      if (c && c->carPartCategoryName >= 0) TintCell(categoriesCell, c->carPartCategoryName, colorNormal);
    if (initComplete && curCategoryIndex >= 0) TintCell(categoriesCell, curCategoryIndex, colorSelectedUnlocked);
  }
  // Lets the next OnBtnPart through even if its number equals the last one, since the same number
  // in another category is a different part.
  changedCategory = true;
}

// Tells every part of the open category whether it is the chosen one, so choosing one also takes
// the others off. The part goes on the car even when locked; that is how it is tried on before
// buying.
void TuningController::OnBtnPart(int32_t num) {
  prevPartIndex = curPartIndex;
  curPartIndex = num;
  if (num == prevPartIndex && !changedCategory) return;
  // A locked part is recorded here too. Leaving the category or SaveConfigByExit puts the
  // installed one back in its place.
  if (initComplete) Installed(curCategoryIndex) = num;
  if (CarPartCategory* cat = Category(curCategoryIndex)) {
    // A number outside the list falls back to part 0, for example a stored 7 when the category has
    // 4 parts.
    if (curPartIndex < 0 || static_cast<size_t>(curPartIndex) >= cat->parts.size()) curPartIndex = 0;
    for (size_t i = 0; i < cat->parts.size(); ++i) {
      CommonPart* p = cat->parts[i].get();
      if (!p) continue;
      if (p->carPartIndex == curPartIndex) {
        p->Owner().Send("OnBtnPart", std::any(true));
        // When driving, only the effect on the car matters; there are no cells or prices to
        // update.
        if (!isGarage) continue;
        if (p->unlocked) {
          if (garageGuiCtrl) garageGuiCtrl->ShowInstalled();
          // Only an unlocked part becomes the installed one. For a locked part this keeps its old
          // value, which is what the screens return to when the player does not buy.
          cat->installedPartIndex = curPartIndex;
          TintCell(partsCell, i, colorSelectedUnlocked);
        } else {
          currentPartPrice = p->price;
          if (garageGuiCtrl) garageGuiCtrl->ShowPartPrice(std::to_string(p->price));
          TintCell(partsCell, i, colorSelectedLocked);
        }
      } else {
        p->Owner().Send("OnBtnPart", std::any(false));
        if (isGarage) TintCell(partsCell, i, colorNormal);
      }
    }
  }
  changedCategory = false;
}

void TuningController::OnBtnColor(int32_t num) {
  const bool painted = colorSetting && colorSetting->SetColor(num);
  // Every part of every category is told, whether or not the colour was accepted.
  for (const auto& cat : usedCarPartCategories)
    if (cat)
      for (const auto& p : cat->parts)
        if (p) p->Owner().Send("PaintPart");
  // SaveConfig writes this number to the car's colour key, so without this line it could put the
  // former colour back over the one SetColor has just stored.
  if (painted) carColorInt = num;  // a closed colour picked is only offered, never stored
}

// Takes no money: PartsScreen::Buy checks and charges the price first. The part bought is the one
// currently tried on in the open category.
void TuningController::PlayerBuyPart() {
  CarPartCategory* cat = Category(curCategoryIndex);
  if (!cat) return;
  cat->UnlockedPart(curPartIndex);
  for (size_t i = 0; i < cat->parts.size(); ++i) {
    CommonPart* p = cat->parts[i].get();
    if (!p || p->carPartIndex != curPartIndex) continue;
    // Keeps the part in step with the stored flag, so choosing it again counts as installed and
    // not as a preview.
    p->unlocked = true;
    if (i < partsCell.size() && partsCell[i] && partsCell[i]->ChildCount() > 0) partsCell[i]->Child(0)->SetActive(false);
    TintCell(partsCell, i, colorSelectedUnlocked);
    if (garageGuiCtrl) garageGuiCtrl->ShowInstalled();
  }
}

void TuningController::SaveConfigByExit() {
  // Only the open category can still hold a part being tried on; OnBtnCategory settled the others
  // when they were left.
  if (CarPartCategory* cat = Category(curCategoryIndex)) Installed(curCategoryIndex) = cat->installedPartIndex;
  SaveConfig();
}

// Writes the recorded selections as they stand, so a locked part being tried on would be stored
// too; SaveConfigByExit is the call that prevents this. LoadConfig must have run first, because
// the length of its text sets how many digits are written.
void TuningController::SaveConfig() {
  std::string text;
  for (size_t i = 0; i < installedPartsStr.size(); ++i) {
    const int32_t v = i < installedPartsInt.size() ? installedPartsInt[i] : 0;
    // A value that does not fit one digit is stored as 0, so later categories keep their
    // positions: 2, 12, 1 becomes "201".
    text += static_cast<char>('0' + (v >= 0 && v <= 9 ? v : 0));  // one digit per category, whatever was selected
  }
  installedPartsStr = text;
  eng::services::Store().SetText(partkeys::InstalledParts(carIndex), text);
  eng::services::Store().SetInt(partkeys::CarColor(carIndex), carColorInt);
}

void TuningController::Describe(eng::TypeBuilder<TuningController>& t) {
  t.Field("categoriesPanel", &TuningController::categoriesPanel).Field("partsPanel", &TuningController::partsPanel);
  t.Field("colorPanel", &TuningController::colorPanel).Field("isGarage", &TuningController::isGarage);
  t.Field("colorNormal", &TuningController::colorNormal).Field("colorSelectedLocked", &TuningController::colorSelectedLocked);
  t.Field("colorSelectedUnlocked", &TuningController::colorSelectedUnlocked);
  t.Method("SetCurrentCarGarage", &TuningController::SetCurrentCarGarage);
  t.Method("OnBtnCategory", &TuningController::OnBtnCategory).Method("OnBtnPart", &TuningController::OnBtnPart);
  t.Method("OnBtnColor", &TuningController::OnBtnColor).Method("PlayerBuyPart", &TuningController::PlayerBuyPart);
  t.Method("SaveConfigByExit", &TuningController::SaveConfigByExit).Method("SaveConfig", &TuningController::SaveConfig);
  t.Method("LoadConfig", &TuningController::LoadConfig).Method("DrivingLoad", &TuningController::DrivingLoad);
}
