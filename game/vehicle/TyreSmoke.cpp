// Tyre smoke: the wheels' slide read from the vehicle, turned into puffs at their contacts.
#include "vehicle/TyreSmoke.h"

#include <algorithm>
#include <cmath>

#include "engine/reflect_codec.h"
#include "engine/runtime.h"

// Turns wheel contacts into smoke. Each frame OnFrame rates every wheel with SlideOf, adds the
// puffs due to that wheel's account in owed_, and emits the whole ones from a single emitter moved
// to each contact in turn.
void TyreSmoke::Describe(eng::TypeBuilder<TyreSmoke>& t) {
  t.Field("smoke", &TyreSmoke::smoke).Field("minSlip", &TyreSmoke::minSlip);
  t.Field("minSideSpeed", &TyreSmoke::minSideSpeed).Field("puffsPerSecond", &TyreSmoke::puffsPerSecond);
}

float TyreSmoke::SlideOf(const eng::WheelContact& c) const {
  if (!c.grounded) return 0;
  // With the default thresholds, slip 0.5 gives 0.5 and 4 m/s sideways gives 0.3; the larger one
  // counts.
  const float bySlip = (c.slip - minSlip) * 2.0f;
  const float bySide = (std::fabs(c.sideSpeed) - minSideSpeed) / 5.0f;
  const float s = std::max(bySlip, bySide);
  return std::isfinite(s) ? eng::Clamp01(s) : 0.0f;
}

void TyreSmoke::OnFrame() {
  eng::ParticleEmitter* emitter = smoke.get();
  const eng::RaycastVehicle* vehicle = Owner().Get<eng::RaycastVehicle>();
  const float dt = World().Time().deltaTime;
  if (!emitter || !vehicle || !(dt > 0)) return;
  const int wheels = vehicle->WheelCount();
  owed_.resize(static_cast<size_t>(std::max(0, wheels)), 0.0f);
  eng::SceneObject& at = emitter->Owner();
  const eng::Vec3 home = at.LocalPosition();
  for (int i = 0; i < wheels; ++i) {
    const eng::WheelContact& c = vehicle->Contact(i);
    float& owed = owed_[static_cast<size_t>(i)];
    const float slide = SlideOf(c);
    if (slide <= 0) {
      // Drops the leftover fraction, so a new slide starts from nothing.
      owed = 0;
      continue;
    }
    // At slide 0.5, 30 puffs a second and 1/60 s this adds 0.25, so one puff comes every fourth
    // frame.
    owed += slide * std::max(0.0f, puffsPerSecond) * dt;
    const int n = static_cast<int>(std::min(owed, 1000.0f));
    if (n <= 0) continue;
    owed -= static_cast<float>(n);
    // The emitter births at its own place: put it on the patch for this wheel's puffs.
    at.SetPosition(c.point);
    puffs_ += emitter->Emit(n);
  }
  // Back to its place relative to its parent, so the moves above do not add up.
  at.SetLocalPosition(home);
}
