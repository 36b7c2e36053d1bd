// Matrices, frustum planes and box transforms for cameras, lights and culling.
#include "engine/render_math.h"

#include <algorithm>
#include <cmath>

namespace eng {

// Builds and combines the 4x4 matrices for placing objects and projecting them, and tests boxes
// and points against the view volume. Elements are stored by column, with translation in `m[12]`
// to `m[14]`, and vectors are multiplied on the right, so in `A * B` it is B that acts first. The
// builders set only the elements that differ from identity and so rely on a new Matrix4 being the
// identity. Frustum::FromMatrix takes its planes from a clip matrix, and boxes must be in the
// space that matrix maps from, which TransformBounds can bring them into.
Matrix4 Matrix4::Translate(Vec3 t) {
  Matrix4 r;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

Matrix4 Matrix4::Scale(Vec3 s) {
  Matrix4 r;
  r.m[0] = s.x;
  r.m[5] = s.y;
  r.m[10] = s.z;
  return r;
}

// Expects a unit quaternion; another length would distort the result. A quarter turn about y, with
// y = w = 0.7071, gives `m[0]` = 0 and `m[2]` = -1, so the x axis turns to -z.
Matrix4 Matrix4::Rotate(Quat q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  Matrix4 r;
  r.m[0] = 1 - 2 * (y * y + z * z);
  r.m[1] = 2 * (x * y + z * w);
  r.m[2] = 2 * (x * z - y * w);
  r.m[4] = 2 * (x * y - z * w);
  r.m[5] = 1 - 2 * (x * x + z * z);
  r.m[6] = 2 * (y * z + x * w);
  r.m[8] = 2 * (x * z + y * w);
  r.m[9] = 2 * (y * z - x * w);
  r.m[10] = 1 - 2 * (x * x + y * y);
  return r;
}

// Equals Translate * Rotate * Scale without the two products: scaling the columns of the rotation
// applies the scale first, along the object's own axes.
Matrix4 Matrix4::TRS(Vec3 p, Quat q, Vec3 s) {
  Matrix4 r = Rotate(q);
  for (int i = 0; i < 3; ++i) {
    r.m[i] *= s.x;
    r.m[4 + i] *= s.y;
    r.m[8 + i] *= s.z;
  }
  r.m[12] = p.x;
  r.m[13] = p.y;
  r.m[14] = p.z;
  return r;
}

// `fovY` is the full vertical angle in degrees, so 90 gives t = 1. Depth runs along +z and maps to
// -1 at `n` and 1 at `f`: with n = 1 and f = 3, `m[10]` is 2 and `m[14]` is -3, so z = 3 gives 3,
// divided by w = 3. `n` and `f` must differ.
Matrix4 Matrix4::Perspective(float fovY, float aspect, float n, float f) {
  const float t = 1.0f / std::tan(fovY * kDegToRad * 0.5f);
  Matrix4 r;
  r.m[0] = t / aspect;
  r.m[5] = t;
  r.m[10] = (f + n) / (f - n);
  r.m[11] = 1;
  r.m[14] = -2 * f * n / (f - n);
  // Clears the identity's 1; otherwise w would be z + 1 instead of z.
  r.m[15] = 0;
  return r;
}

// `size` is half the visible height: size 5 with aspect 2 shows x from -10 to 10. w stays 1, so
// there is no foreshortening.
Matrix4 Matrix4::Orthographic(float size, float aspect, float n, float f) {
  Matrix4 r;
  r.m[0] = 1.0f / (size * aspect);
  r.m[5] = 1.0f / size;
  r.m[10] = 2.0f / (f - n);
  r.m[14] = -(f + n) / (f - n);
  return r;
}

// The inverse of rotating and then translating: undo the translation first, then the rotation. A
// point at `position` lands on the origin.
Matrix4 Matrix4::View(Vec3 position, Quat rotation) {
  return Rotate(rotation.Inverse()) * Translate(-position);
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
  Matrix4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row)
      r.m[c * 4 + row] = m[row] * o.m[c * 4] + m[4 + row] * o.m[c * 4 + 1] + m[8 + row] * o.m[c * 4 + 2] +
                         m[12 + row] * o.m[c * 4 + 3];
  return r;
}

Vec3 Matrix4::MultiplyPoint(Vec3 p) const {
  float h[4];
  MultiplyHomogeneous(p, h);
  const float w = std::fabs(h[3]) > 1e-12f ? h[3] : 1e-12f;
  return {h[0] / w, h[1] / w, h[2] / w};
}

// Skips the bottom row and the division by w, so it suits affine matrices, not perspective ones.
Vec3 Matrix4::MultiplyPoint3x4(Vec3 p) const {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// For directions: translation is left out, but scale still changes the length.
Vec3 Matrix4::MultiplyVector(Vec3 v) const {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
          m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

void Matrix4::MultiplyHomogeneous(Vec3 p, float out[4]) const {
  for (int r = 0; r < 4; ++r) out[r] = m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r];
}

Matrix4 Matrix4::Transposed() const {
  Matrix4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) r.m[row * 4 + c] = m[c * 4 + row];
  return r;
}

// Computes the adjugate, the transposed cofactors, and divides it by the determinant, so it
// handles projections as well as affine matrices.
Matrix4 Matrix4::Inverse() const {
  const float* a = m;
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Reuses the cofactors above: the first column of the matrix times the first row of the
  // adjugate.
  const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // A singular matrix yields the identity, with no other signal to the caller. The limit is
  // absolute, so a uniform scale of 1e-7, with determinant 1e-21, also counts as singular.
  if (std::fabs(det) < 1e-20f) return Identity();
  Matrix4 r;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
  return r;
}

namespace {
struct Float4Row {
  float a, b, c, d;
  Float4Row operator+(const Float4Row& o) const { return {a + o.a, b + o.b, c + o.c, d + o.d}; }
  Float4Row operator-(const Float4Row& o) const { return {a - o.a, b - o.b, c - o.c, d - o.d}; }
};
}  // namespace

Frustum Frustum::FromMatrix(const Matrix4& c) {
  // Each plane is the fourth row plus or minus another row of the clip matrix.
  auto row = [&](int r) { return Float4Row{c(r, 0), c(r, 1), c(r, 2), c(r, 3)}; };
  const Float4Row r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  // A point is inside when -w <= x <= w, and likewise for y and z. The left side is w + x >= 0,
  // hence `r3 + r0`, so the normals point inwards.
  const Float4Row rows[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  Frustum f;
  for (int i = 0; i < 6; ++i) {
    const Vec3 n{rows[i].a, rows[i].b, rows[i].c};
    const float len = n.Length();
    // `d` is scaled along with the normal to keep the plane in place. A row with no usable normal
    // becomes all zeros instead of dividing by zero.
    const float inv = len > 1e-12f ? 1.0f / len : 0.0f;
    f.planes[i] = {n * inv, rows[i].d * inv};
  }
  return f;
}

bool Frustum::Intersects(const Bounds& b) const {
  const Vec3 c = b.Center(), e = b.Size() * 0.5f;
  for (const Plane& p : planes) {
    // The box's reach along the normal: half extents (1, 2, 3) against normal (0, 1, 0) give 2, so
    // the box is rejected only when its centre lies more than 2 behind the plane.
    const float r = e.x * std::fabs(p.normal.x) + e.y * std::fabs(p.normal.y) + e.z * std::fabs(p.normal.z);
    if (p.Distance(c) < -r) return false;
  }
  // Conservative: a box outside near a corner of the frustum, but not wholly behind any single
  // plane, still passes.
  return true;
}

bool Frustum::Contains(Vec3 p) const {
  for (const Plane& pl : planes)
    if (pl.Distance(p) < 0) return false;
  return true;
}

// Finds the axis-aligned box round the transformed one without visiting its eight corners.
// Absolute values make each axis add its full reach, even under mirroring: half extents of 1
// turned 45 degrees about z become 1.414 in x and y. The matrix must be affine.
Bounds TransformBounds(const Bounds& local, const Matrix4& m) {
  const Vec3 c = m.MultiplyPoint3x4(local.Center());
  const Vec3 e = local.Size() * 0.5f;
  const Vec3 w{std::fabs(m(0, 0)) * e.x + std::fabs(m(0, 1)) * e.y + std::fabs(m(0, 2)) * e.z,
               std::fabs(m(1, 0)) * e.x + std::fabs(m(1, 1)) * e.y + std::fabs(m(1, 2)) * e.z,
               std::fabs(m(2, 0)) * e.x + std::fabs(m(2, 1)) * e.y + std::fabs(m(2, 2)) * e.z};
  return {c - w, c + w};
}

}  // namespace eng
