// Bullet shapes from collider descriptions, and how a body's mass spreads over them.
#include "physics_shapes.h"

#include <algorithm>
#include <cmath>

namespace eng::physics_detail {
namespace {

// Applied to full sizes and radii, so the volumes derived from them stay above zero too.
constexpr float kMinExtent = 1e-3f;  // m: degenerate sizes still make a (tiny) shape
// Bullet keeps a margin around convex shapes for robust contacts; boxes keep it inside their
// size, hulls add it outside, so theirs is small.
constexpr float kBoxMargin = 0.04f;
constexpr float kHullMargin = 0.01f;

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Chooses between a convex hull and a triangle mesh. `out.shape` stays null without a mesh,
// vertices or a usable triangle. The signed scale is applied to the points themselves, so
// mirroring survives here, while the other kinds take its magnitude.
void MeshBuild(const ColliderShape& s, Vec3 scale, bool onBody, ShapeBuild& out) {
  const Mesh* mesh = s.mesh;
  if (!mesh || mesh->positions.empty()) return;
  const float inf = std::numeric_limits<float>::infinity();
  btVector3 lo(inf, inf, inf), hi(-inf, -inf, -inf);
  std::vector<btVector3> points;
  points.reserve(mesh->positions.size());
  for (const Vec3& p : mesh->positions) {
    const btVector3 q = ToBt(p.Scale(scale));
    lo.setMin(q);
    hi.setMax(q);
    points.push_back(q);
  }
  const btVector3 extent = hi - lo;
  // The bounding box stands in for the real volume and centroid, which ComputeMassFrame uses as
  // weight and position. A flat 2 x 0 x 3 mesh counts as 2 * 0.001 * 3 = 0.006 m³, so it still
  // gets a share of the mass.
  out.volume = std::max(extent.x(), kMinExtent) * std::max(extent.y(), kMinExtent) * std::max(extent.z(), kMinExtent);
  out.centroid = (lo + hi) * 0.5f;

  const bool convex = s.convex || onBody;
  out.forcedConvex = onBody && !s.convex;
  if (!convex) {
    const size_t n = mesh->positions.size();
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      const uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
      // An index past the vertices would make Bullet read outside the array, and a repeated corner
      // has no area. Leftover indices are ignored as well: 7 of them give two triangles.
      if (a >= n || b >= n || c >= n || a == b || b == c || a == c) continue;
      out.indices.push_back(static_cast<int>(a));
      out.indices.push_back(static_cast<int>(b));
      out.indices.push_back(static_cast<int>(c));
    }
    if (out.indices.empty()) return;
    out.vertices.reserve(points.size() * 3);
    for (const btVector3& p : points) {
      out.vertices.push_back(p.x());
      out.vertices.push_back(p.y());
      out.vertices.push_back(p.z());
    }
    // Bullet keeps pointers into both vectors, so they must be complete by now and not grow later.
    // Moving the ShapeBuild hands over the same heap buffers, which keeps the pointers valid.
    out.triangles = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(out.indices.size() / 3), out.indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(points.size()), out.vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    out.shape = std::make_unique<btBvhTriangleMeshShape>(out.triangles.get(), true, true);
    return;
  }
  auto hull = std::make_unique<btConvexHullShape>();
  // `false` puts off the bounds update, which recalcLocalAabb then does once for the whole hull.
  for (const btVector3& p : points) hull->addPoint(p, false);
  hull->recalcLocalAabb();
  hull->optimizeConvexHull();
  hull->setMargin(kHullMargin);
  out.shape = std::move(hull);
}

}  // namespace

ShapeBuild BuildShape(const ColliderShape& s, Vec3 scale, bool onBody) {
  ShapeBuild out;
  const Vec3 k = Abs(scale);
  switch (s.kind) {
    case ColliderShape::Kind::None:
      break;
    case ColliderShape::Kind::Box: {
      const Vec3 size = Abs(s.size).Scale(k);
      const btVector3 half(std::max(size.x, kMinExtent) * 0.5f, std::max(size.y, kMinExtent) * 0.5f,
                           std::max(size.z, kMinExtent) * 0.5f);
      auto box = std::make_unique<btBoxShape>(half);
      // A thin box gets a smaller margin: with a half extent of 0.01 it is 0.0025 instead of 0.04,
      // which would exceed the box.
      box->setMargin(std::min(kBoxMargin, 0.25f * half[half.minAxis()]));
      out.volume = 8 * half.x() * half.y() * half.z();
      out.shape = std::move(box);
      break;
    }
    case ColliderShape::Kind::Sphere: {
      // A sphere cannot be stretched, so the largest axis scale sets its radius.
      const float r = std::max(std::fabs(s.radius) * std::max({k.x, k.y, k.z}), kMinExtent);
      out.volume = 4.0f / 3.0f * kPi * r * r * r;
      out.shape = std::make_unique<btSphereShape>(r);
      break;
    }
    case ColliderShape::Kind::Capsule: {
      const int axis = std::clamp(s.direction, 0, 2);
      const float along = axis == 0 ? k.x : axis == 1 ? k.y : k.z;
      const float across = axis == 0 ? std::max(k.y, k.z) : axis == 1 ? std::max(k.x, k.z) : std::max(k.x, k.y);
      const float r = std::max(std::fabs(s.radius) * across, kMinExtent);
      // The height includes both caps. Radius 0.5 and height 2 leave a cylinder of 1; height 0.6
      // is raised to 1, which leaves 0 and makes a ball.
      const float total = std::max(std::fabs(s.height) * along, 2 * r);
      const float cylinder = total - 2 * r;
      out.volume = kPi * r * r * cylinder + 4.0f / 3.0f * kPi * r * r * r;
      if (axis == 0) out.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
      else if (axis == 1) out.shape = std::make_unique<btCapsuleShape>(r, cylinder);
      else out.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      break;
    }
    case ColliderShape::Kind::Mesh:
      MeshBuild(s, scale, onBody, out);
      break;
  }
  return out;
}

MassFrame ComputeMassFrame(const std::vector<MassPart>& parts, float mass, const std::optional<Vec3>& centerOfMass) {
  MassFrame out;
  if (parts.empty()) {
    // Nothing to spread the mass over: a ball of about a metre.
    out.frame = btTransform(btQuaternion::getIdentity(), centerOfMass ? ToBt(*centerOfMass) : btVector3(0, 0, 0));
    out.inertia = btVector3(1, 1, 1) * (0.1f * mass);
    return out;
  }
  // Taking the part's own transform unchanged lets ChooseShape find an identity offset and use the
  // shape without a compound.
  if (parts.size() == 1 && !centerOfMass && parts[0].centroid.fuzzyZero()) {
    out.frame = parts[0].transform;
    parts[0].shape->calculateLocalInertia(mass, out.inertia);
    return out;
  }

  float volume = 0;
  for (const MassPart& p : parts) volume += p.volume;
  std::vector<float> masses;
  // Mass 10 over volumes 1 and 3 gives 2.5 and 7.5; with no volume at all the parts share equally.
  for (const MassPart& p : parts) masses.push_back(volume > 0 ? mass * p.volume / volume : mass / static_cast<float>(parts.size()));

  btVector3 centre(0, 0, 0);
  if (centerOfMass) {
    centre = ToBt(*centerOfMass);
  } else {
    for (size_t i = 0; i < parts.size(); ++i) centre += (parts[i].transform * parts[i].centroid) * (masses[i] / mass);
  }

  // Inertia about the centre: each part's own, turned into the body's axes, plus its offset.
  btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (size_t i = 0; i < parts.size(); ++i) {
    btVector3 own;
    parts[i].shape->calculateLocalInertia(masses[i], own);
    const btMatrix3x3& r = parts[i].transform.getBasis();
    const btMatrix3x3 diagonal(own.x(), 0, 0, 0, own.y(), 0, 0, 0, own.z());
    tensor += r * diagonal * r.transpose();
    const btVector3 d = parts[i].transform * parts[i].centroid - centre;
    const float d2 = d.length2();
    const float m = masses[i];
    // Parallel axis theorem: a mass m at offset d adds m * (|d|² - d.x²) about x, and -m * d.x *
    // d.y off the diagonal.
    tensor += btMatrix3x3(m * (d2 - d.x() * d.x()), -m * d.x() * d.y(), -m * d.x() * d.z(),  //
                          -m * d.y() * d.x(), m * (d2 - d.y() * d.y()), -m * d.y() * d.z(),  //
                          -m * d.z() * d.x(), -m * d.z() * d.y(), m * (d2 - d.z() * d.z()));
  }
  btMatrix3x3 axes;
  // Bullet takes inertia as three moments, so the frame is turned until the tensor is diagonal.
  // The moments end up in `tensor`, the rotation in `axes`.
  tensor.diagonalize(axes, 1e-5f, 20);
  // Bullet reads a zero moment as an axis that cannot turn, so each moment is kept above zero.
  const float floor = 1e-6f * mass;
  out.inertia = btVector3(std::max(tensor[0][0], floor), std::max(tensor[1][1], floor), std::max(tensor[2][2], floor));
  out.frame = btTransform(axes, centre);
  return out;
}

}  // namespace eng::physics_detail
