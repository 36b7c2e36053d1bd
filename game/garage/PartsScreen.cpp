// The garage's parts screen over the scene's parts tuning.
#include "garage/PartsScreen.h"

#include "core/PlayerMoney.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "garage/GarageController2.h"
#include "garage/GarageGui.h"
#include "garage/PartsTuning.h"

namespace {

void Show(const eng::Ref<eng::SceneObject>& o, bool show) {
  if (o && o->ActiveSelf() != show) o->SetActive(show);
}

/// The category the tuning has open; null when none.
CarPartCategory* OpenCategory(const TuningController& t) {
  for (const auto& c : t.usedCarPartCategories)
    if (c && c->carPartCategoryName == t.curCategoryIndex) return c.get();
  return nullptr;
}

}  // namespace

void PartsScreen::Open() {
  if (!tuning) {
    eng::log::Warning("PartsScreen.Open: no parts tuning to lead");
    return;
  }
  for (const auto& c : covers) Show(c, false);
  if (garage) Show(garage->availableCarButtons, false);
  Show(screen, true);
  FollowTunedCar();
}

void PartsScreen::Back() {
  if (TuningController* t = tuning.get()) {
    // What the car shows must be what is stored: a locked part tried on goes back to the installed one.
    if (CarPartCategory* cat = OpenCategory(*t); cat && cat->installedPartIndex != t->curPartIndex)
      t->OnBtnPart(cat->installedPartIndex);
    t->SaveConfigByExit();
  }
  Show(screen, false);
  for (const auto& c : covers) Show(c, true);
  if (garage) Show(garage->availableCarButtons, garage->CanDriveShownCar());
}

bool PartsScreen::Buy() {
  TuningController* t = tuning.get();
  CarPartCategory* cat = t ? OpenCategory(*t) : nullptr;
  CommonPart* part = cat ? cat->PartByIndex(t->curPartIndex) : nullptr;
  if (!part || part->unlocked) return false;  // nothing for sale is tried on
  const int32_t price = part->price;
  if (!wallet || wallet->GetMoney() < price) {
    if (gui && wallet) gui->ShowMoney(std::to_string(wallet->GetMoney()), tooDear);
    return false;
  }
  wallet->AddMoney(-price, true);
  t->PlayerBuyPart();
  return true;
}

void PartsScreen::OnFrame() {
  if (IsOpen()) FollowTunedCar();
}

void PartsScreen::FollowTunedCar() {
  // Paging cars hands the tuning another car: the cells follow whichever car it holds now.
  const TuningController* t = tuning.get();
  const bool any = t && !t->usedCarPartCategories.empty();
  Show(emptyNote, !any);
  eng::SceneObject* cells = categoryCells.get();
  if (!cells) return;
  for (size_t i = 0; i < cells->ChildCount(); ++i) {
    bool has = false;
    if (t)
      for (const auto& c : t->usedCarPartCategories) has = has || (c && c->carPartCategoryName == static_cast<int32_t>(i));
    eng::SceneObject* cell = cells->Child(i);
    if (cell->ActiveSelf() != has) cell->SetActive(has);
  }
}

void PartsScreen::Describe(eng::TypeBuilder<PartsScreen>& t) {
  t.Field("screen", &PartsScreen::screen).Field("covers", &PartsScreen::covers).Field("tuning", &PartsScreen::tuning);
  t.Field("wallet", &PartsScreen::wallet).Field("gui", &PartsScreen::gui).Field("garage", &PartsScreen::garage).Field("categoryCells", &PartsScreen::categoryCells);
  t.Field("emptyNote", &PartsScreen::emptyNote).Field("tooDear", &PartsScreen::tooDear);
  t.Method("Open", &PartsScreen::Open).Method("Back", &PartsScreen::Back).Method("Buy", &PartsScreen::Buy);
}
