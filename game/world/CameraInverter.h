// Mirrors what a camera draws, for a rear-view mirror: the picture is flipped and the faces the
// flip turns round are still the ones drawn.
#pragma once

#include "engine/math.h"
#include "engine/scene_object.h"

namespace eng {
class Camera;
}

/// On an object with a Camera. After each frame's updates (so before that camera culls and
/// draws) the camera's projection becomes its own projection × scale(invertVector), and while
/// the scale mirrors the picture (an odd number of negative components) the camera draws with
/// inverted face culling; the renderer sets that around this camera's draw only. Disabling gives
/// the camera back its own projection and culling.
class CameraInverter : public eng::Component {
  ENG_TYPE(CameraInverter, eng::Component)
public:
  eng::Vec3 invertVector{-1, 1, 1};

  /// Whether `scale` turns faces round (and so needs inverted culling).
  static bool Mirrors(eng::Vec3 scale) { return scale.x * scale.y * scale.z < 0; }

  void OnStart() override;
  void OnAfterFrame() override;
  void OnDisable() override;
  static void Describe(eng::TypeBuilder<CameraInverter>& t);

private:
  eng::Camera* Camera() const;
  bool applied_ = false;  // the camera carries our projection and culling
};
