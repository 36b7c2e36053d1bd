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
  std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside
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

/// The mesh an object shows (and that colliders and damage may use).
class MeshFilter : public Component {
  ENG_TYPE(MeshFilter, Component)
  Ref<Mesh> mesh;
  /// A mesh made in code and owned by this filter (procedural shapes, deformed copies).
  Mesh& OwnMesh();
  static void Describe(TypeBuilder<MeshFilter>& t);

private:
  std::shared_ptr<Mesh> owned_;
};

}  // namespace eng
