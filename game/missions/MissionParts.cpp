// The shared mission pieces: re-arm host, spawn point flag, navigator arrow, arrow mount, formats.
#include "missions/MissionParts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Utilities.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "vehicle/PlayerSession.h"
#include "world/Billboard.h"

void CoroutineHost::OnDisable() {
  // Routines of a dismissed controller run here; the host must never stop while the level lives.
  if (!PendingDestroy()) SetEnabled(true);
}

void CoroutineHost::Describe(eng::TypeBuilder<CoroutineHost>&) {}

void SpawnPointController::OnTriggerStay(eng::Collider& other) {
  if (Utilities::IsMaskContainsLayer(static_cast<int32_t>(layers), other.Owner().Layer())) occupied_ = true;
}

void SpawnPointController::OnTriggerExit(eng::Collider& other) {
  if (Utilities::IsMaskContainsLayer(static_cast<int32_t>(layers), other.Owner().Layer())) occupied_ = false;
}

void SpawnPointController::Describe(eng::TypeBuilder<SpawnPointController>& t) {
  t.Field("layers", &SpawnPointController::layers);
  t.Method("SetIsOccupied", &SpawnPointController::SetIsOccupied);
}

void Navigator::SetTarget(eng::Ref<eng::SceneObject> newTarget) {
  target = newTarget;
  if (eng::SceneObject* t = newTarget.get()) targetCalc = t->Position();
}

void Navigator::OnStart() { myTransform = &Owner(); }

void Navigator::OnFixedStep() {
  if (!target) return;
  eng::SceneObject& self = myTransform ? *myTransform.get() : Owner();
  const eng::Vec3 d = targetCalc - self.Position();
  const eng::Vec3 flat{d.x, 0, d.z};
  if (flat.Length() < 1e-4f) return;  // on it, or straight above or below: no heading to take
  // Turn the flat forward towards the target by at most the step's share of the turn rate.
  const eng::Vec3 fwd3 = self.Forward();
  const float current = std::atan2(fwd3.x, fwd3.z);
  const float wanted = std::atan2(flat.x, flat.z);
  float diff = std::remainder(wanted - current, 2 * eng::kPi);
  const float most = kTurnRate * World().Time().fixedDeltaTime;
  diff = std::clamp(diff, -most, most);
  const float heading = current + diff;
  const eng::Quat look = world::LookRotation({std::sin(heading), 0, std::cos(heading)}, self.Rotation());
  // The heading part alone, normalised: the arrow lies flat whatever the car's pitch.
  const float len = std::sqrt(look.y * look.y + look.w * look.w);
  if (len < 1e-6f || !std::isfinite(len)) return;
  self.SetRotation({0, look.y / len, 0, look.w / len});
}

void Navigator::Describe(eng::TypeBuilder<Navigator>& t) {
  t.Field("target", &Navigator::target).Field("myTransform", &Navigator::myTransform).Field("targetCalc", &Navigator::targetCalc);
  t.Method("SetTarget", &Navigator::SetTarget);
}

void FollowPlayerCar::OnAfterFrame() {
  PlayerSession* session = PlayerSession::First(World());
  eng::SceneObject* car = session ? session->GetPlayerCar() : nullptr;
  if (car) Owner().SetPosition(car->Position() + offset);
}

void FollowPlayerCar::Describe(eng::TypeBuilder<FollowPlayerCar>& t) { t.Field("offset", &FollowPlayerCar::offset); }

namespace missions {

void Show(const eng::Ref<eng::SceneObject>& o, bool shown) {
  if (eng::SceneObject* obj = o.get()) obj->SetActive(shown);
}

void SetText(const eng::Ref<eng::ui::Text>& label, const std::string& text) {
  if (eng::ui::Text* l = label.get()) l->text = text;
}

std::string Fixed(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  double rounded = std::round(value * scale) / scale;  // half away from zero
  if (rounded == 0) rounded = 0;                         // drops the sign of -0
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
  return buf;
}

std::string TwoDigits(float seconds) {
  const long whole = std::isfinite(seconds) ? static_cast<long>(std::trunc(seconds)) : 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02ld", whole);
  return buf;
}

}  // namespace missions
