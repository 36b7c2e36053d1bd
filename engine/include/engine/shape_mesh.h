/// A component that gives its object's MeshFilter a procedural shape, so scene files and prefabs can hold geometry.
#pragma once

#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/scene_object.h"

namespace eng {

/// At set-up fills the object's MeshFilter (added when missing) with an owned mesh of `shape`:
///   "box"          size
///   "roundedBox"   size, edgeRadius, segments (steps per quarter round)
///   "cylinder"     radius, height, segments (around the y axis)
///   "wheel"        radius, width, rimRadius, rimWidth, segments; axle along x; sub-mesh 0 tyre, 1 rim
///   "plane"        size.x × size.z, cells (per side, x and y)
///   "roadStraight" width, kerbWidth, kerbHeight, length; sub-mesh 0 surface, 1 kerbs
///   "roadCurve"    width, kerbWidth, kerbHeight, radius (to the centre line), angle (degrees, + right)
///   "carBody"      profile ((z, y) side outline), width, edgeRadius, segments (across each edge);
///                  its texture space holds the wrap in the lower half and the two flat sides
///                  side by side in the upper half, so no two surfaces share a texel
/// Sizes in metres. A field left at 0 where a shape needs a positive value takes that shape's own
/// default. A copy builds its own mesh at its own set-up.
class ShapeMesh : public Component {
  ENG_TYPE(ShapeMesh, Component)
  std::string shape = "box";
  Vec3 size{1, 1, 1};
  float radius = 0;
  float height = 1;
  float width = 0;
  float length = 10;
  float angle = 90;
  float edgeRadius = 0;
  int segments = 0;
  float rimRadius = 0;
  float rimWidth = 0;
  float kerbWidth = 0.6f;
  float kerbHeight = 0.1f;
  Vec2 cells{1, 1};
  std::vector<Vec2> profile;
  /// Where the shape's texture coordinates land: uv × uvScale + uvOffset, so several parts can
  /// share one picture side by side (a car's paint layer).
  Vec2 uvOffset{0, 0};
  Vec2 uvScale{1, 1};

  void OnSetUp() override { Rebuild(); }
  /// Regenerates the mesh from the fields; false (with a warning) for an unknown shape or a
  /// car body without a profile of at least three points, leaving the mesh as it was.
  bool Rebuild();
  static void Describe(TypeBuilder<ShapeMesh>& t);
};

}  // namespace eng
