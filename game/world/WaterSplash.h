// A splash where a car meets the water: spray thrown up at the surface as it drives in.
#pragma once

#include <cstdint>

#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/scene_object.h"

/// On a trigger volume over a stretch of water, its top a little above the surface. A collider
/// of `collisionMask` entering it throws `burst` particles of `splash` (a world-space emitter)
/// from the surface above the collider's centre. A car whose several colliders enter together
/// splashes once: entries within `quietSeconds` and `quietRadius` metres of the last splash
/// make none.
class WaterSplash : public eng::Component {
  ENG_TYPE(WaterSplash, eng::Component)
public:
  eng::Ref<eng::ParticleEmitter> splash;
  uint32_t collisionMask = eng::kAllLayers;
  float surfaceY = 0;  // world height of the water's surface, metres
  int32_t burst = 60;
  float quietSeconds = 0.5f;
  float quietRadius = 3;

  /// Splashes made since the component started.
  int Splashes() const { return splashes_; }

  void OnTriggerEnter(eng::Collider& other) override;
  static void Describe(eng::TypeBuilder<WaterSplash>& t);

private:
  int splashes_ = 0;
  double lastTime_ = -1e9;
  eng::Vec3 lastAt_;
};
