/// Meshes as data: vertex positions, normals, texture coordinates, colours and triangle lists per
/// material slot. Shared by the renderer (which uploads them), physics (mesh colliders) and damage
/// (which deforms them). Positions in metres in the mesh's own space.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/asset.h"
#include "engine/math.h"
#include "engine/scene_object.h"

namespace eng {

struct Bounds {
  Vec3 min, max;
  Vec3 Center() const { return (min + max) * 0.5f; }
  Vec3 Size() const { return max - min; }
};

class Mesh : public Asset {
  ENG_TYPE(Mesh, Asset)
  struct SubMesh {
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
  };
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;   // empty, or one per position
  std::vector<Vec2> uvs;       // empty, or one per position
  std::vector<Color> colors;   // empty, or one per position
  /// Triangles (a, b, c) with (b − a) × (c − a) pointing out of the surface: in this left-handed
  /// space that is clockwise as seen from outside.
  std::vector<uint32_t> indices;
  std::vector<SubMesh> subMeshes;  // one per material slot; empty means one covering every index

  /// Call after changing the data; renderers and colliders rebuild from it when the version moves.
  void MarkChanged() { ++version_; }
  uint64_t Version() const { return version_; }
  Bounds ComputeBounds() const;
  /// Smooth normals from the triangles (area weighted).
  void RecalculateNormals();
  size_t SubMeshCount() const { return subMeshes.empty() ? 1 : subMeshes.size(); }

private:
  uint64_t version_ = 1;
};

namespace detail {
/// A filter's own mesh. A copied filter shares its original's mesh, so the copy's `mesh` stays
/// valid after the original is gone, and makes its own on its first OwnMesh.
struct OwnedMeshSlot {
  std::shared_ptr<Mesh> mesh;
  bool inherited = false;  // shared from the original of a copy
};
}  // namespace detail

/// Made in code only: scene files may leave it out or give null.
template <>
struct Codec<detail::OwnedMeshSlot> {
  static Json Write(const detail::OwnedMeshSlot&);
  static bool Read(const Json& j, detail::OwnedMeshSlot&, const ReadContext&, std::string& err);
  static void Copy(detail::OwnedMeshSlot& dst, const detail::OwnedMeshSlot& src, const Remap&) {
    dst.mesh = src.mesh;
    dst.inherited = static_cast<bool>(src.mesh);
  }
};

/// The mesh an object shows (and that colliders and damage may use).
class MeshFilter : public Component {
  ENG_TYPE(MeshFilter, Component)
  Ref<Mesh> mesh;
  /// A mesh made in code and owned by this filter (procedural shapes, deformed copies); also
  /// makes it the filter's `mesh`. The first call on a copied filter gives it a copy of the data
  /// it shared with its original, so changing one never changes the other.
  Mesh& OwnMesh();
  static void Describe(TypeBuilder<MeshFilter>& t);

private:
  detail::OwnedMeshSlot owned_;
};

}  // namespace eng
