// Colour lockers and their advert offer, car unlock triggers and the garage's panel labels.
#include "garage/GarageGui.h"

#include <cmath>

#include "ads/AdsManager.h"
#include "core/ContentSettings.h"
#include "core/PlayerMoney.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "ui/GestureDetector.h"
#include "world/MouseOrbitImproved.h"

using PaintType = GarageController2::PaintType;

namespace {

// Accepts an unset reference and does nothing with it, so callers pass optional scene objects
// without testing them first.
void Show(const eng::Ref<eng::SceneObject>& o, bool shown) {
  if (eng::SceneObject* p = o.get()) p->SetActive(shown);
}

// Builds the storage key shared by every read and write of a locker: WHEEL with index 3 gives
// "WheelColorLocker_3", CHASIS with 3 gives "ColorLocker_3". Changing a prefix or renumbering the
// colours would detach the unlocks players already have stored.
std::string LockerKey(PaintType type, int32_t index) {
  return std::string(type == PaintType::WHEEL ? Locker::WHEEL_KEY : Locker::BODY_KEY) + std::to_string(index);
}

}  // namespace

// ---- Locker -----------------------------------------------------------------------------------

void Locker::Describe(eng::TypeBuilder<Locker>& t) {
  t.Field("index_", &Locker::index_);
  t.Method("OnBtnLock", &Locker::OnBtnLock).Method("Unlock", &Locker::Unlock);
  t.Method("ColorLocker", &Locker::ColorLocker).Method("WheelColorLocker", &Locker::WheelColorLocker);
}

// A number that was never stored reads as 0, which counts as locked.
int32_t Locker::ColorLocker() const { return eng::services::Store().GetInt(LockerKey(PaintType::CHASIS, index_), 0); }
void Locker::SetColorLocker(int32_t value) const { eng::services::Store().SetInt(LockerKey(PaintType::CHASIS, index_), value); }
int32_t Locker::WheelColorLocker() const { return eng::services::Store().GetInt(LockerKey(PaintType::WHEEL, index_), 0); }
void Locker::SetWheelColorLocker(int32_t value) const { eng::services::Store().SetInt(LockerKey(PaintType::WHEEL, index_), value); }

// Static, so a colour can be checked by mode and number with no overlay object at hand. Only
// exactly 1 counts as unlocked, the same test OnEnable makes.
bool Locker::IsUnlocked(PaintType type, int32_t index) { return eng::services::Store().GetInt(LockerKey(type, index), 0) == 1; }

// The decision is made only at the moment of enabling. A later change of paintMode does not reach
// an overlay that is already shown, or one that has hidden itself; ResetLockers switches them off
// and on for that. Without a garage the overlay stays visible.
void Locker::OnEnable() {
  const GarageController2* garage = World().FindFirst<GarageController2>();
  if (!garage) return;
  // A stored value other than 1 (a hand edit) keeps the colour locked.
  if (garage->paintMode == PaintType::WHEEL) {
    eng::log::Info("PaintType.WHEEL");
    if (WheelColorLocker() == 1) Owner().SetActive(false);
  } else {
    eng::log::Info("PaintType.CHASIS");
    if (ColorLocker() == 1) Owner().SetActive(false);
  }
}

// Does nothing in a scene without an offer. Passing itself along is what later tells the offer
// which colour to reward.
void Locker::OnBtnLock() {
  if (NewColorGarage* offer = World().FindFirst<NewColorGarage>()) offer->ShowDialog(this);
}

// The mode is read when the unlock happens, not when the offer was opened. The overlay hides even
// if no garage was found and nothing was stored.
void Locker::Unlock() {
  if (const GarageController2* garage = World().FindFirst<GarageController2>()) {
    if (garage->paintMode == PaintType::WHEEL) SetWheelColorLocker(1);
    else SetColorLocker(1);
  }
  Owner().SetActive(false);
}

// ---- NewColorGarage ---------------------------------------------------------------------------

void NewColorGarage::Describe(eng::TypeBuilder<NewColorGarage>& t) {
  t.Field("lockers", &NewColorGarage::lockers).Field("dialog", &NewColorGarage::dialog).Field("noad", &NewColorGarage::noad);
  t.Field("painter", &NewColorGarage::painter).Field("myLocker", &NewColorGarage::myLocker);
  t.Method("Unlock", &NewColorGarage::Unlock).Method("RewardUnlock", &NewColorGarage::RewardUnlock);
  t.Method("Return", &NewColorGarage::Return).Method("ResetLockers", &NewColorGarage::ResetLockers);
}

// A second call replaces the remembered locker, so the reward goes to the one clicked last.
void NewColorGarage::ShowDialog(Locker* locker) {
  myLocker = locker;
  Show(dialog, true);
}

void NewColorGarage::Unlock() {
  AdsManager* ads = AdsManager::Instance();
  if (!ads) {
    RewardUnlock();
    return;
  }
  // The offer stays open under the notice and nothing is unlocked, so the button can be pressed
  // again later.
  if (!ads->HasAdsReward()) {
    Show(noad, true);
    return;
  }
  // The advert can outlast the garage: its reward then finds no offer and does nothing.
  eng::Ref<NewColorGarage> self(*this);
  ads->ShowAdsReward([self] {
    if (self) self->RewardUnlock();
  });
}

// For a locker with index 4 in WHEEL mode this calls RewardColor(WHEEL, 4), then stores 1 under
// "WheelColorLocker_4", hides the overlay and closes the offer. The colour is committed before the
// locker's entry is written, so RewardColor cannot count on that entry. With no locker remembered,
// the garage just saves the shown car.
void NewColorGarage::RewardUnlock() {
  GarageController2* garage = World().FindFirst<GarageController2>();
  Locker* locker = myLocker.get();
  if (garage) {
    // The reward is for the locker's own colour, whatever is being tried on at this moment.
    if (locker) garage->RewardColor(garage->paintMode, locker->index_);
    else garage->Save();
  }
  if (locker) locker->Unlock();
  Show(dialog, false);
}

// Only the preview is taken back; the offer and the remembered locker stay as they are.
void NewColorGarage::Return() {
  if (GarageController2* garage = World().FindFirst<GarageController2>()) {
    if (garage->paintMode == PaintType::WHEEL) garage->ResetWheelColor();
    else garage->ResetColor();
  }
}

void NewColorGarage::ResetLockers() {
  for (const auto& o : lockers)
    if (eng::SceneObject* p = o.get()) {
      // Off first, so one that is already shown decides again too.
      p->SetActive(false);
      // Enabling runs the Locker's OnEnable, which hides the overlay again if its number is
      // unlocked in the current mode. Call this after paintMode has changed, not before.
      p->SetActive(true);
    }
}

// ---- CarUnlockTrigger -------------------------------------------------------------------------

void CarUnlockTrigger::Describe(eng::TypeBuilder<CarUnlockTrigger>& t) {
  t.Field("carId", &CarUnlockTrigger::carId).Field("showAnyway", &CarUnlockTrigger::showAnyway);
  t.Method("MakeCarAvailable", &CarUnlockTrigger::MakeCarAvailable);
}

// An available car, an unknown carId and a missing catalogue all end the same way: the object
// hides unless showAnyway is set.
void CarUnlockTrigger::OnEnable() {
  const ContentSettings* catalogue = ContentSettings::Instance();
  const ContentSettings::CarState* entry = catalogue ? catalogue->FindCarById(carId) : nullptr;
  if (entry && !entry->Available()) return;
  if (!showAnyway) Owner().SetActive(false);
}

void CarUnlockTrigger::MakeCarAvailable() {
  const ContentSettings* catalogue = ContentSettings::Instance();
  const ContentSettings::CarState* entry = catalogue ? catalogue->FindCarById(carId) : nullptr;
  // A missing catalogue ends here too, with the same warning as an unknown id.
  if (!entry) {
    eng::log::Warning("CarUnlockTrigger: no car " + carId + " in the catalogue");
    return;
  }
  entry->SetAvailable(true);
}

// ---- GarageGUIController ----------------------------------------------------------------------

void GarageGUIController::Describe(eng::TypeBuilder<GarageGUIController>& t) {
  using G = GarageGUIController;
  t.Field("selectBtn", &G::selectBtn).Field("selectLbl", &G::selectLbl).Field("priceLbl", &G::priceLbl);
  t.Field("buyBtn", &G::buyBtn).Field("lockIcon", &G::lockIcon).Field("partPriceLbl", &G::partPriceLbl);
  t.Field("partBuyBtn", &G::partBuyBtn).Field("partInstalledLbl", &G::partInstalledLbl);
  t.Field("dialogFreeCoins", &G::dialogFreeCoins).Field("dialogNoVideo", &G::dialogNoVideo);
  t.Field("message", &G::message).Field("moneyTxt", &G::moneyTxt).Field("prefacePrice", &G::prefacePrice);
  t.Field("dialogBuying", &G::dialogBuying).Field("dialogBuyingPart", &G::dialogBuyingPart);
  t.Field("dialogNoMoney", &G::dialogNoMoney).Field("dialogShowVideo", &G::dialogShowVideo);
  t.Field("dialogTimeRemain", &G::dialogTimeRemain).Field("dialogNoConnection", &G::dialogNoConnection);
  t.Field("wallet", &G::wallet);
  t.Method("CarLocked", &G::CarLocked).Method("SetPrice", &G::SetPrice).Method("CarSelected", &G::CarSelected);
  t.Method("DisabledAll", &G::DisabledAll).Method("ShowPartPrice", &G::ShowPartPrice).Method("ShowInstalled", &G::ShowInstalled);
  t.Method("ShowMessage", &G::ShowMessage);
  // ShowMoney has two overloads, so the cast is needed to pick the one that takes only text.
  t.Method("ShowMoney", static_cast<void (G::*)(const std::string&)>(&G::ShowMoney));
  t.Method("ShowDialogNoVideo", &G::ShowDialogNoVideo).Method("ShowDialogFreeCoins", &G::ShowDialogFreeCoins);
}

// Hides selectLbl in both cases, so for the chosen car CarSelected(true) has to come after
// CarLocked(false), or the label is lost.
void GarageGUIController::CarLocked(bool locked) {
  Show(selectBtn, !locked);
  Show(selectLbl, false);
  Show(priceLbl, locked);
  Show(buyBtn, locked);
  Show(lockIcon, locked);
}

// With the default prefix a price of 500 reads "price : 500". Visibility is left to CarLocked.
void GarageGUIController::SetPrice(int32_t price) {
  if (priceLbl)
    if (eng::ui::Text* t = priceLbl->Get<eng::ui::Text>()) t->text = prefacePrice + std::to_string(price);
}

void GarageGUIController::CarSelected(bool selected) {
  Show(selectBtn, !selected);
  Show(selectLbl, selected);
}

// Covers the car controls only; part labels and dialogs keep their state.
void GarageGUIController::DisabledAll() {
  for (const auto* o : {&selectBtn, &selectLbl, &priceLbl, &buyBtn, &lockIcon}) Show(*o, false);
}

void GarageGUIController::ShowPartPrice(const std::string& price) {
  Show(partPriceLbl, true);
  if (partPriceLbl)
    if (eng::ui::Text* t = partPriceLbl->Get<eng::ui::Text>()) t->text = prefacePrice + price;
  Show(partBuyBtn, true);
  Show(partInstalledLbl, false);
}

void GarageGUIController::ShowInstalled() {
  Show(partPriceLbl, false);
  Show(partBuyBtn, false);
  Show(partInstalledLbl, true);
}

void GarageGUIController::ShowMessage(const std::string& msg) {
  if (eng::ui::Text* t = message.get()) t->text = msg;
}

void GarageGUIController::ShowMoney(const std::string& text) {
  if (eng::ui::Text* t = moneyTxt.get()) t->text = text;
}

void GarageGUIController::ShowMoney(const std::string& text, eng::Color clr) {
  ShowMoney(text);
  // ChangeColor uses moneyTxt at once without a test, so it may only start when the text exists.
  if (moneyTxt) StartRoutine(ChangeColor(clr));
}

eng::Routine GarageGUIController::ChangeColor(eng::Color clr) {
  const eng::Color before = moneyTxt->color;
  moneyTxt->color = clr;
  co_await eng::Wait::Seconds(1);
  // Looked up again because the text may have been destroyed during the wait.
  if (eng::ui::Text* t = moneyTxt.get()) t->color = before;
}

void GarageGUIController::ShowDialogNoVideo() { Show(dialogNoVideo, true); }
void GarageGUIController::ShowDialogFreeCoins() { Show(dialogFreeCoins, true); }

void GarageGUIController::OnFrame() {
  const PlayerMoney* purse = wallet.get();
  // shownBalance_ starts at INT64_MIN, so the first frame with a wallet writes even a balance of
  // 0. After that the text is rewritten only on a change, and anything set through ShowMoney stays
  // until the balance next moves.
  if (!purse || purse->GetMoney() == shownBalance_) return;
  shownBalance_ = purse->GetMoney();
  ShowMoney(std::to_string(shownBalance_));
}

// ---- GarageSwipe ------------------------------------------------------------------------------

void GarageSwipe::Describe(eng::TypeBuilder<GarageSwipe>& t) {
  t.Field("garage", &GarageSwipe::garage).Field("orbit", &GarageSwipe::orbit).Field("minFlick", &GarageSwipe::minFlick);
}

// The detector must sit on this same object. The handler captures this, so the subscription is
// held in swipe_ and released on disabling, which also stops paging while the component is off.
void GarageSwipe::OnEnable() {
  Zev::GestureDetector* detector = Owner().Get<Zev::GestureDetector>();
  if (!detector) {
    eng::log::Warning("GarageSwipe: no GestureDetector on " + Owner().Name());
    return;
  }
  swipe_ = detector->onSwipe.Connect([this](eng::Vec2 move) { OnSwipe(move); });
}

void GarageSwipe::OnDisable() { swipe_.Release(); }

void GarageSwipe::OnFrame() {
  MouseOrbitImproved* camera = orbit.get();
  const Zev::GestureDetector* detector = Owner().Get<Zev::GestureDetector>();
  if (!camera || !detector) return;
  const eng::Input& input = World().Single<eng::Input>();
  const eng::ui::RectBox* area = detector->touchOverlay.get();
  // Without an overlay the whole screen counts as the area.
  const bool over = !area || area->ScreenRect().Contains(input.MousePosition());
  // A press reported by the detector is enough by itself, while the wheel also needs the pointer
  // over the area, so scrolling elsewhere does not zoom the camera.
  if (detector->IsPressed() || (over && input.MouseWheel() != 0)) camera->UpdateCameraPosition(input);
}

void GarageSwipe::OnSwipe(eng::Vec2 lastMove) {
  GarageController2* g = garage.get();
  // The move must reach minFlick and be at least twice as wide as it is high. With the default 18,
  // (-20, 8) passes and shows the next car; (-20, 12) fails since 20 < 24, and (10, 0) is too
  // short.
  if (!g || std::abs(lastMove.x) < minFlick || std::abs(lastMove.x) < 2 * std::abs(lastMove.y)) return;
  if (lastMove.x < 0) g->Next();
  else g->Previous();
}
