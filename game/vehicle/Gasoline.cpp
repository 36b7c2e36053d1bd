// The fuel tank's use, fills and HUD, and the gas stations' approach zones and pump places.
#include "vehicle/Gasoline.h"

#include <algorithm>

#include "core/EConstants.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "ui/UiHelpers.h"
#include "vehicle/CarController.h"

namespace {

// An empty reference is skipped, so callers can pass HUD pieces or places that were never
// assigned.
void Show(const eng::Ref<eng::SceneObject>& o, bool shown) {
  if (eng::SceneObject* p = o.get()) p->SetActive(shown);
}

// Reads the tag of the collider's own object, not of its parents, so a collider on a child object
// counts only when that child carries the tag itself.
bool IsPlayer(const eng::Collider& c) { return c.Owner().Tag() == EConstants::PLAYER_TAG; }

// The pulse on the low level image: a gentle grow and shrink, over and over.
constexpr eng::Vec3 kPulseAmount{0.12f, 0.12f, 0};
constexpr float kPulseSeconds = 0.45f;

}  // namespace

void Gasoline::Describe(eng::TypeBuilder<Gasoline>& t) {
  t.Field("gasoline", &Gasoline::gasoline).Field("threshold", &Gasoline::threshold);
  t.Field("normalLevelColor", &Gasoline::normalLevelColor).Field("lowLevelColor", &Gasoline::lowLevelColor);
  t.Field("speedOfUse", &Gasoline::speedOfUse).Field("spend", &Gasoline::spend);
  t.Field("lowerThanThreshold", &Gasoline::lowerThanThreshold).Field("refueling", &Gasoline::refueling);
  t.Field("timeToEnableGasStationPlace", &Gasoline::timeToEnableGasStationPlace);
  t.Field("gasStationPlace", &Gasoline::gasStationPlace);
  t.Field("indicator", &Gasoline::indicator).Field("level", &Gasoline::level);
  t.Field("helpWhenFuelEnded", &Gasoline::helpWhenFuelEnded);
  t.Method("BuyGasoline", &Gasoline::BuyGasoline).Method("FuelReward", &Gasoline::FuelReward);
  t.Method("SpendGasoline", &Gasoline::SpendGasoline).Method("Refueling", &Gasoline::Refueling);
  t.Method("Refuel", &Gasoline::Refuel);
}

// The level must be set before Refuel, which stores whatever it finds in gasoline.
void Gasoline::BuyGasoline() {
  gasoline = kFull;
  Refuel();
}

// The clamp drops what doesn't fit: at 90 the reward gives 100, not 110.
void Gasoline::FuelReward() {
  gasoline = std::clamp(gasoline + kRewardAmount, 0.0f, kFull);
  Refuel();
}

// Arriving only raises the flag; OnFrame then adds the fuel. Leaving goes through Refuel, so a
// partial fill is stored.
void Gasoline::Refueling(bool value) {
  refueling = value;
  if (!value) Refuel();
}

// Leaves the level alone. With spend back on, the next OnFrame works out the low flag again from
// the new level.
void Gasoline::Refuel() {
  spend = true;
  eng::services::Store().SetFloat(GASOLINE_PREF, gasoline);
  if (CarController* car = Owner().Get<CarController>()) car->StartEngine();
  Show(helpWhenFuelEnded, false);
}

// Clearing spend stops OnFrame from using fuel, so this runs once per emptying and not every
// frame. The level is set to exactly 0 because the last step may have taken it below.
void Gasoline::RunDry() {
  spend = false;
  gasoline = 0;
  eng::services::Store().SetFloat(GASOLINE_PREF, 0.0f);
  if (CarController* car = Owner().Get<CarController>()) car->KillEngine();
  Show(helpWhenFuelEnded, true);
  pulse_.Pause();
}

void Gasoline::SetGauge(eng::SceneObject* bar, eng::ui::Image* levelImage, eng::SceneObject* help) {
  indicator = bar;
  level = levelImage;
  helpWhenFuelEnded = help;
  eng::ui::Image* image = level.get();
  // On the bar itself a scale pulse would fight the bar's own scale, so only a separate image pulses.
  if (!image || &image->Owner() == indicator.get() || pulse_) return;
  // Taken before any pulse plays, because OnDestroyed puts the image back to this size.
  pulseBaseScale_ = image->Owner().LocalScale();
  // A HUD that gives its level image a GuiDoScale has chosen the pulse: the tank only plays and
  // pauses it.
  if (GuiDoScale* doScale = image->Owner().Get<GuiDoScale>()) {
    pulse_ = doScale->Pulse();
    pulse_.Pause();
    return;
  }
  pulse_ = eng::tween::ScaleBy(image->Owner(), kPulseAmount, kPulseSeconds);
  pulse_.SetEase(eng::tween::Ease::InOutQuad).SetLoops(-1, eng::tween::LoopMode::Yoyo).Pause();
}

void Gasoline::OnSetUp() { gasoline = eng::services::Store().GetFloat(GASOLINE_PREF, gasoline); }

// Read again on each enabling, since another car may have changed the shared level while this tank
// was off.
void Gasoline::OnEnable() { gasoline = eng::services::Store().GetFloat(GASOLINE_PREF, gasoline); }

// Ordinary use is not written every frame; besides fills and running dry, this is where the level
// reaches the store.
void Gasoline::OnDisable() { eng::services::Store().SetFloat(GASOLINE_PREF, gasoline); }

void Gasoline::OnStart() {
  StartRoutine(CheckLevelAtStart());
}

eng::Routine Gasoline::CheckLevelAtStart() {
  // The image is looked up only after this wait, so a gauge handed over during the first frame is
  // still tinted and pulsed.
  co_await eng::Wait::NextFrame();
  eng::ui::Image* image = level.get();
  if (gasoline < threshold) {
    if (gasoline <= 0) RunDry();
    lowerThanThreshold = true;
    if (image) image->color = lowLevelColor;
    pulse_.Play();
  } else {
    lowerThanThreshold = false;
    if (image) image->color = normalLevelColor;
    pulse_.Pause();
  }
}

void Gasoline::OnFrame() {
  const float dt = World().Time().deltaTime;
  // At the default 0.05 per second a full tank lasts 2000 s, and the stretch below a threshold of
  // 20 lasts 400 s.
  if (spend) {
    gasoline -= dt * speedOfUse;
    lowerThanThreshold = gasoline < threshold;
    if (gasoline <= 0 && gasoline < threshold) RunDry();
  }
  // Use goes on during a fill, so the default net gain is 5 - 0.05 = 4.95 per second. A dry tank
  // has spend off and gains the full 5, filling in 20 s.
  if (refueling) {
    gasoline += dt * kPumpRate;
    if (gasoline < 0) gasoline = 0;
    if (gasoline >= kFull) {
      gasoline = kFull;
      // Must be cleared before CloseUsedPlace: switching the place off runs its OnDisable, which
      // would call Refuel a second time if the tank still read as refueling.
      refueling = false;
      Refuel();
      CloseUsedPlace();
      timeToEnableGasStationPlace = kPlaceClosedSeconds;
    }
  }
  if (timeToEnableGasStationPlace > 0) {
    timeToEnableGasStationPlace -= dt;
    if (timeToEnableGasStationPlace <= 0 && gasStationPlace) gasStationPlace->SetActive(true);
  }
}

void Gasoline::CloseUsedPlace() {
  // The pump the car drove into when it is still open, else the first open one in the scene.
  GasStationPlace* place = usedPlace_.get();
  if (!place || !place->Owner().ActiveInHierarchy()) place = World().FindFirst<GasStationPlace>();
  if (!place) return;
  // The parent is closed so the whole pump goes, not just its trigger; a place without a parent
  // closes itself. The object is remembered so OnFrame can reopen the same one.
  eng::SceneObject* closed = place->Owner().Parent();
  if (!closed) closed = &place->Owner();
  gasStationPlace = closed;
  closed->SetActive(false);
}

void Gasoline::OnGuiPass() {
  if (eng::SceneObject* bar = indicator.get()) {
    const eng::Vec3 s = bar->LocalScale();
    // Only x follows the level: 25 gives 0.25, while y and z keep the HUD's values.
    bar->SetLocalScale({gasoline / kFull, s.y, s.z});
  }
  // While the tank is dry the image keeps its last tint, because the low flag is refreshed only
  // while fuel is being used.
  if (eng::ui::Image* image = level.get(); image && spend)
    image->color = lowerThanThreshold ? lowLevelColor : normalLevelColor;
}

void Gasoline::OnDestroyed() {
  // The HUD outlives the car: leave its image still and at its own size.
  if (pulse_) {
    eng::ui::Image* image = level.get();
    // The HUD's own pulse stays for the next car; one the tank made goes with it.
    if (image && image->Owner().Get<GuiDoScale>()) pulse_.Pause();
    else pulse_.Kill();
    // Comes after the pulse is paused or killed, or the next tween step would overwrite the
    // restored size.
    if (image) image->Owner().SetLocalScale(pulseBaseScale_);
  }
}

// ---- stations ---------------------------------------------------------------------------------------

void GasStationTrigger::Describe(eng::TypeBuilder<GasStationTrigger>& t) { t.Field("place", &GasStationTrigger::place); }

void GasStationTrigger::OnTriggerEnter(eng::Collider& other) {
  if (IsPlayer(other)) Show(place, true);
}

void GasStationTrigger::OnTriggerExit(eng::Collider& other) {
  if (IsPlayer(other)) Show(place, false);
}

// The tank is searched for up the parents, since the collider may sit below the car's root. Both
// sides remember each other: the tank to know which pump to close, the place to end the fill if it
// is switched off.
void GasStationPlace::OnTriggerEnter(eng::Collider& other) {
  if (!IsPlayer(other)) return;
  if (Gasoline* tank = other.Owner().FindInParents<Gasoline>()) {
    tank->usedPlace_ = this;
    filling_ = tank;
    tank->Refueling(true);
  }
}

void GasStationPlace::OnTriggerExit(eng::Collider& other) {
  if (!IsPlayer(other)) return;
  if (Gasoline* tank = other.Owner().FindInParents<Gasoline>()) {
    // Forgets only the tank that is leaving, so another tank's exit doesn't drop the one being
    // filled.
    if (filling_.get() == tank) filling_ = nullptr;
    tank->Refueling(false);
  }
}

void GasStationPlace::OnDisable() {
  Gasoline* tank = filling_.get();
  filling_ = nullptr;
  // After a full fill the flag is already false and nothing happens here; a place switched off
  // midway ends the fill and stores the partial level.
  if (tank && tank->refueling) tank->Refueling(false);
}
