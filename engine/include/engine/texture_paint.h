/// Decal painting on meshes: a picture projected from a spot onto every renderer under a target,
/// written into a named texture property of their materials through a paint layer the painter
/// owns, and erasing, which puts the unpainted picture back under a decal's footprint. Where the
/// installed renderer paints on the GPU (the GL back-end) the layers are drawn there; otherwise
/// (headless, tests) each triangle is rasterised in texture space on the CPU, to the same texels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace eng {

class Material;
class Mesh;
class RenderTexture;
class SceneObject;
class Texture;

/// The values the next stamp or erase uses. A stamp puts every value back to these defaults
/// afterwards; an erase keeps them.
struct DecalOptions {
  std::string textureProperty = "_MainTex";  // the material texture that receives the paint
  /// Side of the projected square in metres, across the spot's forward axis. Negative mirrors
  /// the picture left to right; 0 paints nothing.
  float size = 1;
  Color color = Color::White();  // multiplies the picture (alpha too)
  float angleDegrees = 0;        // roll of the picture about the spot's forward axis
  float alpha = 1;               // strength 0..1: of the paint for a stamp, of the restore for an erase
};

/// Paint layers are square; sizes asked for beyond this are clamped before anything is allocated.
inline constexpr int kMaxPaintLayerSize = 4096;
/// Cells across the depth map the spot sees, which keeps paint off hidden surfaces.
inline constexpr int kPaintDepthMapSize = 256;
/// The spot projects along +z of its rotation, from this distance up to kPaintFar (metres).
inline constexpr float kPaintNear = 0.01f;
inline constexpr float kPaintFar = 100.0f;

/// Paints decals onto the meshes under a target. On the first paint of a material's property the
/// painter makes a paint layer (a RenderTexture it owns, `layerSize` pixels square), copies the
/// property's old picture into it (transparent black when there was none) as the unpainted
/// picture, and puts the layer into the property. Layers live as long as the painter; the
/// materials keep only weak references, so a material outliving the painter shows no layer.
///
/// A layer painted on the GPU keeps its picture there; its CPU pixels are fetched back the first
/// time someone reads them (RenderTexture::MarkGpuNewer), and a renderer that is uninstalled
/// fetches them before it lets go of the picture.
class DecalPainter {
public:
  /// `layerSize` pixels across each new paint layer, clamped to 0..kMaxPaintLayerSize; with 0,
  /// every paint is refused.
  explicit DecalPainter(int layerSize = 1024);
  ~DecalPainter();
  DecalPainter(const DecalPainter&) = delete;
  DecalPainter& operator=(const DecalPainter&) = delete;

  /// Option setters: each changes one value of the painter's option set and returns the whole
  /// set, which is what the next Stamp or Erase uses.
  const DecalOptions& SetTextureProperty(std::string_view name);
  const DecalOptions& SetSize(float metres);
  const DecalOptions& SetColor(Color color);
  const DecalOptions& SetAngle(float degrees);
  const DecalOptions& SetAlpha(float strength);  // clamped to 0..1
  const DecalOptions& Options() const { return options_; }

  /// Projects `decal` from the spot (at `spotPosition`, looking along `spotRotation`'s forward
  /// axis) onto the front-facing surfaces the spot can see of every active, enabled mesh renderer
  /// under `target` (itself included), blending it into the option's texture property. Returns
  /// true when at least one paint layer was prepared or written; false, with a warning logged,
  /// when nothing could be (no decal, size 0, layer size 0, no renderer with texture coordinates).
  /// Every option returns to its default afterwards, also when refused.
  bool Stamp(SceneObject& target, Vec3 spotPosition, Quat spotRotation, const Texture* decal);
  /// As Stamp, but moves the texels under the decal's footprint back towards the unpainted
  /// picture by the picture's alpha × the option alpha. Keeps the options.
  bool Erase(SceneObject& target, Vec3 spotPosition, Quat spotRotation, const Texture* decal);

  /// Makes every material of the active, enabled mesh renderers under `target` paint `property`
  /// into one layer: the one one of them already has, else a new one from the first material's
  /// picture. For parts laid out side by side in one texture space (a car's panels), so their
  /// paint is one picture. Returns how many materials now share it (0 with layer size 0 or no
  /// renderer).
  int ShareLayer(SceneObject& target, std::string_view property);

  /// The paint layer this painter put into `material`'s `property`; null when it made none.
  RenderTexture* LayerOf(const Material& material, std::string_view property) const;
  /// The unpainted picture behind that layer (RGBA8 rows bottom first); null when there is none.
  const std::vector<uint8_t>* UnpaintedOf(const Material& material, std::string_view property) const;
  int LayerSize() const { return layerSize_; }

  /// True: every paint is made on the CPU, even with a renderer that paints on the GPU (tools and
  /// tests that compare the two). False (the default): the GPU where the renderer offers it.
  void SetCpuOnly(bool cpuOnly) { cpuOnly_ = cpuOnly; }
  /// Whether the last Stamp or Erase that painted went through the GPU.
  bool LastPaintedOnGpu() const { return lastOnGpu_; }

  struct Layer;
  struct MeshRuns;
  struct SpotView;

private:
  bool Paint(SceneObject& target, Vec3 spotPosition, Quat spotRotation, const Texture* decal, bool erase);
  Layer* LayerFor(Material& material, const std::string& property);
  Layer& Join(const Layer& shared, Material& material);

  int layerSize_;
  bool cpuOnly_ = false;
  bool lastOnGpu_ = false;
  DecalOptions options_;
  std::vector<std::unique_ptr<Layer>> layers_;
  // Per mesh painted, the bounds of its runs of triangles, kept between stamps (MeshRuns).
  std::vector<std::unique_ptr<MeshRuns>> meshRuns_;
  MeshRuns& RunsOf(const Mesh& mesh);
  // The scratch of each mesh a stamp sees, in the order it sees them, kept between stamps.
  std::vector<std::unique_ptr<SpotView>> views_;
};

}  // namespace eng
