// Bullet shapes made from collider descriptions, and a body's mass distribution over its shapes.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "physics_internal.h"

namespace eng::physics_detail {

struct ShapeBuild {
  std::unique_ptr<btCollisionShape> shape;  // null: nothing to collide with
  std::vector<btScalar> vertices;           // a triangle mesh's data, which the shape reads
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> triangles;
  float volume = 0;                // m³
  btVector3 centroid{0, 0, 0};     // in the collider's frame
  bool forcedConvex = false;       // a triangle mesh asked for on a body, made its hull instead
};

/// The shape with the object's scale applied; `onBody` shapes must be convex.
ShapeBuild BuildShape(const ColliderShape& shape, Vec3 scale, bool onBody);

struct MassPart {
  btTransform transform;  // the collider's frame in the body object's frame
  btCollisionShape* shape;
  float volume;
  btVector3 centroid;
};

struct MassFrame {
  btTransform frame;  // centre of mass and principal axes, in the body object's frame
  btVector3 inertia;  // principal moments, kg·m²
};

/// Mass shared over the parts by volume; the centre is `centerOfMass` when given.
MassFrame ComputeMassFrame(const std::vector<MassPart>& parts, float mass, const std::optional<Vec3>& centerOfMass);

}  // namespace eng::physics_detail
