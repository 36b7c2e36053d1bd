// The back-end-independent half of rendering: for each camera, cull and sort what it sees into a
// ViewData, fit the sun's shadow, pick lights per object; then report visibility changes.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/render.h"

namespace eng {

namespace render {
struct Registry;
}

/// Whether a shadow caster's shadow can fall inside the view: its world box swept `reach` metres
/// along the sunlight (`sunDirection`, unit, where the light goes) meets the view's side and near
/// planes. Conservative: false only when no visible point can lie in its shadow.
bool ShadowReachesView(const Frustum& view, const Bounds& caster, Vec3 sunDirection, float reach);

/// The determinant of m's upper 3 × 3; below 0 the placement mirrors faces.
float Determinant3(const Matrix4& m);

class RenderFrontend {
public:
  RenderFrontend();
  /// Fills `views` with one entry per enabled camera, in drawing order. `screen` is the
  /// drawable size in pixels.
  void Build(Runtime& rt, Vec2 screen, std::vector<ViewData>& views, RenderStats& stats);
  /// Compares what the last Build saw with each renderer's state and calls OnBecameVisible /
  /// OnBecameInvisible where it changed.
  void DeliverVisibility(Runtime& rt);
  /// The surface texts the last Build's cameras saw whose pictures are stale, each once.
  const std::vector<SurfaceText*>& StalePictures() const { return stalePictures_; }

private:
  struct Entry {
    MeshRenderer* renderer;
    const Mesh* mesh;
    Matrix4 model;
    Bounds bounds;
    int layer;
    bool mirrored;
    bool seen;
  };
  struct MeshBounds {
    Ref<Mesh> mesh;
    uint64_t version = 0;
    Bounds bounds;
  };
  struct MaterialKey {
    int shaderIndex;
    int queue;
  };
  const Bounds& LocalBounds(const Mesh& mesh);
  /// The mesh to draw for `mesh`: the first live mesh seen with exactly the same data, so objects
  /// built from one shape (lamp posts, kerbs, bollards) share one upload and draw instanced.
  /// `mesh` itself when none other matches. Looked up again whenever either mesh changes.
  const Mesh& DrawnMesh(const Mesh& mesh);
  const MaterialKey& KeyOf(const Material* m);
  void BuildView(Runtime& rt, Camera& cam, Vec2 screen, ViewData& view, RenderStats& stats);
  /// The camera's viewport in pixels of its target (or the screen), its matrices, and the scene's
  /// ambient light, fog and sky; the view starts afresh.
  static void SetUpCamera(Runtime& rt, Camera& cam, Vec2 screen, const RenderSettings& settings, ViewData& view);
  /// view.lights: the directional ones (the sun first), lightMasks_ their culling masks; then the
  /// point and spot lights whose reach meets the frustum, nearest first, into view.localLights and
  /// its grid. Local lights light every layer.
  void GatherLights(const render::Registry& reg, const Frustum& frustum, const Light* sun, ViewData& view);
  /// What the camera sees (culling mask, per-layer distance, frustum), as one item per sub-mesh:
  /// transparent ones into the view, opaque ones into scratch_ with their entries in opaqueEntries_.
  void ListVisible(const Camera& cam, const Frustum& frustum, ViewData& view, RenderStats& stats);
  /// Lights are picked once per object, nearest first; the light masks filter by its layer.
  void PickLights(const ViewData& view, const Entry& e, DrawItem& item) const;
  void ListSubMeshes(const Entry& e, uint32_t entry, DrawItem& item, ViewData& view);
  /// scratch_ into view.opaque in drawing order; sortedEntries_ the entry of each.
  void SortOpaque(ViewData& view, float farPlane);
  /// The camera's surface texts, as transparent items on one shared quad (surface_text.cpp).
  void ListSurfaceTexts(Runtime& rt, const Camera& cam, const Frustum& frustum, ViewData& view);
  void AddProjectors(const render::Registry& reg, ViewData& view) const;
  /// The live particles of the emitters the camera sees (culling mask, frustum), one draw each.
  void ListParticles(const render::Registry& reg, const Camera& cam, const Frustum& frustum, ViewData& view, RenderStats& stats);
  void FitShadow(const Camera& cam, const ViewData& view, const Light& sun, const RenderSettings& settings, ShadowData& shadow);

  std::vector<Entry> entries_;
  std::unordered_map<const Mesh*, MeshBounds> bounds_;
  struct SharedMesh {
    Ref<Mesh> self;       // to tell a mesh from a later one at the same address
    uint64_t version = 0;
    Ref<Mesh> drawn;      // the mesh drawn in its place (itself when unique)
    uint64_t drawnVersion = 0;
  };
  std::unordered_map<const Mesh*, SharedMesh> shared_;
  std::unordered_map<uint64_t, std::vector<Ref<Mesh>>> byContent_;  // data digest → meshes with it
  std::unordered_map<const Material*, MaterialKey> materialKeys_;
  std::unordered_map<const Material*, uint32_t> materialRanks_;
  std::unordered_map<const Mesh*, uint32_t> meshRanks_;
  std::vector<uint32_t> byDepth_;
  std::vector<std::pair<uint64_t, uint32_t>> order_;
  std::vector<DrawItem> scratch_;
  std::vector<uint32_t> opaqueEntries_;  // entry of each opaque item before sorting
  std::vector<uint32_t> sortedEntries_;  // entry of each of the view's opaque items
  std::vector<uint32_t> lightMasks_;     // culling mask of each of the view's lights
  std::unordered_set<std::string> unknownShaders_;  // warned about once each
  Material defaultMaterial_;
  Mesh surfaceQuad_;
  std::vector<SurfaceText*> stalePictures_;
  std::vector<std::pair<float, uint32_t>> particleOrder_;  // distance, index: one emitter's sort
  size_t frame_ = 0;
};

}  // namespace eng
