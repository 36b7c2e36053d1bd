// The decal painter: the meshes under the target seen from the spot, then either the GPU pass the
// renderer offers or, on the CPU, a depth map from the spot and each triangle rasterised in
// texture space, its texels projected back into the spot to find the picture's texel.
#include "engine/texture_paint.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decal_pass.h"
#include "engine/log.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/render.h"
#include "engine/render_components.h"
#include "engine/scene_object.h"
#include "engine/texture.h"

namespace eng {

struct DecalPainter::Layer {
  Ref<Material> material;
  const Material* key = nullptr;  // compared by address only, never read through
  std::string property;
  // Shared by every material that paints into the same layer (ShareLayer), so one picture holds
  // the paint of several parts laid out side by side in texture space.
  std::shared_ptr<RenderTexture> texture;
  // The picture an erase restores, the layer's size; the GPU reads it texel by texel, so it is
  // point-sampled without mipmaps.
  std::shared_ptr<Texture> unpainted;
};

// A mesh cut into runs of consecutive triangles, each with its bounds in the mesh's own space,
// so a stamp visits only the runs its box reaches (a footprint is a few hundred triangles of a
// car's tens of thousands). Runs keep the index order, so which triangle reaches a texel first
// is as with every triangle visited. Rebuilt when the mesh's version or sizes move.
struct DecalPainter::MeshRuns {
  struct Run {
    uint32_t start, end;  // indices [start, end) of mesh->indices
    // The box of the corners of every triangle whose first index lies in the run (so it takes
    // the two indices after `end` too); half.x < 0 when none of them is a valid vertex.
    Vec3 centre, half;
  };
  Ref<const Mesh> mesh;
  const Mesh* key = nullptr;  // compared by address only, never read through
  uint64_t version = 0;
  size_t positions = 0, indices = 0;
  std::vector<Run> runs;
};

// One mesh as a stamp sees it (two renderers sharing a mesh each have their own), kept between
// stamps to save reallocating it: spot[i] and outside[i] hold for this stamp only where
// seen[i] == stamp.
struct DecalPainter::SpotView {
  std::vector<Vec3> spot;
  std::vector<uint8_t> outside;
  std::vector<uint32_t> seen;
  uint32_t stamp = 0;
  std::vector<uint32_t> live;  // the runs the stamp's box reaches, by number, in order
};

namespace {

// Surfaces nearer than this behind the nearest one the spot sees still take paint (metres): it
// covers the depth map's cell size on slanted panels without reaching through a car body.
constexpr float kDepthBias = 0.02f;

// Where a world point lands in the decal: (u, v) 0..1 across the picture (rolled by the angle,
// mirrored left to right by a negative size), z metres ahead of the spot.
struct SpotFrame {
  SpotFrame(Vec3 position, Quat rotation, float size, float angleDegrees) {
    const float rad = angleDegrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    const float sx = 1 / size, sy = 1 / std::fabs(size);
    Matrix4 picture;  // the spot's own space to the picture
    picture(0, 0) = sx * c, picture(0, 1) = sx * s, picture(0, 3) = 0.5f;
    picture(1, 0) = -sy * s, picture(1, 1) = sy * c, picture(1, 3) = 0.5f;
    toPicture = picture * Matrix4::View(position, rotation);
    // For a back-end's shaders: x, y 2 × picture − 1, z −1..1 over kPaintNear..kPaintFar.
    Matrix4 clip;
    clip(0, 0) = 2, clip(0, 3) = -1;
    clip(1, 1) = 2, clip(1, 3) = -1;
    clip(2, 2) = 2 / (kPaintFar - kPaintNear), clip(2, 3) = -(kPaintFar + kPaintNear) / (kPaintFar - kPaintNear);
    toClip = clip * toPicture;
  }
  Matrix4 toPicture, toClip;
};

// Which sides of the spot's box a point lies beyond, one bit a side: a triangle whose corners
// share a bit lies wholly outside.
enum : uint8_t { kLeft = 1, kRight = 2, kBelow = 4, kAbove = 8, kNear = 16, kFar = 32 };

uint8_t Outside(Vec3 p) {
  return static_cast<uint8_t>((p.x < 0 ? kLeft : 0) | (p.x > 1 ? kRight : 0) | (p.y < 0 ? kBelow : 0) |
                              (p.y > 1 ? kAbove : 0) | (p.z < kPaintNear ? kNear : 0) | (p.z > kPaintFar ? kFar : 0));
}

// One mesh seen from the spot. Only the spot's view of every vertex is worked out up front; the
// world positions are asked for by the few triangles inside the spot's box.
struct WorldMesh {
  MeshRenderer* renderer;
  const Mesh* mesh;
  Matrix4 toWorld;
  // Of the vertices the live runs use (MeshRuns): each position in the spot's picture space
  // (SpotFrame::toPicture) and where it lies outside the spot's box (Outside).
  const std::vector<Vec3>* spotOf;
  const std::vector<uint8_t>* outsideOf;
  const DecalPainter::MeshRuns* runs;
  const std::vector<uint32_t>* live;  // of runs->runs, those the stamp's box reaches
  const Vec3& Spot(uint32_t i) const { return (*spotOf)[i]; }
  Vec3 World(uint32_t i) const { return toWorld.MultiplyPoint3x4(mesh->positions[i]); }
  bool OutsideFootprint(uint32_t a, uint32_t b, uint32_t c) const {
    const std::vector<uint8_t>& o = *outsideOf;
    return (o[a] & o[b] & o[c]) != 0;
  }
};

// The indices [first, last) of the triangles of indices [start, end) whose first index lies in
// `run`, stepped from `start`; first >= last when there are none.
inline void RunSpan(const DecalPainter::MeshRuns::Run& run, size_t start, size_t end, size_t& first, size_t& last) {
  // Runs start on a triangle's first index counted from 0; a sub-mesh may not, so its own
  // stride is kept.
  first = run.start;
  if (first < start) first = start;
  else if ((first - start) % 3) first += 3 - (first - start) % 3;
  last = std::min(static_cast<size_t>(run.end), end >= 2 ? end - 2 : 0);
}

float Edge(float ax, float ay, float bx, float by, float px, float py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Calls visit(x, y, w0, w1, w2) for each pixel centre of an n × n grid inside the triangle whose
// corners are given in pixels, with the centre's barycentric weights. Degenerate triangles visit
// nothing.
template <class Visit>
void Rasterise(float ax, float ay, float bx, float by, float cx, float cy, int n, Visit&& visit) {
  const float area = Edge(ax, ay, bx, by, cx, cy);
  if (std::fabs(area) < 1e-12f) return;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({ax, bx, cx}))));
  const int x1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({ax, bx, cx}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({ay, by, cy}))));
  const int y1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({ay, by, cy}))));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float w0 = Edge(bx, by, cx, cy, px, py) / area;
      const float w1 = Edge(cx, cy, ax, ay, px, py) / area;
      const float w2 = 1 - w0 - w1;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      visit(x, y, w0, w1, w2);
    }
}

// The nearest depth the spot sees in each cell of its footprint, in the depth units a back-end's
// pass takes (DecalPass::Begin): 0..1 over kPaintNear..kPaintFar, kNothing where it sees nothing.
class DepthMap {
public:
  explicit DepthMap(int n) : n_(n), depth_(static_cast<size_t>(n) * static_cast<size_t>(n), kNothing) {}
  /// Takes the corners in the spot's picture space (z in metres). Rasterised a row span at a
  /// time: the cells come straight from where each edge crosses the row, so a triangle costs the
  /// cells it covers rather than its bounding box.
  void Add(Vec3 a, Vec3 b, Vec3 c) {
    a.z = Units(a.z), b.z = Units(b.z), c.z = Units(c.z);
    const float s = static_cast<float>(n_);
    const float ax = a.x * s, ay = a.y * s, bx = b.x * s, by = b.y * s, cx = c.x * s, cy = c.y * s;
    const float area = Edge(ax, ay, bx, by, cx, cy);
    if (std::fabs(area) < 1e-12f) return;
    // Barycentric weights as planes over the cell grid: w = A x + B y + C.
    const float a0 = -(cy - by) / area, b0 = (cx - bx) / area, c0 = ((cy - by) * bx - (cx - bx) * by) / area;
    const float a1 = -(ay - cy) / area, b1 = (ax - cx) / area, c1 = ((ay - cy) * cx - (ax - cx) * cy) / area;
    const float a2 = -a0 - a1, b2 = -b0 - b1, c2 = 1 - c0 - c1;
    const float az = a0 * a.z + a1 * b.z + a2 * c.z, bz = b0 * a.z + b1 * b.z + b2 * c.z;
    const float cz = c0 * a.z + c1 * b.z + c2 * c.z;
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({ay, by, cy}))));
    const int y1 = std::min(n_ - 1, static_cast<int>(std::ceil(std::max({ay, by, cy}))));
    const float xMin = std::max(0.0f, std::floor(std::min({ax, bx, cx})));
    const float xMax = std::min(static_cast<float>(n_ - 1), std::ceil(std::max({ax, bx, cx})));
    // Each weight, A px + B py + C, is at least 0 on one side of where its edge crosses a row,
    // at px = -(B / A) py - C / A: the two quotients are worked out once per triangle, not per row.
    const float as[3] = {a0, a1, a2}, bs[3] = {b0, b1, b2}, cs[3] = {c0, c1, c2};
    float slope[3] = {}, offset[3] = {};
    for (int e = 0; e < 3; ++e)
      if (as[e] != 0) slope[e] = -bs[e] / as[e], offset[e] = -cs[e] / as[e];
    for (int y = y0; y <= y1; ++y) {
      const float py = static_cast<float>(y) + 0.5f;
      float lo = xMin + 0.5f, hi = xMax + 0.5f;
      // Spans reach a hair past each edge, so a cell centre on an edge two triangles share is
      // never left out by both through rounding (a crack the far side would show through).
      constexpr float kHair = 1e-3f;
      for (int e = 0; e < 3; ++e) {
        if (as[e] > 0) lo = std::max(lo, slope[e] * py + offset[e] - kHair);
        else if (as[e] < 0) hi = std::min(hi, slope[e] * py + offset[e] + kHair);
        else if (bs[e] * py + cs[e] < 0) hi = lo - 1;
      }
      if (!(hi >= lo)) continue;
      const int x0 = std::max(static_cast<int>(xMin), static_cast<int>(std::ceil(lo - 0.5f)));
      const int x1 = std::min(static_cast<int>(xMax), static_cast<int>(std::floor(hi - 0.5f)));
      float* row = &depth_[static_cast<size_t>(y) * static_cast<size_t>(n_)];
      // Each cell's depth from its own centre, not summed along the row, so cells do not wait
      // on each other and four go at once where the processor can; depths before the near plane
      // count as seeing nothing. The four-wide and the one-wide steps give the same values.
      const float rowZ = bz * py + cz;
      int x = x0;
#if defined(__SSE2__)
      const __m128 step = _mm_set1_ps(az), start = _mm_set1_ps(rowZ), nothing = _mm_set1_ps(kNothing);
      const __m128 centres = _mm_set_ps(3.5f, 2.5f, 1.5f, 0.5f), zero = _mm_setzero_ps();
      for (; x + 3 <= x1; x += 4) {
        const __m128 px = _mm_add_ps(_mm_set1_ps(static_cast<float>(x)), centres);
        const __m128 z = _mm_add_ps(_mm_mul_ps(step, px), start);
        const __m128 behind = _mm_cmplt_ps(z, zero);
        const __m128 seen = _mm_or_ps(_mm_and_ps(behind, nothing), _mm_andnot_ps(behind, z));
        _mm_storeu_ps(row + x, _mm_min_ps(seen, _mm_loadu_ps(row + x)));
      }
#endif
      for (; x <= x1; ++x) {
        const float z = az * (static_cast<float>(x) + 0.5f) + rowZ;
        row[x] = std::min(row[x], z < 0 ? kNothing : z);
      }
    }
  }
  bool Sees(Vec3 p) const {
    const int x = std::clamp(static_cast<int>(p.x * static_cast<float>(n_)), 0, n_ - 1);
    const int y = std::clamp(static_cast<int>(p.y * static_cast<float>(n_)), 0, n_ - 1);
    return Units(p.z) <= depth_[static_cast<size_t>(y) * static_cast<size_t>(n_) + static_cast<size_t>(x)] + kBias;
  }
  const std::vector<float>& Cells() const { return depth_; }

  static constexpr float kScale = 1 / (kPaintFar - kPaintNear);
  static constexpr float kBias = kDepthBias * kScale;
  static float Units(float metres) { return (metres - kPaintNear) * kScale; }

private:
  static constexpr float kNothing = 2;  // past the far end, so every depth inside is nearer
  int n_;
  std::vector<float> depth_;
};

// Calls visit(a, b, c) with the vertex indices of each triangle of indices [start, end) that can
// take paint: its vertices exist, it faces the spot and it reaches into the spot's box. Only the
// runs the box reaches are walked, in index order.
template <class Visit>
void ForEachPaintable(const WorldMesh& wm, size_t start, size_t end, Vec3 forward, Visit&& visit) {
  const std::vector<uint32_t>& idx = wm.mesh->indices;
  const size_t nv = wm.mesh->positions.size();
  for (uint32_t r : *wm.live) {
    const DecalPainter::MeshRuns::Run& run = wm.runs->runs[r];
    if (run.end <= start) continue;
    if (run.start >= end) break;
    size_t first = 0, last = 0;
    RunSpan(run, start, end, first, last);
    for (size_t i = first; i < last; i += 3) {
      const uint32_t a = idx[i], b = idx[i + 1], c = idx[i + 2];
      if (a >= nv || b >= nv || c >= nv) continue;
      if (wm.OutsideFootprint(a, b, c)) continue;
      const Vec3 wa = wm.World(a), wb = wm.World(b), wc = wm.World(c);
      // Only surfaces turned towards the spot take paint.
      if ((wb - wa).Cross(wc - wa).Dot(forward) >= 0) continue;
      visit(a, b, c);
    }
  }
}

// Calls visit(a, b, c) for every triangle of the mesh that reaches into the spot's box, whichever
// way it faces: what hides surfaces behind it.
template <class Visit>
void ForEachOccluder(const WorldMesh& wm, Visit&& visit) {
  const std::vector<uint32_t>& idx = wm.mesh->indices;
  const size_t nv = wm.mesh->positions.size();
  for (uint32_t r : *wm.live) {
    size_t first = 0, last = 0;
    RunSpan(wm.runs->runs[r], 0, idx.size(), first, last);
    for (size_t i = first; i < last; i += 3) {
      const uint32_t a = idx[i], b = idx[i + 1], c = idx[i + 2];
      if (a >= nv || b >= nv || c >= nv) continue;
      if (!wm.OutsideFootprint(a, b, c)) visit(a, b, c);
    }
  }
}

// Triangles a run holds: small enough that a run near the footprint brings few triangles it does
// not reach, large enough that testing every run's box costs little beside the vertices.
constexpr uint32_t kRunTriangles = 16;

// Whether the spot's box may reach into a box of the mesh (centre, half extents in the mesh's
// space) placed by `toSpot`: false only when the whole box lies beyond one side, so every corner
// of it would share that side's bit (Outside).
bool MayReach(const Matrix4& toSpot, Vec3 centre, Vec3 half) {
  const Vec3 c = toSpot.MultiplyPoint3x4(centre);
  float e[3];
  for (int r = 0; r < 3; ++r)
    e[r] = std::fabs(toSpot(r, 0)) * half.x + std::fabs(toSpot(r, 1)) * half.y + std::fabs(toSpot(r, 2)) * half.z;
  // Widened a little, so rounding never drops a run the per-vertex test would keep.
  constexpr float kSlack = 1e-4f;
  const float ex = e[0] * (1 + kSlack) + kSlack, ey = e[1] * (1 + kSlack) + kSlack, ez = e[2] * (1 + kSlack) + kSlack;
  return !(c.x + ex < 0 || c.x - ex > 1 || c.y + ey < 0 || c.y - ey > 1 || c.z + ez < kPaintNear || c.z - ez > kPaintFar);
}

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The unpainted picture at `size` pixels square: `source` resampled, or transparent black.
std::vector<uint8_t> UnpaintedPicture(const Texture* source, int size) {
  const size_t n = static_cast<size_t>(size) * static_cast<size_t>(size);
  std::vector<uint8_t> px(n * 4, 0);
  if (!source || source->Width() <= 0 || source->Height() <= 0) return px;
  if (source->Width() == size && source->Height() == size && source->Pixels().size() >= px.size()) {
    std::copy_n(source->Pixels().begin(), px.size(), px.begin());
    return px;
  }
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const Color c = source->Sample((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                                     (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
      uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
      p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b), p[3] = ToByte(c.a);
    }
  return px;
}

}  // namespace

DecalPainter::MeshRuns& DecalPainter::RunsOf(const Mesh& mesh) {
  std::erase_if(meshRuns_, [](const std::unique_ptr<MeshRuns>& r) { return !r->mesh; });
  MeshRuns* runs = nullptr;
  for (auto& r : meshRuns_)
    if (r->key == &mesh) runs = r.get();
  if (runs && runs->version == mesh.Version() && runs->positions == mesh.positions.size() &&
      runs->indices == mesh.indices.size())
    return *runs;
  if (!runs) {
    // A painter sees a car's few meshes; one that is handed many keeps the latest ones.
    constexpr size_t kMaxMeshes = 64;
    if (meshRuns_.size() >= kMaxMeshes) meshRuns_.erase(meshRuns_.begin());
    meshRuns_.push_back(std::make_unique<MeshRuns>());
    runs = meshRuns_.back().get();
    runs->mesh = &mesh;
    runs->key = &mesh;
  }
  runs->version = mesh.Version();
  runs->positions = mesh.positions.size();
  runs->indices = mesh.indices.size();
  runs->runs.clear();
  const std::vector<uint32_t>& idx = mesh.indices;
  const size_t nv = mesh.positions.size();
  for (size_t start = 0; start < idx.size(); start += 3 * kRunTriangles) {
    const size_t end = std::min(idx.size(), start + 3 * kRunTriangles);
    Vec3 lo{}, hi{};
    bool any = false;
    for (size_t i = start; i < std::min(idx.size(), end + 2); ++i) {
      if (idx[i] >= nv) continue;
      const Vec3 p = mesh.positions[idx[i]];
      lo = any ? Vec3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)} : p;
      hi = any ? Vec3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)} : p;
      any = true;
    }
    const Vec3 half = any ? (hi - lo) * 0.5f : Vec3{-1, -1, -1};
    runs->runs.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end), (lo + hi) * 0.5f, half});
  }
  return *runs;
}

DecalPainter::DecalPainter(int layerSize) : layerSize_(std::clamp(layerSize, 0, kMaxPaintLayerSize)) {}
DecalPainter::~DecalPainter() = default;

const DecalOptions& DecalPainter::SetTextureProperty(std::string_view name) {
  options_.textureProperty = std::string(name);
  return options_;
}
const DecalOptions& DecalPainter::SetSize(float metres) {
  options_.size = std::isfinite(metres) ? metres : 0.0f;
  return options_;
}
const DecalOptions& DecalPainter::SetColor(Color color) {
  options_.color = color;
  return options_;
}
const DecalOptions& DecalPainter::SetAngle(float degrees) {
  options_.angleDegrees = std::isfinite(degrees) ? degrees : 0.0f;
  return options_;
}
const DecalOptions& DecalPainter::SetAlpha(float strength) {
  options_.alpha = std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 0.0f;
  return options_;
}

bool DecalPainter::Stamp(SceneObject& target, Vec3 spotPosition, Quat spotRotation, const Texture* decal) {
  const bool painted = Paint(target, spotPosition, spotRotation, decal, false);
  options_ = DecalOptions{};
  return painted;
}

bool DecalPainter::Erase(SceneObject& target, Vec3 spotPosition, Quat spotRotation, const Texture* decal) {
  return Paint(target, spotPosition, spotRotation, decal, true);
}

RenderTexture* DecalPainter::LayerOf(const Material& material, std::string_view property) const {
  for (const auto& l : layers_)
    if (l->key == &material && l->material && l->property == property) return l->texture.get();
  return nullptr;
}

const std::vector<uint8_t>* DecalPainter::UnpaintedOf(const Material& material, std::string_view property) const {
  for (const auto& l : layers_)
    if (l->key == &material && l->material && l->property == property) return &l->unpainted->Pixels();
  return nullptr;
}

DecalPainter::Layer* DecalPainter::LayerFor(Material& material, const std::string& property) {
  // Layers of materials that are gone go first, so a new material at a reused address starts clean.
  std::erase_if(layers_, [](const std::unique_ptr<Layer>& l) { return !l->material; });
  for (auto& l : layers_)
    if (l->key == &material && l->property == property) {
      // Someone put another picture into the property since: paint on top of the layer again.
      if (material.GetTexture(property) != l->texture.get()) material.SetTexture(property, l->texture.get());
      return l.get();
    }
  // A material already showing one of our layers (put there by ShareLayer or by a caller) paints
  // into that layer rather than starting a new one over it.
  const Texture* shown = material.GetTexture(property);
  for (auto& l : layers_)
    if (l->property == property && shown == l->texture.get()) return &Join(*l, material);
  auto l = std::make_unique<Layer>();
  l->material = &material;
  l->key = &material;
  l->property = property;
  l->unpainted = std::make_shared<Texture>(layerSize_, layerSize_);
  l->unpainted->filterMode = FilterMode::Point;
  l->unpainted->wrapMode = WrapMode::Clamp;
  l->unpainted->mipmaps = false;
  l->unpainted->MutablePixels() = UnpaintedPicture(material.GetTexture(property), layerSize_);
  l->texture = std::make_shared<RenderTexture>(layerSize_, layerSize_);
  l->texture->depthBuffer = false;
  l->texture->Resize(layerSize_, layerSize_);
  l->texture->MutablePixels() = l->unpainted->Pixels();
  l->texture->Apply();
  material.SetTexture(property, l->texture.get());
  layers_.push_back(std::move(l));
  return layers_.back().get();
}

DecalPainter::Layer& DecalPainter::Join(const Layer& shared, Material& material) {
  auto l = std::make_unique<Layer>();
  l->material = &material;
  l->key = &material;
  l->property = shared.property;
  l->texture = shared.texture;
  l->unpainted = shared.unpainted;
  material.SetTexture(shared.property, l->texture.get());
  layers_.push_back(std::move(l));
  return *layers_.back();
}

int DecalPainter::ShareLayer(SceneObject& target, std::string_view property) {
  if (layerSize_ <= 0) return 0;
  const std::string name(property);
  std::vector<Material*> materials;
  for (MeshRenderer* r : target.FindAllInChildren<MeshRenderer>()) {
    if (!r->Enabled()) continue;
    for (Material* m : r->Materials())
      if (m && std::find(materials.begin(), materials.end(), m) == materials.end()) materials.push_back(m);
  }
  if (materials.empty()) return 0;
  // The layer one of them already paints into is kept; else the first material's makes it.
  Layer* shared = nullptr;
  for (Material* m : materials)
    for (auto& l : layers_)
      if (!shared && l->key == m && l->material && l->property == name) shared = l.get();
  if (!shared) shared = LayerFor(*materials.front(), name);
  const Layer keep = {shared->material, shared->key, shared->property, shared->texture, shared->unpainted};
  for (Material* m : materials) {
    if (m->GetTexture(name) == keep.texture.get()) {
      bool recorded = false;
      for (auto& l : layers_) recorded = recorded || (l->key == m && l->property == name && l->texture == keep.texture);
      if (recorded) continue;
    }
    // A material with a layer of its own gives it up for the shared one.
    std::erase_if(layers_, [&](const std::unique_ptr<Layer>& l) { return l->key == m && l->property == name; });
    Join(keep, *m);
  }
  return static_cast<int>(materials.size());
}

bool DecalPainter::Paint(SceneObject& target, Vec3 spotPosition, Quat spotRotation, const Texture* decal, bool erase) {
  const char* what = erase ? "erase" : "stamp";
  if (!decal || decal->Width() <= 0 || decal->Height() <= 0) {
    log::Warning(std::string("DecalPainter: ") + what + " on " + target.Path() + " without a decal picture");
    return false;
  }
  if (layerSize_ <= 0) {
    log::Warning(std::string("DecalPainter: ") + what + " on " + target.Path() + " refused: paint layer size 0");
    return false;
  }
  if (options_.size == 0) {
    log::Warning(std::string("DecalPainter: ") + what + " on " + target.Path() + " refused: decal size 0");
    return false;
  }

  const SpotFrame spot(spotPosition, spotRotation.Normalized(), options_.size, options_.angleDegrees);
  const Vec3 forward = spotRotation.Normalized() * Vec3::Forward();

  // Every surface under the target hides what lies behind it, painted or not.
  std::vector<WorldMesh> meshes;
  for (MeshRenderer* r : target.FindAllInChildren<MeshRenderer>()) {
    if (!r->Enabled()) continue;
    const MeshFilter* f = r->Owner().Get<MeshFilter>();
    const Mesh* mesh = f ? f->mesh.get() : nullptr;
    if (!mesh || mesh->positions.empty()) continue;
    const MeshRuns& runs = RunsOf(*mesh);
    if (views_.size() <= meshes.size()) views_.push_back(std::make_unique<SpotView>());
    SpotView& view = *views_[meshes.size()];
    const size_t nv = mesh->positions.size();
    // Only the vertices of the runs the box reaches are seen from the spot. The tags start over
    // for another vertex count or when the count wraps, so a stale tag never passes for this
    // stamp's.
    if (view.seen.size() != nv || ++view.stamp == 0) {
      view.spot.assign(nv, Vec3{});
      view.outside.assign(nv, 0);
      view.seen.assign(nv, 0);
      view.stamp = 1;
    }
    view.live.clear();
    const WorldMesh wm{r, mesh, LocalToWorldMatrix(r->Owner()), &view.spot, &view.outside, &runs, &view.live};
    const Matrix4 toSpot = spot.toPicture * wm.toWorld;
    const std::vector<uint32_t>& idx = mesh->indices;
    for (uint32_t n = 0; n < runs.runs.size(); ++n) {
      const MeshRuns::Run& run = runs.runs[n];
      if (run.half.x < 0 || !MayReach(toSpot, run.centre, run.half)) continue;
      view.live.push_back(n);
      for (size_t i = run.start; i < std::min(idx.size(), static_cast<size_t>(run.end) + 2); ++i) {
        const uint32_t v = idx[i];
        if (v >= nv || view.seen[v] == view.stamp) continue;
        view.seen[v] = view.stamp;
        view.spot[v] = toSpot.MultiplyPoint3x4(mesh->positions[v]);
        view.outside[v] = Outside(view.spot[v]);
      }
    }
    meshes.push_back(wm);
  }

  Renderer* renderer = cpuOnly_ ? nullptr : InstalledRenderer(target.World());
  DecalPass* gpu = renderer ? renderer->Decals() : nullptr;
  std::vector<DecalPassVertex> corners;  // for the GPU: each layer's triangles
  auto corner = [&](const WorldMesh& wm, uint32_t i) {
    const Vec3 p = wm.World(i);
    const Vec2 uv = wm.mesh->uvs.size() == wm.mesh->positions.size() ? wm.mesh->uvs[i] : Vec2{};
    corners.push_back({p.x, p.y, p.z, uv.x, uv.y});
  };
  // What the spot sees, made here for either path: the few triangles in the spot's box cost less
  // on the CPU than a GPU pass of their own.
  DepthMap depth(kPaintDepthMapSize);
  for (const WorldMesh& wm : meshes)
    ForEachOccluder(wm, [&](uint32_t a, uint32_t b, uint32_t c) { depth.Add(wm.Spot(a), wm.Spot(b), wm.Spot(c)); });
  if (gpu) {
    DecalPassStroke stroke;
    stroke.spotViewProjection = spot.toClip;
    stroke.depthBias = DepthMap::kBias;
    stroke.decal = decal;
    stroke.color = options_.color;
    stroke.strength = options_.alpha;
    stroke.erase = erase;
    if (!gpu->Begin(stroke, depth.Cells())) gpu = nullptr;
  }
  lastOnGpu_ = gpu != nullptr;

  const std::string property = options_.textureProperty;
  const int n = layerSize_;
  const float fn = static_cast<float>(n);
  std::vector<uint8_t> done;  // texels of the current layer already written by this call
  bool any = false;
  for (const WorldMesh& wm : meshes) {
    const Mesh& mesh = *wm.mesh;
    if (mesh.uvs.size() != mesh.positions.size()) {
      log::Warning(std::string("DecalPainter: ") + what + " skips " + wm.renderer->Owner().Path() +
                   ": its mesh has no texture coordinates");
      continue;
    }
    std::vector<Material*> materials = wm.renderer->Materials();
    const size_t slots = mesh.SubMeshCount();
    for (size_t s = 0; s < slots && s < materials.size(); ++s) {
      if (!materials[s]) continue;
      Layer* layer = LayerFor(*materials[s], property);
      any = true;
      const uint32_t start = mesh.subMeshes.empty() ? 0 : mesh.subMeshes[s].indexStart;
      const uint32_t count = mesh.subMeshes.empty() ? static_cast<uint32_t>(mesh.indices.size()) : mesh.subMeshes[s].indexCount;
      const size_t end = std::min(mesh.indices.size(), static_cast<size_t>(start) + count);
      if (gpu) {
        corners.clear();
        ForEachPaintable(wm, start, end, forward, [&](uint32_t a, uint32_t b, uint32_t c) { corner(wm, a), corner(wm, b), corner(wm, c); });
        if (!corners.empty()) gpu->Paint(*layer->texture, *layer->unpainted, corners);
        continue;
      }
      uint8_t* px = layer->texture->MutablePixels().data();
      const uint8_t* base = layer->unpainted->Pixels().data();
      done.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0);
      bool changed = false;
      ForEachPaintable(wm, start, end, forward, [&](uint32_t ia, uint32_t ib, uint32_t ic) {
        const Vec3 pa = wm.Spot(ia), pb = wm.Spot(ib), pc = wm.Spot(ic);
        const float ax = mesh.uvs[ia].x * fn, ay = mesh.uvs[ia].y * fn;
        const float bx = mesh.uvs[ib].x * fn, by = mesh.uvs[ib].y * fn;
        const float cx = mesh.uvs[ic].x * fn, cy = mesh.uvs[ic].y * fn;
        Rasterise(ax, ay, bx, by, cx, cy, n, [&](int x, int y, float w0, float w1, float w2) {
          const size_t t = static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x);
          if (done[t]) return;
          const Vec3 p = pa * w0 + pb * w1 + pc * w2;
          if (p.x < 0 || p.x > 1 || p.y < 0 || p.y > 1 || p.z < kPaintNear || p.z > kPaintFar) return;
          if (!depth.Sees(p)) return;
          done[t] = 1;
          const Color d = decal->Sample(p.x, p.y);
          const float k = std::clamp(d.a * options_.color.a * options_.alpha, 0.0f, 1.0f);
          if (k <= 0) return;
          uint8_t* o = px + t * 4;
          if (erase) {
            const uint8_t* b = base + t * 4;
            for (int ch = 0; ch < 4; ++ch)
              o[ch] = ToByte((static_cast<float>(o[ch]) + (static_cast<float>(b[ch]) - static_cast<float>(o[ch])) * k) / 255.0f);
          } else {
            const float src[3] = {d.r * options_.color.r, d.g * options_.color.g, d.b * options_.color.b};
            for (int ch = 0; ch < 3; ++ch)
              o[ch] = ToByte(src[ch] * k + static_cast<float>(o[ch]) / 255.0f * (1 - k));
            o[3] = ToByte(k + static_cast<float>(o[3]) / 255.0f * (1 - k));
          }
          changed = true;
        });
      });
      if (changed) layer->texture->Apply();
    }
  }
  if (gpu) gpu->End();
  if (!any)
    log::Warning(std::string("DecalPainter: ") + what + " on " + target.Path() +
                 " found no mesh renderer with texture coordinates to paint");
  return any;
}

}  // namespace eng
