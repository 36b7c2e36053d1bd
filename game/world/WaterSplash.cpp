// Splashes at the water's surface where colliders enter it.
#include "world/WaterSplash.h"

#include "core/Utilities.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"

// Throws spray where a collider of the chosen layers enters the trigger, borrowing one emitter
// that is moved to the surface, fired and put back, while the last accepted entry holds back
// repeats close to it.
void WaterSplash::Describe(eng::TypeBuilder<WaterSplash>& t) {
  t.Field("splash", &WaterSplash::splash).Field("collisionMask", &WaterSplash::collisionMask);
  t.Field("surfaceY", &WaterSplash::surfaceY).Field("burst", &WaterSplash::burst);
  t.Field("quietSeconds", &WaterSplash::quietSeconds).Field("quietRadius", &WaterSplash::quietRadius);
}

void WaterSplash::OnTriggerEnter(eng::Collider& other) {
  eng::ParticleEmitter* emitter = splash.get();
  if (!emitter || !Utilities::IsMaskContainsLayer(static_cast<int32_t>(collisionMask), other.Owner().Layer())) return;
  const eng::Vec3 centre = other.WorldBounds().Center();
  const eng::Vec3 at{centre.x, surfaceY, centre.z};
  const double now = World().Time().time;
  if (now - lastTime_ < quietSeconds && (at - lastAt_).Length() < quietRadius) return;
  // Noted before the emission, so an entry whose burst emits nothing still starts the quiet time.
  lastTime_ = now;
  lastAt_ = at;
  eng::SceneObject& o = emitter->Owner();
  const eng::Vec3 home = o.LocalPosition();
  o.SetPosition(at);
  if (emitter->Emit(burst) > 0) ++splashes_;
  o.SetLocalPosition(home);
}
