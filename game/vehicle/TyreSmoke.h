// Smoke from a car's tyres while they slide: puffs at each sliding wheel's contact patch.
#pragma once

#include <vector>

#include "engine/particles.h"
#include "engine/raycast_vehicle.h"
#include "engine/scene_object.h"

/// On a car with a RaycastVehicle: each frame, every grounded wheel that slides (its tyre asked
/// for more than its grip, or its contact moving across the tyre) puffs smoke into `smoke` at its
/// contact point, more the harder it slides. `smoke` should simulate in world space, so the smoke
/// stays where the tyre was; its own rate is not used.
class TyreSmoke : public eng::Component {
  ENG_TYPE(TyreSmoke, eng::Component)
public:
  eng::Ref<eng::ParticleEmitter> smoke;
  /// Contact slip (0..1) above which a tyre smokes; full smoke 0.5 above it.
  float minSlip = 0.25f;
  /// Metres per second across the tyre above which it smokes; full smoke 5 m/s above it.
  float minSideSpeed = 2.5f;
  /// Puffs a second from one wheel sliding fully.
  float puffsPerSecond = 30;

  /// How hard the tyre of `contact` slides, 0 (grips) to 1, by the thresholds above.
  float SlideOf(const eng::WheelContact& contact) const;
  /// Puffs emitted since the component started.
  int Puffs() const { return puffs_; }

  void OnFrame() override;
  static void Describe(eng::TypeBuilder<TyreSmoke>& t);

private:
  std::vector<float> owed_;  // per wheel: fraction of a puff carried to the next frame
  int puffs_ = 0;
};
