/// 4×4 matrices, planes and view frustums for cameras, lights and culling. Column-major (element
/// (row r, column c) at m[c * 4 + r]), transforming column vectors, in the engine's left-handed
/// space: camera space looks along +z with y up; clip space is OpenGL's (z from −1 to 1).
#pragma once

#include "engine/math.h"
#include "engine/mesh.h"

namespace eng {

struct Matrix4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Matrix4 Identity() { return {}; }
  static Matrix4 Translate(Vec3 t);
  static Matrix4 Scale(Vec3 s);
  static Matrix4 Rotate(Quat q);
  /// Translation × rotation × scale: what a transform's local placement means.
  static Matrix4 TRS(Vec3 position, Quat rotation, Vec3 scale);
  /// A perspective projection: vertical field of view in degrees, width / height, near and far
  /// plane distances in metres (0 < near < far).
  static Matrix4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
  /// An orthographic projection of a box: half height `size`, width / height, near and far.
  static Matrix4 Orthographic(float size, float aspect, float nearPlane, float farPlane);
  /// World to camera space for a camera at `position` turned by `rotation`.
  static Matrix4 View(Vec3 position, Quat rotation);

  float& operator()(int row, int col) { return m[col * 4 + row]; }
  float operator()(int row, int col) const { return m[col * 4 + row]; }
  Matrix4 operator*(const Matrix4& o) const;
  Vec3 MultiplyPoint(Vec3 p) const;       // with the perspective divide
  Vec3 MultiplyPoint3x4(Vec3 p) const;    // affine part only
  Vec3 MultiplyVector(Vec3 v) const;      // rotation and scale only
  /// (x, y, z, w) of m × (p, 1), without the divide.
  void MultiplyHomogeneous(Vec3 p, float out[4]) const;
  Matrix4 Inverse() const;                // the identity for a singular matrix
  Matrix4 Transposed() const;
  bool operator==(const Matrix4&) const = default;
};

/// A plane n·p + d = 0 with unit normal n pointing to its inside.
struct Plane {
  Vec3 normal{0, 1, 0};
  float d = 0;
  float Distance(Vec3 p) const { return normal.Dot(p) + d; }
};

/// The six planes of a view volume (left, right, bottom, top, near, far), normals inward.
struct Frustum {
  Plane planes[6];
  /// From a world-to-clip matrix (projection × view).
  static Frustum FromMatrix(const Matrix4& worldToClip);
  /// False only when the box is certainly outside (conservative near the corners).
  bool Intersects(const Bounds& worldBox) const;
  bool Contains(Vec3 p) const;
};

/// The world box around `local` after `m` (an affine matrix).
Bounds TransformBounds(const Bounds& local, const Matrix4& m);

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
  Vec3 At(float distance) const { return origin + direction * distance; }
};

}  // namespace eng
