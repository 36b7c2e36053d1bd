// The garage controller: paging, locks and countdowns, colour buttons, commits and paint mode.
#include "garage/GarageController2.h"

#include <algorithm>
#include <any>
#include <cstdlib>
#include <utility>

#include "ads/DialogHolder.h"
#include "core/PlayerInfo.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/render_components.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "flow/SceneFlow.h"
#include "garage/GarageGui.h"
#include "garage/PartsTuningHook.h"
#include "vehicle/CarController.h"
#include "vehicle/VehicleSettings.h"

using ColorState = CarTuningController::ColorState;
using LockType = CarTuningController::LockType;

namespace {

// A reference that is unset or whose object is gone is skipped, so callers can pass optional scene
// parts without checking them first.
void Show(const eng::Ref<eng::SceneObject>& o, bool shown) {
  if (eng::SceneObject* p = o.get()) p->SetActive(shown);
}

// Reads only the object's own switch, and an empty reference counts as not shown.
bool Shown(const eng::Ref<eng::SceneObject>& o) { return o && o->ActiveSelf(); }

/// Two digits at least, with the sign in front of a negative value ("-05"), as a countdown shows it.
std::string Padded(int64_t v) {
  // Works on the magnitude so that the sign is not counted as a digit: 5 gives "05", -5 gives
  // "-05" and 123 stays "123". The callers pass parts made by Split, which are far from the
  // smallest int64_t, so the negation cannot overflow.
  const int64_t magnitude = v < 0 ? -v : v;
  std::string digits = std::to_string(magnitude);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return v < 0 ? "-" + digits : digits;
}

// The parts of a countdown as Split makes them. Hours are not carried into days, so a wait of 25
// hours, 1 minute and 1 second has 25 in hours.
struct Clock3 {
  int64_t hours, minutes, seconds;
};

/// Hours, minutes and seconds of a tick count; each part truncates toward zero and keeps its sign.
Clock3 Split(int64_t ticks) {
  // Each remainder is taken from the whole tick count, which works because an hour is a whole
  // number of minutes and a minute a whole number of seconds. For -3725 seconds the parts are -1,
  // -2 and -5, since C++ division and remainder both follow the sign of the dividend.
  return {ticks / eng::kTicksPerHour, (ticks % eng::kTicksPerHour) / eng::kTicksPerMinute,
          (ticks % eng::kTicksPerMinute) / eng::kTicksPerSecond};
}

const char* YesNo(bool v) { return v ? "True" : "False"; }

}  // namespace

// The strings are the names by which fields and methods are looked up at run time; DailyColor, for
// one, searches for "OpenedTimeColor" before sending it. Changing a string here without changing
// its users breaks that lookup, even though everything still compiles.
void GarageController2::Describe(eng::TypeBuilder<GarageController2>& t) {
  using G = GarageController2;
  t.Field("dialogNoConnection", &G::dialogNoConnection).Field("dialogNoVideo", &G::dialogNoVideo);
  t.Field("dialogShowVideo", &G::dialogShowVideo).Field("dialogTimeRemain", &G::dialogTimeRemain);
  t.Field("btnNext", &G::btnNext).Field("btnPrevious", &G::btnPrevious).Field("colorButtons", &G::colorButtons);
  t.Field("availableCarButtons", &G::availableCarButtons).Field("lockObject", &G::lockObject);
  t.Field("carLockTimerText", &G::carLockTimerText).Field("toneSlider", &G::toneSlider);
  t.Field("mainCanvas", &G::mainCanvas).Field("paintCanvas", &G::paintCanvas).Field("carContainer", &G::carContainer);
  t.Field("numberField", &G::numberField).Field("painter", &G::painter).Field("viewCamera", &G::viewCamera);
  t.Field("powerText", &G::powerText).Field("maxSpeedText", &G::maxSpeedText).Field("updateText", &G::updateText);
  t.Field("nameText", &G::nameText).Field("showDebugInfo", &G::showDebugInfo).Field("followShownCar", &G::followShownCar);
  t.Field("paintButtons", &G::paintButtons).Field("badGraphicDeviceTypes", &G::badGraphicDeviceTypes);
  t.Field("partsScreen", &G::partsScreen);
  t.Field("currentCarIndex", &G::currentCarIndex).Field("currentCarId", &G::currentCarId);
  t.Field("currentCar", &G::currentCar).Field("tempButtonIndex", &G::tempButtonIndex);
  t.Field("firstLaunchDate", &G::firstLaunchDate).Field("paintMode", &G::paintMode);
  t.Method("Next", &G::Next).Method("Previous", &G::Previous);
  t.Method("OnStartChasisPaint", &G::OnStartChasisPaint).Method("OnStartWheelPaint", &G::OnStartWheelPaint);
  t.Method("OnOpenPaintMenu", &G::OnOpenPaintMenu);
  t.Method("OnColorButtonClick", &G::OnColorButtonClick).Method("OnWheelColorButtonClick", &G::OnWheelColorButtonClick);
  t.Method("PreviewColor", &G::PreviewColor).Method("PreviewWheelColor", &G::PreviewWheelColor);
  t.Method("ResetColor", &G::ResetColor).Method("ResetWheelColor", &G::ResetWheelColor);
  t.Method("Save", &G::Save).Method("OnApplyTuningState", &G::OnApplyTuningState).Method("OnCloseDialog", &G::OnCloseDialog);
  t.Method("SetToneValue", &G::SetToneValue);
  t.Method("OnCarNumberChanged", &G::OnCarNumberChanged).Method("OnCarNumberSaved", &G::OnCarNumberSaved);
  t.Method("OnStartPainting", &G::OnStartPainting).Method("OnFinishPainting", &G::OnFinishPainting);
  t.Method("OnApplyPainting", &G::OnApplyPainting).Method("OnCleanPainting", &G::OnCleanPainting);
  t.Method("OnSelectLevelButtonClick", &G::OnSelectLevelButtonClick).Method("OpenedTimeColor", &G::OpenedTimeColor);
  t.Method("OnBtnMenu", &G::OnBtnMenu);
  t.Method("OnBtnExit", &G::OnBtnExit).Method("OnRateButtonClick", &G::OnRateButtonClick);
  t.Method("OnApplyWatchingRewardVideo", &G::OnApplyWatchingRewardVideo);
  t.Method("AdsManager_Instance_OnPlayerReward", &G::AdsManager_Instance_OnPlayerReward);
  t.Method("AdsManager_Instance_OnPlayerRewardFail", &G::AdsManager_Instance_OnPlayerRewardFail);
  t.Method("CanDriveShownCar", &G::CanDriveShownCar).Method("IsColorOpen", &G::IsColorOpen);
}

// ---- start ------------------------------------------------------------------------------------

void GarageController2::OnStart() {
  // Kept for the whole life of the garage and tested before each use, because the catalogue may be
  // absent.
  contentSettings_ = ContentSettings::Instance();
  VehicleSettings::Instance().controllerType = VehicleSettings::ControllerType::Mobile;

  // The list follows the child order, and a child without a ColorButton leaves a null entry
  // instead of being skipped. Position i therefore means both child i and colour i, which
  // UpdateColors and OpenedTimeColor rely on.
  buttons.clear();
  if (eng::SceneObject* parent = colorButtons.get())
    for (size_t i = 0; i < parent->ChildCount(); ++i) buttons.emplace_back(parent->Child(i)->Get<ColorButton>());
  clicks_.clear();
  // One connection slot for each button, at the same index; UpdateColors indexes both lists with
  // the same i.
  clicks_.resize(buttons.size());

  if (eng::SceneObject* container = carContainer.get(); container && contentSettings_) {
    // Copied under a switched-off container, so no model loads its tuning before it is shown.
    const bool wasActive = container->ActiveSelf();
    container->SetActive(false);
    for (const ContentSettings::CarState& car : contentSettings_->cars) {
      eng::SceneObject* model = car.InstantiateGarageModel({}, eng::Quat::Identity(), container);
      if (!model) {
        // Child i must stay car i: a car without a garage model keeps an empty place.
        eng::log::Error("GarageController2: car " + car.id + " has no garage model");
        model = &World().CreateObject(car.id, container);
      }
      // Each model is switched off on its own before the container comes back on, so that only the
      // model UpdateCurrentCar picks becomes active and loads its tuning.
      model->SetActive(false);
    }
    // Restores the state found at the start instead of forcing the container on.
    container->SetActive(wasActive);
  }

  // Both holders stay null when their dialog is not set or lacks the component; the users of
  // timedDialog and videoDialog test for that.
  timedDialog = dialogTimeRemain ? dialogTimeRemain->Get<TimeDialogHolder>() : nullptr;
  videoDialog = dialogShowVideo ? dialogShowVideo->Get<DialogHolder>() : nullptr;
  // Read once and kept as the base of the time locks: CarCountdown and GetRemainingTime both add
  // their hours to it.
  firstLaunchDate = PlayerInfo::FirstLaunchDate();

  const bool haveCars = contentSettings_ && !contentSettings_->cars.empty();
  if (!haveCars) eng::log::Error("GarageController2: the car catalogue is empty; no car is shown");
  if (haveCars) {
    // With no stored car the empty id is searched for. An id the catalogue does not know falls
    // back to the first car, which is also stored, because UpdateCurrentCar reads the id back from
    // PlayerInfo.
    const ContentSettings::CarState* car = contentSettings_->FindCarById(PlayerInfo::CurrentCar().value_or(""));
    if (!car) {
      car = &contentSettings_->cars.front();
      PlayerInfo::SetCurrentCar(car->id);
    }
    // The entry points into the contiguous cars vector, so subtracting its start gives the index,
    // which is also the child index in the container.
    currentCarIndex = static_cast<int32_t>(car - contentSettings_->cars.data());
  }
  UpdateCurrentCar();
  // UpdateCurrentCar returns early when there is no model to show, so the arrows, drive buttons
  // and lock have to be hidden by a separate call.
  if (!haveCars) UpdateButtons();  // no neighbours, no drive

  Show(mainCanvas, true);
  Show(paintCanvas, false);

  const eng::GraphicsDevice device = eng::GraphicsDeviceOf(World());
  const bool bad = std::find(badGraphicDeviceTypes.begin(), badGraphicDeviceTypes.end(), device.type) !=
                   badGraphicDeviceTypes.end();
  // The device type must equal a listed name exactly. An empty list leaves the paint buttons shown
  // on every device.
  for (const auto& b : paintButtons) Show(b, !bad);
  if (eng::ui::Text* t = updateText.get()) t->text = showDebugInfo ? DeviceReport(device) : std::string();
}

// The handles must go back to zero here, because StartColorRefresher refuses to start while
// refresher_ is not zero, and the lock marks would then stay frozen after the object is enabled
// again.
void GarageController2::OnDisable() {
  // Routines end with the object; nothing of theirs is left running.
  refresher_ = countdown_ = 0;
}

std::string GarageController2::DeviceReport(const eng::GraphicsDevice& d) {
  return "type: " + d.type + "\nversion: " + d.version + "\nRenderTextures support: " + YesNo(d.renderTextures) +
         "\nMulti thread: " + YesNo(d.multiThreaded) + "\nShader level: " + std::to_string(d.shaderLevel) +
         "\nCopy textures: " + d.copyTextures + "\nRender target count: " + std::to_string(d.renderTargetCount) +
         "\nShadows: " + YesNo(d.shadows) + "\nDrawcall instancing: " + YesNo(d.instancing) +
         "\nGraphics device vendor: " + d.vendor;
}

// ---- the shown car ----------------------------------------------------------------------------

const ContentSettings::CarState* GarageController2::ShownEntry() const {
  // The pointer leads into the holder on the shown model, so it must not be kept beyond that
  // model's life. The bare object OnStart creates for a car without a garage model is given no
  // holder there, and the result is then null.
  const CarStateHolder* holder = currentCar ? currentCar->Get<CarStateHolder>() : nullptr;
  return holder && holder->state ? &*holder->state : nullptr;
}

// An admin may drive a locked car, but not a place without a catalogue entry, since the entry is
// tested first.
bool GarageController2::CanDriveShownCar() const {
  const ContentSettings::CarState* entry = ShownEntry();
  return entry && (entry->Available() || PlayerInfo::IsAdmin());
}

// Brings the whole screen in line with currentCarIndex and the id stored in PlayerInfo. It runs
// after a car change and also after commits and resets, so it has to be repeatable for the same
// car. Callers that change the car must store the new id first, as ShowCar does.
void GarageController2::UpdateCurrentCar() {
  eng::SceneObject* container = carContainer.get();
  if (!container || currentCarIndex < 0 || static_cast<size_t>(currentCarIndex) >= container->ChildCount()) return;
  eng::SceneObject* model = container->Child(static_cast<size_t>(currentCarIndex));
  currentCar = model;
  // Has to come before the plate and the tint are read below: a tuning controller with saveInPrefs
  // loads its stored choice when it is enabled, and earlier reads would give the values from
  // before that load.
  model->SetActive(true);
  currentCarId = PlayerInfo::CurrentCar().value_or("");
  tuningController = model->Get<CarTuningController>();
  // The parts tuning follows the shown car (it stores the previous car's choice first).
  ShowPartsTuningFor(World(), *model);
  if (eng::ui::InputField* field = numberField.get(); field && tuningController)
    field->SetText(tuningController->Number().value_or(""));
  // Must run before the refresher is started, because UpdateButtons stops all routines and clears
  // refresher_. In the opposite order the refresher would be ended at once.
  UpdateButtons();
  if (followShownCar) {
    // The buttons are bound again to the new car's list, staying on body or wheel colours as
    // chosen last.
    UpdateColors(paintMode);
    StartColorRefresher();
  }
  const ContentSettings::CarState* entry = contentSettings_ ? contentSettings_->FindCarById(currentCarId) : nullptr;
  if (!entry) return;
  if (eng::ui::Text* t = powerText.get()) t->text = std::to_string(entry->enginePower);
  if (eng::ui::Text* t = nameText.get()) t->text = entry->name;
  const eng::SceneObject* game = entry->gameModel.get();
  const CarController* driving = game ? game->Get<CarController>() : nullptr;
  // The speed is cut to a whole number, so 219.8 shows as "219". Without a driving model that has
  // a CarController the label keeps its earlier text.
  if (eng::ui::Text* t = maxSpeedText.get(); t && driving) t->text = std::to_string(static_cast<int64_t>(driving->MaxSpeed()));
}

// The index must be valid in both the catalogue and the container. With three cars, Next on index
// 2 asks for 3 and is ignored, and Previous on index 0 asks for -1 and is ignored too. The old
// model is hidden before currentCar moves on, since UpdateCurrentCar only switches the new one on.
void GarageController2::ShowCar(int32_t index) {
  const eng::SceneObject* container = carContainer.get();
  if (!container || !contentSettings_ || index < 0 || static_cast<size_t>(index) >= contentSettings_->cars.size() ||
      static_cast<size_t>(index) >= container->ChildCount())
    return;  // past either end: the arrows are hidden there, and a stray call changes nothing
  if (eng::SceneObject* shown = currentCar.get()) shown->SetActive(false);
  currentCarIndex = index;
  PlayerInfo::SetCurrentCar(contentSettings_->cars[static_cast<size_t>(index)].id);
  UpdateCurrentCar();
}

void GarageController2::Next() { ShowCar(currentCarIndex + 1); }
void GarageController2::Previous() { ShowCar(currentCarIndex - 1); }

// Stopping and clearing belong together: a handle left over from a stopped routine would make
// StartColorRefresher believe that one is still running.
void GarageController2::StopRoutines() {
  StopAllRoutines();
  refresher_ = countdown_ = 0;
}

// Sets arrows, drive buttons, lock, countdown and tint slider from the shown car. As a side effect
// it stops every routine of this component, the colour refresher included; a caller that needs the
// refresher must start it afterwards.
void GarageController2::UpdateButtons() {
  const size_t count = carContainer ? carContainer->ChildCount() : 0;
  // With three cars, index 1 shows both arrows, index 2 only the previous one, and an empty
  // container shows neither.
  Show(btnNext, count > 0 && static_cast<size_t>(currentCarIndex) + 1 < count);
  Show(btnPrevious, count > 0 && currentCarIndex > 0);
  const ContentSettings::CarState* entry = ShownEntry();
  const bool admin = PlayerInfo::IsAdmin();
  const bool available = entry && entry->Available();
  // The drive buttons also stay hidden while the parts screen is open. A place without a catalogue
  // entry shows neither these buttons nor the lock.
  Show(availableCarButtons, entry && (available || admin) && !(partsScreen && partsScreen->ActiveSelf()));
  Show(lockObject, entry && !available && !admin);
  StopRoutines();
  // Only a locked car that opens by time gets a countdown, and an admin sees none. In the other
  // cases the text is cleared, or the time of the previously shown car would remain.
  if (!entry || available || !entry->unlockByTimeIgnoreLockType || admin) {
    if (eng::ui::Text* t = carLockTimerText.get()) t->text.clear();
  } else {
    countdown_ = StartRoutine(CarCountdown(*entry));
  }
  if (eng::ui::Slider* slider = toneSlider.get(); slider && tuningController) slider->SetValue(tuningController->ToneValue());
}

// Takes the entry by value so that the routine owns its copy across the waits; a reference into
// the model's holder could dangle if the model went away in between.
eng::Routine GarageController2::CarCountdown(ContentSettings::CarState entry) {
  while (true) {
    if (entry.Available() && entry.unlockByTimeIgnoreLockType) {
      // By now the car counts as available, so this call swaps the lock for the drive buttons and
      // starts no new countdown. The routine has to end right after it.
      UpdateButtons();  // stops this routine too
      co_return;
    }
    // The saturating sum keeps a very large unlockHours at the end of the tick range, where plain
    // addition would overflow.
    const int64_t deadline = eng::SaturatingAddTicks(firstLaunchDate, eng::ScaledTicks(entry.unlockHours, eng::kTicksPerHour));
    if (eng::ui::Text* t = carLockTimerText.get())
      t->text = FormatCarCountdown(eng::SaturatingSubTicks(deadline, eng::services::UtcNowTicks()));
    // The wait is three times the last frame's length, so the text is renewed about every third
    // frame and not on each one.
    co_await eng::Wait::Seconds(3 * World().Time().deltaTime);
  }
}

// Hours are not padded here, unlike in FormatColorCountdown: 3725 seconds give "1:02:05" on the
// second line.
std::string GarageController2::FormatCarCountdown(int64_t ticks) {
  const Clock3 c = Split(ticks);
  return "Time to unlock\n" + std::to_string(c.hours) + ":" + Padded(c.minutes) + ":" + Padded(c.seconds);
}

// 3725 seconds give "01:02:05". Each part carries its own sign, so five seconds past the deadline
// read "00:00:-05"; DailyColor clamps its value to zero before calling this.
std::string GarageController2::FormatColorCountdown(int64_t ticks) {
  const Clock3 c = Split(ticks);
  return Padded(c.hours) + ":" + Padded(c.minutes) + ":" + Padded(c.seconds);
}

// ---- colours ----------------------------------------------------------------------------------

std::vector<ColorState>* GarageController2::ColorList(PaintType type) const {
  // The result points at the car's own list, not at a copy, so a lockType changed through it stays
  // changed on that car. It is null when no tuning controller is shown.
  CarTuningController* car = tuningController.get();
  if (!car) return nullptr;
  return type == PaintType::WHEEL ? &car->wheelColors : &car->colors;
}

// The one test for whether a colour may be committed; clicks, lock marks and reverts all ask it.
// An index outside the list counts as closed, even for an admin. The answer can change with the
// clock, so it should be asked again at each use and not stored.
bool GarageController2::IsColorOpen(PaintType type, int32_t index) const {
  const std::vector<ColorState>* list = ColorList(type);
  if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return false;
  return PlayerInfo::IsAdmin() || (*list)[static_cast<size_t>(index)].IsAvailable() || Locker::IsUnlocked(type, index);
}

void GarageController2::OnStartChasisPaint() {
  UpdateColors(PaintType::CHASIS);
  StartColorRefresher();
}

void GarageController2::OnStartWheelPaint() {
  UpdateColors(PaintType::WHEEL);
  StartColorRefresher();
}

void GarageController2::OnOpenPaintMenu() { StartColorRefresher(); }

// Binds each button to the colour at the same position of the chosen list. With eight buttons and
// five colours, buttons 5 to 7 are hidden; colours beyond the last button get none.
void GarageController2::UpdateColors(PaintType type) {
  paintMode = type;
  std::vector<ColorState>* list = ColorList(type);
  const size_t size = list ? list->size() : 0;
  const bool admin = PlayerInfo::IsAdmin();
  for (size_t i = 0; i < buttons.size(); ++i) {
    ColorButton* b = buttons[i].get();
    if (!b) continue;
    // The former connection is let go before a new one is made, because its handler carries the
    // type and index of an earlier binding.
    clicks_[i].Release();
    if (i >= size) {
      b->Owner().SetActive(false);
      continue;
    }
    b->Owner().SetActive(true);
    ColorState& state = (*list)[i];
    const int32_t index = static_cast<int32_t>(i);
    if (eng::ui::Image* picture = b->image.get()) {
      picture->sprite = state.sprite;
      picture->color = state.color;
    }
    b->index_ = index;
    eng::ui::Button* button = b->button ? b->button.get() : b->Owner().Get<eng::ui::Button>();
    if (button) {
      // The handler keeps an engine reference and tests it, so a click that arrives after the
      // garage is gone does nothing. Type and index are copied in, as the locals end with this
      // pass of the loop.
      eng::Ref<GarageController2> self(*this);
      clicks_[i] = button->onClick.Connect([self, type, index](const eng::Json&) {
        if (!self) return;
        if (type == PaintType::WHEEL) self->OnWheelColorButtonClick(index);
        else self->OnColorButtonClick(index);
      });
    }
    // The change goes into the car's own list through the reference, and has to happen before
    // set_colorEntity hands the state to the button, or the button would still hold the old lock.
    if ((state.lockType == LockType::ByAd && PlayerInfo::IsRewardRecieved(currentCarId, index)) || admin)
      state.lockType = LockType::None;
    b->set_colorEntity(state);
  }
  UpdateColorButtons();
}

void GarageController2::UpdateColorButtons() {
  // Passing null keeps the colour already in the dialog and renews only what it displays.
  if (Shown(dialogTimeRemain)) UpdateTimeRemainDialog(nullptr);
  // The lock marks follow the clock too: a timed colour closes again when its minutes are over.
  for (const auto& b : buttons)
    if (ColorButton* button = b.get()) Show(button->lockMark, !IsColorOpen(paintMode, button->index_));
}

void GarageController2::StartColorRefresher() {
  if (refresher_ != 0) return;  // one is enough: more would only do the same work again
  refresher_ = StartRoutine(ColorRefresher());
}

// Runs until StopRoutines or the end of the object; it has no exit of its own.
eng::Routine GarageController2::ColorRefresher() {
  while (true) {
    UpdateColorButtons();
    co_await eng::Wait::Seconds(3 * World().Time().deltaTime);
  }
}

void GarageController2::OnColorButtonClick(int32_t index) { ColorClick(PaintType::CHASIS, index); }
void GarageController2::OnWheelColorButtonClick(int32_t index) { ColorClick(PaintType::WHEEL, index); }

// Every click first puts the colour on the model, so a locked one can be seen before it is earned.
// An open colour is then committed at once, while a locked one stays a preview and leads to the
// dialog that fits its lock.
void GarageController2::ColorClick(PaintType type, int32_t index) {
  Show(dialogTimeRemain, false);
  Show(dialogNoConnection, false);
  Show(dialogNoVideo, false);
  std::vector<ColorState>* list = ColorList(type);
  if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) {
    eng::log::Warning("GarageController2: no colour " + std::to_string(index) + " on the shown car");
    return;
  }
  const ColorState state = (*list)[static_cast<size_t>(index)];
  if (type == PaintType::WHEEL) tuningController->SetWheelColor(index);
  else tuningController->SetCarColor(index);
  if (IsColorOpen(type, index)) {
    // The clicked colour is open and therefore survives; what goes back is a locked preview in the
    // other list. With body colour 4 locked and only tried on, a click on an open wheel colour
    // commits the wheels while the body returns to savedColor.
    RevertLockedPreviews();
    tuningController->Apply();
    UpdateCurrentCar();
    return;
  }
  switch (state.lockType) {
    case LockType::ByAd:
    case LockType::Timed:
      tempState = state;
      tempButtonIndex = index;
      // Without a video dialog nothing is offered, and the colour stays on the model as a preview.
      if (DialogHolder* offer = videoDialog.get()) {
        if (eng::ui::Image* picture = offer->image.get()) {
          picture->sprite = state.sprite;
          picture->color = state.color;
        }
        // The reward may come after the garage is gone: then it does nothing.
        eng::Ref<GarageController2> self(*this);
        offer->Show([self, type, index] {
          if (self) self->RewardColor(type, index);
        });
      }
      break;
    case LockType::ByTime:
      Show(dialogTimeRemain, true);
      UpdateTimeRemainDialog(&state);
      break;
    default: break;  // Money: nothing in the garage sells it; the preview stays until a revert
  }
}

// Finishes what ColorClick began once the advert has been watched. The list is looked up and the
// index checked anew, because time has passed since the click.
void GarageController2::RewardColor(PaintType type, int32_t index) {
  std::vector<ColorState>* list = ColorList(type);
  if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return;
  // Runs while the rewarded colour may still be locked, so its own preview can be reverted too;
  // that is why the colour is put on the model again below, before Apply.
  RevertLockedPreviews();
  ColorState& state = (*list)[static_cast<size_t>(index)];
  // Must come before the lock type is cleared, since MakeAvailable records the advert according to
  // that type and does nothing for None. A Timed colour keeps its type, because it closes again
  // when its minutes are over.
  state.MakeAvailable();
  if (state.lockType == LockType::ByAd) state.lockType = LockType::None;
  if (type == PaintType::WHEEL) tuningController->SetWheelColor(index);
  else tuningController->SetCarColor(index);
  tuningController->Apply();
  UpdateCurrentCar();
  UpdateColorButtons();
}

// Keeps a locked colour that is only being tried on from being stored by the next Apply. A colour
// equal to the saved one is left alone even if it is closed now, so a Timed colour committed while
// open stays on the car after its minutes run out.
void GarageController2::RevertLockedPreviews() {
  CarTuningController* car = tuningController.get();
  if (!car) return;
  if (car->ColorIndex() != car->savedColor && !IsColorOpen(PaintType::CHASIS, car->ColorIndex())) car->ResetColor();
  if (car->WheelColor() != car->savedWheelColor && !IsColorOpen(PaintType::WHEEL, car->WheelColor()))
    car->ResetWheelColor();
}

void GarageController2::UpdateTimeRemainDialog(const ColorState* state) {
  TimeDialogHolder* dialog = timedDialog.get();
  if (!dialog) return;
  // Written before the type test below, so a click on a locked colour takes the dialog over even
  // from another part's countdown.
  if (state) dialog->colorState = *state;
  // A countdown another part put into the dialog (a daily colour's) is that part's to refresh.
  if (dialog->colorState.has_value() && !std::any_cast<ColorState>(&dialog->colorState)) return;
  // An empty dialog gives null here; the remaining time is then 0 and the text reads "00:00:00".
  const ColorState* shown = std::any_cast<ColorState>(&dialog->colorState);
  const int64_t remaining = GetRemainingTime(shown, 0);
  if (eng::ui::Image* picture = dialog->image.get(); picture && shown) picture->color = shown->color;
  if (eng::ui::Text* t = dialog->timeRemainingText.get()) t->text = FormatColorCountdown(remaining);
}

// The result is the deadline minus now in ticks, and it turns negative once the deadline has
// passed. For a ByTime colour with lockHours 2, an hour and a half after the first launch leaves
// 30 minutes. Lock kinds without a clock give 0.
int64_t GarageController2::GetRemainingTime(const ColorState* colorState, int32_t index) const {
  if (!colorState) return 0;
  const int64_t now = eng::services::UtcNowTicks();
  switch (colorState->lockType) {
    case LockType::Timed: {
      const int64_t last = PlayerInfo::GetLastTimedRewardTime(currentCarId, index);
      return eng::SaturatingSubTicks(
          eng::SaturatingAddTicks(last, eng::ScaledTicks(colorState->unlockedMinutes, eng::kTicksPerMinute)), now);
    }
    case LockType::ByTime:
      return eng::SaturatingSubTicks(
          eng::SaturatingAddTicks(firstLaunchDate, eng::ScaledTicks(colorState->lockHours, eng::kTicksPerHour)), now);
    default: return 0;
  }
}

void GarageController2::OpenedTimeColor(int32_t colorNum) {
  if (colorNum < 0 || static_cast<size_t>(colorNum) >= buttons.size() || !buttons[static_cast<size_t>(colorNum)]) return;
  ColorButton& b = *buttons[static_cast<size_t>(colorNum)];
  // The button holds a state of its own beside the car's list, so the lock is cleared in both: the
  // button's here, the list's below.
  ColorState open = b.colorEntity();
  open.lockType = LockType::None;
  b.set_colorEntity(open);
  if (std::vector<ColorState>* list = ColorList(paintMode); list && static_cast<size_t>(colorNum) < list->size())
    (*list)[static_cast<size_t>(colorNum)].lockType = LockType::None;
  Show(dialogTimeRemain, false);
}

// ---- previews and commits ---------------------------------------------------------------------

void GarageController2::PreviewColor(int32_t index) {
  if (CarTuningController* car = tuningController.get()) car->SetCarColor(index);
}

void GarageController2::PreviewWheelColor(int32_t index) {
  if (CarTuningController* car = tuningController.get()) car->SetWheelColor(index);
}

void GarageController2::ResetColor() {
  if (CarTuningController* car = tuningController.get()) car->ResetColor();
}

void GarageController2::ResetWheelColor() {
  if (CarTuningController* car = tuningController.get()) car->ResetWheelColor();
}

// Besides committing, this refreshes the labels and buttons; OnApplyTuningState alone leaves the
// screen as it is.
void GarageController2::Save() {
  OnApplyTuningState();
  UpdateCurrentCar();
}

void GarageController2::OnApplyTuningState() {
  CarTuningController* car = tuningController.get();
  if (!car) return;
  // A commit of the tint or the plate must not take a colour that is only being tried on.
  RevertLockedPreviews();
  car->Apply();
}

// Drops every uncommitted change, then renews the plate field and the tint slider, which would
// otherwise still show the discarded values.
void GarageController2::OnCloseDialog() {
  if (CarTuningController* car = tuningController.get()) car->Reset();
  UpdateCurrentCar();
}

void GarageController2::SetToneValue(float value) {
  if (CarTuningController* car = tuningController.get(); car && currentCar) car->SetTone(value);
}

// Puts the text on the model as a preview while it is typed; OnCarNumberSaved commits it.
void GarageController2::OnCarNumberChanged(const std::string& text) {
  if (CarTuningController* car = tuningController.get()) car->SetNumber(text);
}

void GarageController2::OnCarNumberSaved(const std::string& /*text*/) { OnApplyTuningState(); }

// ---- painting ---------------------------------------------------------------------------------

void GarageController2::OnStartPainting() {
  Show(mainCanvas, false);
  Show(paintCanvas, true);
  SetPaintTarget(currentCar.get());
}

// The common end of painting, whether it is kept, cleaned or left. Reset goes back to the last
// commit, so anything worth keeping must be committed before this call.
void GarageController2::OnFinishPainting() {
  Show(mainCanvas, true);
  Show(paintCanvas, false);
  if (CarTuningController* car = tuningController.get()) car->Reset();
  SetPaintTarget(nullptr);
  StopRoutines();
}

void GarageController2::OnApplyPainting() {
  if (CarTuningController* car = tuningController.get()) {
    // Takes the painted picture from the body into decalState, and must come before the commit,
    // which stores decalState, and before OnFinishPainting, which resets the car.
    car->ReadDecalState();
    OnApplyTuningState();
  }
  OnFinishPainting();
}

void GarageController2::OnCleanPainting() {
  if (CarTuningController* car = tuningController.get()) {
    // ClearDecals commits by itself, so locked previews have to be gone before it and not merely
    // before the Apply that follows.
    RevertLockedPreviews();
    car->ClearDecals();
    car->Apply();
  }
  OnFinishPainting();
}

// Starts painting on the target, or ends it when the target is null. The painter's object is
// switched on before the "Target" message and off only after it, so the message reaches an active
// object both ways. The payload is a std::any holding an eng::Ref to a SceneObject, and a receiver
// must cast to exactly that type.
void GarageController2::SetPaintTarget(eng::SceneObject* target) {
  eng::Component* engine = painter.get();
  if (!engine) return;
  eng::SceneObject& paintCamera = engine->Owner();
  eng::SceneObject* view = viewCamera.get();
  // The painter's camera looks from where the showroom camera stands, so the view does not jump;
  // one camera draws at a time.
  if (target) {
    // Without a showroom camera the painter's camera keeps the place it already has.
    if (view) {
      paintCamera.SetPosition(view->Position());
      paintCamera.SetRotation(view->Rotation());
    }
    paintCamera.SetActive(true);
  }
  if (auto* own = paintCamera.Get<eng::Camera>()) own->SetEnabled(target != nullptr);
  if (auto* shown = view ? view->Get<eng::Camera>() : nullptr) shown->SetEnabled(target == nullptr);
  // The brush engine lives in the paint folder, which builds on this one, so it is reached by its
  // "Target" message rather than by its type.
  paintCamera.Send("Target", std::any(eng::Ref<eng::SceneObject>(target)));
  if (!target) paintCamera.SetActive(false);  // with the brush preview
}

// ---- leaving ----------------------------------------------------------------------------------

void GarageController2::OnSelectLevelButtonClick() {
  if (!CanDriveShownCar()) {
    // The drive button is hidden for a locked car; a stray call must not take it out either.
    eng::log::Warning("GarageController2: the car " + currentCarId + " is locked; it cannot be driven");
    return;
  }
  Zev::SceneLoader::LoadScene(Zev::ZevScene::SELECT_LEVEL, true, true);
}

void GarageController2::OnBtnMenu() { Zev::SceneLoader::LoadScene(Zev::ZevScene::MENU, true, true); }

// ---- colour buttons ---------------------------------------------------------------------------

void ColorButton::Describe(eng::TypeBuilder<ColorButton>& t) {
  t.Field("button", &ColorButton::button).Field("image", &ColorButton::image).Field("lockMark", &ColorButton::lockMark);
  t.Field("index_", &ColorButton::index_);
  t.Method("ShowColor", &ColorButton::ShowColor).Method("ReturnColor", &ColorButton::ReturnColor);
}

// Only tries the colour on; nothing is stored. The same index_ can mean a body or a wheel colour,
// and the garage's paintMode decides which list it refers to.
void ColorButton::ShowColor() {
  GarageController2* garage = World().FindFirst<GarageController2>();
  if (!garage) return;
  if (garage->paintMode == GarageController2::PaintType::WHEEL) garage->PreviewWheelColor(index_);
  else garage->PreviewColor(index_);
}
