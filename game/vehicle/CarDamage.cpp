// Denting a car's meshes on impact and repairing them.
#include "vehicle/CarDamage.h"

#include <algorithm>
#include <cmath>

using eng::Vec3;

// Dents push mesh vertices inward around an impact point, and repairs put them back. The first hit
// on a mesh records its vertex positions here, and later dents are capped against that record,
// which Repair copies back. The returned pointer lasts only until another mesh is added, since
// growing the list may move its entries.
CarDamage::Dented* CarDamage::DentedOf(eng::MeshFilter& filter) {
  for (Dented& d : dented_)
    if (d.filter == &filter) return &d;
  if (!filter.mesh) return nullptr;
  eng::Mesh& own = filter.OwnMesh();
  dented_.push_back({&filter, &own, own.positions});
  return &dented_.back();
}

void CarDamage::Dent(const std::vector<eng::Ref<eng::MeshFilter>>& authored, const DentSettings& settings, Vec3 point,
                     Vec3 inward, float depth) {
  if (depth <= 0 || inward.Length() < 1e-6f) return;
  std::vector<eng::MeshFilter*> targets;
  for (const auto& r : authored)
    if (r) targets.push_back(r.get());
  // A mesh in both lists is taken once, or one impact would dent it twice.
  for (const auto& r : partMeshes_)
    if (r && std::find(targets.begin(), targets.end(), r.get()) == targets.end()) targets.push_back(r.get());
  const float radius = std::max(0.01f, settings.radius);
  for (eng::MeshFilter* f : targets) {
    Dented* d = DentedOf(*f);
    if (!d) continue;
    eng::Mesh& mesh = *d->mesh;
    // A changed vertex count makes the current shape the new baseline, keeping the indexing below
    // in range.
    if (d->original.size() != mesh.positions.size()) d->original = mesh.positions;
    const eng::SceneObject& o = f->Owner();
    const Vec3 local = o.InverseTransformPoint(point);
    // The push in the mesh's own space (its scale divides out).
    const Vec3 scale = o.LossyScale();
    Vec3 dir = o.Rotation().Inverse() * inward.Normalized();
    dir = {dir.x / (scale.x != 0 ? scale.x : 1), dir.y / (scale.y != 0 ? scale.y : 1), dir.z / (scale.z != 0 ? scale.z : 1)};
    // The largest axis scale converts lengths: at scale 2, a 0.7 m radius becomes 0.35 in mesh
    // space.
    const float worldRadiusToLocal = 1.0f / std::max(1e-3f, std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)}));
    const float r = radius * worldRadiusToLocal;
    bool changed = false;
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
      Vec3& p = mesh.positions[i];
      const float dist = (p - local).Length();
      if (dist >= r) continue;
      // Squared falloff: halfway to the edge a vertex moves a quarter of the depth.
      const float fall = (1 - dist / r) * (1 - dist / r);
      Vec3 moved = p + dir * (depth * fall);
      Vec3 offset = moved - d->original[i];
      const float limit = settings.maxDeformation * worldRadiusToLocal;
      // The cap counts from the recorded position, so repeated hits cannot add up beyond it.
      if (offset.Length() > limit) moved = d->original[i] + offset.Normalized() * limit;
      p = moved;
      changed = true;
    }
    if (changed) {
      if (!mesh.normals.empty()) mesh.RecalculateNormals();
      mesh.MarkChanged();
    }
  }
}

void CarDamage::Repair() {
  for (Dented& d : dented_) {
    if (!d.filter || d.mesh->positions.size() != d.original.size()) continue;
    d.mesh->positions = d.original;
    if (!d.mesh->normals.empty()) d.mesh->RecalculateNormals();
    d.mesh->MarkChanged();
  }
}

void CarDamage::BeginParts(int32_t length) {
  givenParts_.clear();
  // The length only reserves space, with negatives taken as zero; AddPart may exceed it.
  givenParts_.reserve(static_cast<size_t>(std::max(0, length)));
}

void CarDamage::AddPart(eng::Ref<eng::MeshFilter> mesh) {
  if (mesh) givenParts_.push_back(mesh);
}
