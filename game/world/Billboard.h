// Markers that keep facing a target: a 3-D sign over a mission's start point or destination that
// turns to the camera, and the arrow that turns to a mission's target.
#pragma once

#include "engine/math.h"
#include "engine/scene_object.h"

namespace world {
/// The rotation that looks along `forward` with world up as its up; `fallback` when `forward` is
/// too short to have a direction or points straight up or down (no heading to take).
eng::Quat LookRotation(eng::Vec3 forward, eng::Quat fallback = eng::Quat::Identity());
}  // namespace world

/// Each physics step, when `lookTransform` is set, turns its own object so that its forward (+z)
/// points from `mainTransform` (its own object, or `customTransform` when `useCustomTransform`)
/// to `lookTransform`, world up kept up. A target right above, below or on it leaves the rotation
/// as it was. The freeze flags are kept for scene data and do nothing.
class BillboardObject : public eng::Component {
  ENG_TYPE(BillboardObject, eng::Component)
public:
  bool useCustomTransform = false;
  eng::Ref<eng::SceneObject> customTransform;
  eng::Ref<eng::SceneObject> lookTransform;  // set by the freight and escort missions too
  bool freezeX = false, freezeY = false, freezeZ = false;
  eng::Ref<eng::SceneObject> selfTransform;  // state: its own object, from set-up
  eng::Ref<eng::SceneObject> mainTransform;  // state: where the look is measured from

  void OnSetUp() override;
  void OnFixedStep() override;
  static void Describe(eng::TypeBuilder<BillboardObject>& t);
};

/// The UI-rectangle form: each frame its own object's local rotation becomes the Euler angles
/// (d.x, d.y, d.z) in degrees, d being `lookTransform`'s position minus `mainTransform`'s. Does
/// nothing without a look target.
class CanvasBillboard : public eng::Component {
  ENG_TYPE(CanvasBillboard, eng::Component)
public:
  bool useCustomTransform = false;
  eng::Ref<eng::SceneObject> customTransform;
  eng::Ref<eng::SceneObject> lookTransform;
  bool freezeX = false, freezeY = false, freezeZ = false;
  eng::Ref<eng::SceneObject> selfTransform;
  eng::Ref<eng::SceneObject> mainTransform;

  void OnSetUp() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<CanvasBillboard>& t);
};
