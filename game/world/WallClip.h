// Keeps a camera on the near side of any wall between it and what it looks at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/physics.h"
#include "engine/scene_object.h"

namespace world {
/// Where `object` is drawn: at its body's interpolated pose between physics steps when the body
/// interpolates, else at its transform.
eng::Vec3 DrawnPosition(const eng::SceneObject& object);
eng::Quat DrawnRotation(const eng::SceneObject& object);
}  // namespace world

/// On the camera object. After each frame's updates (after the rig that placed the camera), a ray
/// goes from the target (plus `targetOffset`, in the target's axes) to the camera, and the camera
/// is moved to the nearest hit that counts, pulled `wallOffset` metres back towards the target
/// (never past it); with no such hit it stays. A hit counts unless its collider is a trigger or
/// its body's object carries `ignoreTag` (the player's own car, whatever is nearest). Needs
/// physics; without it, or without a target, nothing moves.
class WallClip : public eng::Component {
  ENG_TYPE(WallClip, eng::Component)
public:
  eng::Ref<eng::SceneObject> target;
  std::string ignoreTag = "Player";     // bodies with this tag never clip
  eng::Vec3 targetOffset{0, 0, 0};      // m, in the target's axes: where the ray starts
  float wallOffset = 0;                 // m kept in front of the wall, towards the target
  uint32_t layerMask = eng::kAllLayers; // layers that can stop the camera

  void WallClipEnable(bool enable) { SetEnabled(enable); }
  void SetTarget(eng::Ref<eng::SceneObject> newTarget) { target = newTarget; }

  /// The first of `hits` (sorted nearest first) that stops a camera: not a trigger, not a body
  /// tagged `ignoreTag`; null when none does.
  static const eng::RaycastHit* FirstThatCounts(const std::vector<eng::RaycastHit>& hits, const std::string& ignoreTag);
  /// The hit that moved the camera in the last frame, if one did.
  const std::optional<eng::RaycastHit>& NearestHit() const { return nearestHit_; }

  void OnAfterFrame() override;
  void OnDisable() override { nearestHit_.reset(); }
  static void Describe(eng::TypeBuilder<WallClip>& t);

private:
  std::optional<eng::RaycastHit> nearestHit_;
};
