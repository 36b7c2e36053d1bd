// The session's calls into the car's fuel tank, horn and siren.
#include "flow/SessionParts.h"

#include <algorithm>
#include <cmath>

#include "vehicle/Gasoline.h"
#include "vehicle/HornSiren.h"

namespace session {

// A car without a tank leaves the bar, the level image and the help as they were.
void ShowFuelOn(eng::SceneObject& car, eng::SceneObject* bar, eng::ui::Image* levelImage, eng::SceneObject* help) {
  if (Gasoline* tank = car.Get<Gasoline>()) tank->SetGauge(bar, levelImage, help);
}

std::string FuelText(eng::SceneObject& car) {
  const Gasoline* tank = car.Get<Gasoline>();
  if (!tank || !tank->Enabled()) return {};
  // A level outside the scale is shown as its nearest end, so 104 reads "100%"; inside it 86.5
  // rounds to "87%".
  const float level = std::clamp(tank->gasoline, 0.0f, Gasoline::kFull);
  return std::to_string(static_cast<int>(std::lround(level))) + "%";
}

void EnableFuelTank(eng::SceneObject& car, bool enabled) {
  if (Gasoline* tank = car.Get<Gasoline>()) tank->SetEnabled(enabled);
}

void FillTank(eng::SceneObject& car, bool reward) {
  Gasoline* tank = car.Get<Gasoline>();
  if (!tank) return;
  if (reward)
    tank->FuelReward();
  else
    tank->BuyGasoline();
}

namespace {
// Horn and siren may sit on the car's root or on any child (a roof mount, the cabin).
template <class T>
T* OnCar(eng::SceneObject& car) {
  // The root is asked first, so a part there wins over one on a child; null means the car has
  // none, which each caller checks.
  if (T* t = car.Get<T>()) return t;
  return car.FindInChildren<T>(true);
}
}  // namespace

void PlayHorn(eng::SceneObject& car, bool on) {
  Horn* horn = OnCar<Horn>(car);
  if (!horn) return;
  if (on)
    horn->PlayHorn();
  else
    horn->StopHorn();
}

void SetHornClip(eng::SceneObject& car, const std::string& clip) {
  if (Horn* horn = OnCar<Horn>(car)) horn->SetCustomHorn(clip);
}

void SpawnSiren(eng::SceneObject& car) {
  if (Siren* siren = OnCar<Siren>(car)) siren->Spawn();
}

void ToggleSiren(eng::SceneObject& car) {
  // The new state is the opposite of what the siren itself reports, so no copy is kept here that
  // could drift from it.
  if (Siren* siren = OnCar<Siren>(car)) siren->SetSirenActive(!siren->Active());
}

// The two parts are looked up separately, so a car with just one of them still has that one put
// back.
void EndSiren(eng::SceneObject& car) {
  if (Siren* siren = OnCar<Siren>(car)) siren->Detach();
  if (Horn* horn = OnCar<Horn>(car)) horn->Reset();
}

}  // namespace session
