// Text on a rectangle in the world: the component's fields, how the front end lists it for each
// camera, and how a back-end with fonts paints its picture.
#include "engine/surface_text.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/render.h"
#include "font.h"
#include "frontend.h"
#include "registry.h"
#include "surface_text_painter.h"

namespace eng {

namespace {
constexpr int kMinResolution = 8, kMaxResolution = 512;
constexpr int kMaxPictureWidth = 2048;  // a very long thin rectangle gets fewer pixels across
// Letters keep this much of the rectangle's height clear at its left and right edges.
constexpr float kSideMargin = 0.15f;
// More letters than this could not be read on any surface; the rest is left out.
constexpr size_t kMaxLetters = 256;
}  // namespace

void SurfaceText::Describe(TypeBuilder<SurfaceText>& t) {
  t.Field("text", &SurfaceText::text).Field("color", &SurfaceText::color);
  t.Field("backgroundColor", &SurfaceText::backgroundColor).Field("size", &SurfaceText::size);
  t.Field("fontSize", &SurfaceText::fontSize).Field("bold", &SurfaceText::bold);
  t.Field("alignment", &SurfaceText::alignment).Field("lit", &SurfaceText::lit);
  t.Field("resolution", &SurfaceText::resolution).Field("surfaceOffset", &SurfaceText::surfaceOffset);
}

void SurfaceText::OnEnable() { render::Registry::Add(render::RegistryOf(World()).surfaceTexts, this); }
void SurfaceText::OnDisable() { render::Registry::Remove(render::RegistryOf(World()).surfaceTexts, this); }

SurfaceText::PaintedFrom SurfaceText::Current() const {
  return {text, color, backgroundColor, size, fontSize, bold, alignment, resolution};
}

bool SurfaceText::PictureStale() const { return !everPainted_ || !(painted_ == Current()); }

const Texture& SurfaceText::Picture() const { return const_cast<SurfaceText*>(this)->MutablePicture(); }

Texture& SurfaceText::MutablePicture() {
  if (!picture_) {
    picture_ = std::make_unique<Texture>();
    picture_->filterMode = FilterMode::Trilinear;  // it is often seen small and at a slant
    picture_->wrapMode = WrapMode::Clamp;
  }
  return *picture_;
}

bool SurfaceText::Drawable() {
  if (!(size.x > 0 && size.y > 0 && std::isfinite(size.x) && std::isfinite(size.y))) {
    if (!warnedSize_) log::Warning("SurfaceText " + Owner().Path() + ": size must be above 0 both ways; nothing is drawn");
    warnedSize_ = true;
    return false;
  }
  warnedSize_ = false;
  return !text.empty() || backgroundColor.a > 0;
}

const Material& SurfaceText::SurfaceMaterial() {
  if (!material_) {
    material_ = std::make_unique<Material>();
    material_->name = "SurfaceText";
    material_->SetMainTexture(&MutablePicture());
    material_->SetFloat("_Glossiness", 0);
    material_->SetFloat("_Metallic", 0);
    material_->SetFloat("_Mode", 2);  // blended
  }
  material_->shader = lit ? "Standard" : "Unlit/Transparent";
  return *material_;
}

// ---- the front end ----------------------------------------------------------------------------------

void RenderFrontend::ListSurfaceTexts(Runtime& rt, const Camera& cam, const Frustum& frustum, ViewData& view) {
  const std::vector<SurfaceText*>& texts = render::RegistryOf(rt).surfaceTexts;
  if (texts.empty()) return;
  if (surfaceQuad_.positions.empty()) {
    // One unit quad for every surface text, facing −z; each item scales it to its rectangle.
    surfaceQuad_.positions = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
    surfaceQuad_.normals.assign(4, {0, 0, -1});
    surfaceQuad_.uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    surfaceQuad_.indices = {0, 1, 2, 0, 2, 3};
    surfaceQuad_.MarkChanged();
  }
  const Vec3 forward = cam.Owner().Forward();
  for (SurfaceText* t : texts) {
    const int layer = t->Owner().Layer();
    if (layer < 0 || layer >= 32 || !((cam.cullingMask >> layer) & 1u) || !t->Drawable()) continue;
    const float offset = std::isfinite(t->surfaceOffset) ? t->surfaceOffset : 0.0f;
    const Matrix4 model = LocalToWorldMatrix(t->Owner()) * Matrix4::TRS({0, 0, -offset}, Quat{}, {t->size.x, t->size.y, 1});
    const Bounds bounds = TransformBounds({{-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}}, model);
    const Vec3 centre = bounds.Center();
    const size_t li = static_cast<size_t>(layer);
    if (li < cam.layerCullDistances.size() && cam.layerCullDistances[li] > 0 &&
        (centre - view.position).Length() > cam.layerCullDistances[li])
      continue;
    if (!frustum.Intersects(bounds)) continue;
    const Material& m = t->SurfaceMaterial();
    const MaterialKey& key = KeyOf(&m);
    DrawItem item;
    item.mesh = &surfaceQuad_;
    item.material = &m;
    item.shaderIndex = key.shaderIndex;
    item.queue = key.queue;
    item.model = model;
    item.distance = (centre - view.position).Dot(forward);
    item.mirrored = Determinant3(model) < 0;
    PickLights(view, Entry{nullptr, &surfaceQuad_, model, bounds, layer, item.mirrored, true}, item);
    view.transparent.push_back(item);
    if (t->PictureStale() && std::find(stalePictures_.begin(), stalePictures_.end(), t) == stalePictures_.end())
      stalePictures_.push_back(t);
  }
}

// ---- painting ---------------------------------------------------------------------------------------

namespace render {

void SurfaceTextPainter::Paint(SurfaceText& t, const Font& regular, const Font& boldFace) {
  Texture& pic = t.MutablePicture();
  const int h = std::clamp(t.resolution, kMinResolution, kMaxResolution);
  const float aspect = t.size.y > 0 ? t.size.x / t.size.y : 1.0f;
  const int w = std::clamp(static_cast<int>(std::lround(static_cast<float>(h) * std::min(aspect, 1e4f))), 1, kMaxPictureWidth);
  pic.Resize(w, h);

  // Letters are laid out as the UI lays out text (y up, lines `lineSize` pixels apart), then
  // shrunk as a whole if the block is wider or taller than the rectangle allows.
  const Font& font = t.bold ? boldFace : regular;
  const FontMetrics& fm = font.Metrics();
  const auto advance = [&font](uint32_t c) { return font.Advance(c); };
  std::vector<uint32_t> cps = DecodeUtf8(std::string_view(t.text).substr(0, kMaxLetters * 4));
  if (cps.size() > kMaxLetters) {
    log::Warning("SurfaceText " + t.Owner().Path() + ": more than " + std::to_string(kMaxLetters) +
                 " letters; the rest is not drawn");
    cps.resize(kMaxLetters);
  }
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const float margin = std::min(kSideMargin * fh, fw * 0.25f);
  const Rect box{margin, 0, fw - 2 * margin, fh};
  float lineSize = std::clamp(std::isfinite(t.fontSize) ? t.fontSize : 0.0f, 0.0f, 1.0f) * fh;
  std::vector<TextLine> lines;
  if (lineSize >= 1) {
    lines = LayoutLines(cps, lineSize, 0, fm, advance);
    const Vec2 block = MeasureLines(lines, lineSize);
    const float fit = std::min({1.0f, block.x > 0 ? box.width / block.x : 1.0f, block.y > 0 ? box.height / block.y : 1.0f});
    if (fit < 1) {
      lineSize *= fit;
      lines = LayoutLines(cps, lineSize, 0, fm, advance);
    }
  }

  // Coverage first (letters may overlap a little), then colours over the background.
  std::vector<uint8_t> cover(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  if (lineSize >= 1) {
    const float scale = fm.Scale(lineSize);
    const float ppem = lineSize * fm.unitsPerEm / fm.height;
    const float top = BlockTop(box, t.alignment, lines.size(), lineSize);
    for (size_t li = 0; li < lines.size(); ++li) {
      const TextLine& line = lines[li];
      const int baseline = static_cast<int>(std::lround(top - static_cast<float>(li) * lineSize - fm.ascender * scale));
      float pen = LineLeft(box, t.alignment, line.width);
      for (size_t k = line.begin; k < line.end; ++k) {
        const GlyphBitmap g = font.Render(cps[k], ppem);
        const int x0 = static_cast<int>(std::lround(pen)) + g.left;
        const int rowTop = baseline + g.top - 1;  // picture rows count up from the bottom
        for (int gy = 0; gy < g.height; ++gy) {
          const int y = rowTop - gy;
          if (y < 0 || y >= h) continue;
          for (int gx = 0; gx < g.width; ++gx) {
            const int x = x0 + gx;
            if (x < 0 || x >= w) continue;
            uint8_t& c = cover[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            c = std::max(c, g.coverage[static_cast<size_t>(gy) * static_cast<size_t>(g.width) + static_cast<size_t>(gx)]);
          }
        }
        pen += font.Advance(cps[k]) * scale;
      }
    }
  }

  // Straight (not premultiplied) alpha. Where nothing covers a clear background the colour is
  // still the letters', so filtering at a letter's edge does not darken it.
  const Color fg = t.color, bg = t.backgroundColor;
  std::vector<uint8_t>& px = pic.MutablePixels();
  for (size_t i = 0; i < cover.size(); ++i) {
    const float a = static_cast<float>(cover[i]) / 255.0f * Clamp01(fg.a);
    const float under = Clamp01(bg.a) * (1 - a);
    const float outA = a + under;
    Color c = fg;
    if (outA > 1e-6f) {
      c.r = (fg.r * a + bg.r * under) / outA;
      c.g = (fg.g * a + bg.g * under) / outA;
      c.b = (fg.b * a + bg.b * under) / outA;
    }
    c.a = outA;
    const Color32 c32 = Color32::FromColor(c);
    px[i * 4 + 0] = c32.r;
    px[i * 4 + 1] = c32.g;
    px[i * 4 + 2] = c32.b;
    px[i * 4 + 3] = c32.a;
  }
  pic.Apply();
  t.painted_ = t.Current();
  t.everPainted_ = true;
  ++t.paintCount_;
}

}  // namespace render
}  // namespace eng
