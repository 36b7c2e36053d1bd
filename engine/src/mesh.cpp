// Mesh data helpers and the mesh filter.
#include "engine/mesh.h"

#include <algorithm>
#include <limits>

#include "engine/reflect_codec.h"

namespace eng {

// Computes bounds and normals from mesh data, and lets a MeshFilter hold a mesh of its own beside
// the one it points at. OwnMesh creates or copies that mesh on demand and redirects the filter to
// it. The codec never saves an owned mesh: it writes null and accepts nothing else.
Bounds Mesh::ComputeBounds() const {
  if (positions.empty()) return {};
  const float inf = std::numeric_limits<float>::infinity();
  Bounds b{{inf, inf, inf}, {-inf, -inf, -inf}};
  for (const Vec3& p : positions) {
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
  }
  return b;
}

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), Vec3{});
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    // Left unnormalized: its length is twice the triangle's area, so larger triangles weigh more
    // in the shared vertex normal.
    const Vec3 n = (positions[b] - positions[a]).Cross(positions[c] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (Vec3& n : normals) n = n.Normalized();
  MarkChanged();
}

Json Codec<detail::OwnedMeshSlot>::Write(const detail::OwnedMeshSlot&) { return nullptr; }
bool Codec<detail::OwnedMeshSlot>::Read(const Json& j, detail::OwnedMeshSlot&, const ReadContext&, std::string& err) {
  if (j.is_null()) return true;
  err = "set in code only";
  return false;
}

void MeshFilter::Describe(TypeBuilder<MeshFilter>& t) {
  // The own mesh is copied after `mesh`, which may point at it.
  t.Field("mesh", &MeshFilter::mesh).Field("ownedMesh", &MeshFilter::owned_);
}

Mesh& MeshFilter::OwnMesh() {
  // An inherited mesh is copied before it is handed out for editing, so changes do not reach its
  // other holders.
  if (!owned_.mesh || owned_.inherited) {
    auto fresh = std::make_shared<Mesh>();
    if (const Mesh* from = owned_.mesh.get()) {
      fresh->positions = from->positions;
      fresh->normals = from->normals;
      fresh->uvs = from->uvs;
      fresh->colors = from->colors;
      fresh->indices = from->indices;
      fresh->subMeshes = from->subMeshes;
    }
    // Replaced only after copying, because owned_ may hold the last reference to the source.
    owned_.mesh = std::move(fresh);
    owned_.inherited = false;
  }
  mesh = owned_.mesh.get();
  return *owned_.mesh;
}

}  // namespace eng
