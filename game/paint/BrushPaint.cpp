// The brush engine: aiming the brush spot, stamping and erasing through the decal painter, the
// undo history of the paint layers, mirror stamps, and the paint's PNG export and brush import.
#include "paint/BrushPaint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/PlayerFiles.h"
#include "engine/controls.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "paint/TestPainter.h"

namespace {

struct PaintedTextureSlot {
  std::shared_ptr<eng::Texture> texture;
};

// Undo keeps changed tiles of the paint layers, not whole layers: a stamp touches a few tiles.
constexpr int kTile = 32;
// The history holds at most this many steps and this many bytes of tiles; the oldest go first.
constexpr size_t kHistorySteps = 64;
constexpr size_t kHistoryBytes = size_t{64} << 20;
// A brush file larger than this is refused before it is read.
constexpr uintmax_t kMaxBrushFileBytes = uintmax_t{32} << 20;

float Wrap360(float degrees) {
  const float w = std::fmod(degrees, 360.0f);
  return w < 0 ? w + 360.0f : w;
}

uint32_t BigEndian32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | uint32_t{b[at + 3]};
}

PaintFileResult Failed(std::string path, std::string error) {
  eng::log::Warning("BrushPaint: " + error);
  PaintFileResult r;
  r.path = std::move(path);
  r.error = std::move(error);
  return r;
}

}  // namespace

/// The paint layers under the target and the steps that changed them. Each tracked layer keeps a
/// copy of itself as of the last step (`shadow`), so a step is found by comparing tiles after the
/// paint, and only the tiles that changed are kept, holding the other side of the change: undo
/// and redo swap them with the layer.
struct BrushPaint::History {
  struct Tracked {
    eng::Ref<eng::RenderTexture> layer;
    std::vector<uint8_t> shadow;
  };
  struct Patch {
    size_t layer;  // into tracked
    int x, y, w, h;
    std::vector<uint8_t> pixels;
  };
  struct Step {
    std::vector<Patch> patches;
    size_t bytes = 0;
  };
  std::vector<Tracked> tracked;
  std::vector<Step> steps;
  size_t done = 0;  // steps[0, done) are applied; the rest can be redone
  size_t bytes = 0;

  void Clear() { *this = History{}; }

  // Starts following `layer`; its shadow is `as` (its pixels when it already held paint, the
  // unpainted picture when this step made it).
  void Track(eng::RenderTexture* layer, const std::vector<uint8_t>& as) {
    for (const Tracked& t : tracked)
      if (t.layer.get() == layer) return;
    tracked.push_back({layer, as});
  }

  // Records what changed since the last step as a new step; false when nothing did.
  bool Record() {
    Step step;
    for (size_t i = 0; i < tracked.size(); ++i) {
      eng::RenderTexture* layer = tracked[i].layer.get();
      if (!layer) continue;
      std::vector<uint8_t>& shadow = tracked[i].shadow;
      const std::vector<uint8_t>& px = layer->Pixels();
      const int n = layer->Texture::Width(), m = layer->Texture::Height();
      if (px.size() != shadow.size() || px.size() != static_cast<size_t>(n) * static_cast<size_t>(m) * 4) {
        shadow = px;  // resized behind our back: start again from what it shows
        continue;
      }
      for (int ty = 0; ty < m; ty += kTile)
        for (int tx = 0; tx < n; tx += kTile) {
          const int w = std::min(kTile, n - tx), h = std::min(kTile, m - ty);
          bool changed = false;
          for (int y = ty; y < ty + h && !changed; ++y) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(tx)) * 4;
            changed = std::memcmp(&px[at], &shadow[at], static_cast<size_t>(w) * 4) != 0;
          }
          if (!changed) continue;
          Patch p{i, tx, ty, w, h, {}};
          p.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
          for (int y = 0; y < h; ++y) {
            const size_t at = (static_cast<size_t>(ty + y) * static_cast<size_t>(n) + static_cast<size_t>(tx)) * 4;
            std::memcpy(&p.pixels[static_cast<size_t>(y) * static_cast<size_t>(w) * 4], &shadow[at], static_cast<size_t>(w) * 4);
            std::memcpy(&shadow[at], &px[at], static_cast<size_t>(w) * 4);
          }
          step.bytes += p.pixels.size();
          step.patches.push_back(std::move(p));
        }
    }
    if (step.patches.empty()) return false;
    // A new step ends what could be redone.
    for (size_t i = done; i < steps.size(); ++i) bytes -= steps[i].bytes;
    steps.resize(done);
    bytes += step.bytes;
    steps.push_back(std::move(step));
    ++done;
    while (steps.size() > 1 && (steps.size() > kHistorySteps || bytes > kHistoryBytes)) {
      bytes -= steps.front().bytes;
      steps.erase(steps.begin());
      --done;
    }
    return true;
  }

  // Swaps a step's tiles with its layers (undo and redo alike) and keeps the shadows in step.
  void Swap(Step& step) {
    for (Patch& p : step.patches) {
      Tracked& t = tracked[p.layer];
      eng::RenderTexture* layer = t.layer.get();
      if (!layer || layer->Pixels().size() != t.shadow.size()) continue;
      std::vector<uint8_t>& px = layer->MutablePixels();
      const size_t n = static_cast<size_t>(layer->Texture::Width());
      for (int y = 0; y < p.h; ++y) {
        const size_t at = (static_cast<size_t>(p.y + y) * n + static_cast<size_t>(p.x)) * 4;
        uint8_t* tile = &p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.w) * 4];
        std::swap_ranges(tile, tile + static_cast<size_t>(p.w) * 4, &px[at]);
        std::memcpy(&t.shadow[at], &px[at], static_cast<size_t>(p.w) * 4);
      }
      layer->Apply();
    }
  }
};

void PaintFileResult::Describe(eng::TypeBuilder<PaintFileResult>& t) {
  t.Field("ok", &PaintFileResult::ok).Field("path", &PaintFileResult::path).Field("error", &PaintFileResult::error);
}

BrushPaint::BrushPaint() : painter_(std::make_unique<eng::DecalPainter>()), history_(std::make_unique<History>()) {}
BrushPaint::~BrushPaint() = default;

std::shared_ptr<eng::Texture>& BrushPaint::paintedTexture() {
  // Outside a runtime (a tool without one) the slot is a plain process-wide one.
  static std::shared_ptr<eng::Texture> outside;
  eng::Runtime* rt = eng::Runtime::Current();
  return rt ? rt->Single<PaintedTextureSlot>().texture : outside;
}

float BrushPaint::PreviewSize() const { return (Inverted ? -BrushSize : BrushSize) / 5.0f; }
float BrushPaint::StampSize() const { return PreviewSize() * 3.3f; }

const eng::Texture* BrushPaint::CurrentBrush() const {
  if (BrushInt < 0 || static_cast<size_t>(BrushInt) >= brush.size()) return nullptr;
  return brush[static_cast<size_t>(BrushInt)].get();
}

void BrushPaint::Target(eng::Ref<eng::SceneObject> value) {
  Obj = nullptr;
  car_ = value;
  history_->Clear();
  if (!value) return;
  PaintObject* marker = value->FindInChildren<PaintObject>(false);
  if (!marker) {
    eng::log::Info("BrushPaint: " + value->Path() + " has no active PaintObject; nothing is painted");
    return;
  }
  Obj = &marker->Owner();
  // The car's panels are laid out side by side in one texture space and stored as one picture, so
  // they paint into one layer.
  painter_->ShareLayer(*Obj, textureName);
  // The preparing stamp makes the paint layers (strength 0 paints nothing). Its size comes from
  // the brush size, so it works before the preview projector is known or without one.
  PaintOnce(StampSize(), 0.0f, false, false);
  TrackLayers(false);
}

void BrushPaint::SetBrush(int32_t index) {
  BrushInt = index;
  ShowPreview();
}
void BrushPaint::UseBrushes(const std::vector<eng::Ref<eng::Texture>>& category) {
  brush = category;
  for (const std::unique_ptr<eng::Texture>& t : imported_) brush.emplace_back(t.get());
  SetBrush(0);
}
void BrushPaint::SetBrushSize(float size) { BrushSize = size; }
void BrushPaint::SetBrushColor(eng::Color color) { SetColor = color; }
void BrushPaint::SetErase(bool erase) { Erase = erase; }
void BrushPaint::Invert() { Inverted = !Inverted; }

void BrushPaint::UpdateBrushPosition() {
  const eng::Input& in = World().Single<eng::Input>();
  const eng::Vec2 p = in.Touches().empty() ? in.MousePosition() : in.Touches().front().position;
  onPointerChanged.Invoke(eng::Json::array({p.x, p.y}));
  if (const eng::Camera* camera = Owner().Get<eng::Camera>())
    target = camera->ScreenPointToRay(p).origin;  // the ray starts on the near plane
  else
    eng::log::Warning("BrushPaint.UpdateBrushPosition: no Camera on " + Owner().Path());
}

void BrushPaint::DoPaint() {
  if (!Obj) return;
  if (!CurrentBrush()) {
    eng::log::Warning("BrushPaint.DoPaint: brush " + std::to_string(BrushInt) + " is not in the list of " +
                      std::to_string(brush.size()));
    return;
  }
  TrackLayers(false);
  // A stamp paints at full strength; Alpha is the strength of an erase only.
  PaintOnce(StampSize(), Erase ? Alpha : 1.0f, Erase, !Erase);
  TrackLayers(true);
  history_->Record();
}

bool BrushPaint::PaintOnce(float size, float alpha, bool erase, bool withColor) {
  eng::SceneObject* obj = Obj.get();
  if (!obj) return false;
  const eng::SceneObject& spot = Brush ? *Brush : Owner();
  const eng::Vec3 position = spot.Position();
  const eng::Quat rotation = spot.Rotation();
  const eng::Texture* decal = CurrentBrush();
  float angle = 0;
  if (withColor && RandomRotation) angle = static_cast<float>(std::uniform_int_distribution<int>(0, 179)(random_));

  auto once = [&](eng::Vec3 p, eng::Quat q, float s, float a) {
    painter_->SetTextureProperty(textureName);
    painter_->SetSize(s);
    painter_->SetAlpha(alpha);
    if (erase) return painter_->Erase(*obj, p, q, decal);
    if (withColor) painter_->SetColor(SetColor);
    if (a != 0) painter_->SetAngle(a);
    return painter_->Stamp(*obj, p, q, decal);
  };
  bool painted = once(position, rotation, size, angle);
  if (Mirror && car_) {
    // The mirror image across the car's x = 0 plane: position and axes reflected. A reflection
    // turns the spot's right-handed frame left-handed, so the picture is flipped (negative size)
    // and its roll runs the other way.
    const eng::SceneObject& car = *car_;
    auto reflect = [&](eng::Vec3 worldDir) {
      eng::Vec3 local = car.InverseTransformPoint(car.Position() + worldDir);
      local.x = -local.x;
      return car.TransformPoint(local) - car.Position();
    };
    eng::Vec3 local = car.InverseTransformPoint(position);
    local.x = -local.x;
    const eng::Vec3 forward = reflect(rotation * eng::Vec3::Forward()), up = reflect(rotation * eng::Vec3::Up());
    painted = once(car.TransformPoint(local), eng::Quat::LookRotation(forward.Normalized(), up.Normalized()), -size, -angle) || painted;
  }
  return painted;
}

void BrushPaint::TrackLayers(bool madeThisStep) {
  if (!Obj) return;
  for (eng::MeshRenderer* r : Obj->FindAllInChildren<eng::MeshRenderer>())
    for (eng::Material* m : r->Materials()) {
      if (!m) continue;
      eng::RenderTexture* layer = painter_->LayerOf(*m, textureName);
      if (!layer) continue;
      const std::vector<uint8_t>* unpainted = madeThisStep ? painter_->UnpaintedOf(*m, textureName) : nullptr;
      history_->Track(layer, unpainted ? *unpainted : layer->Pixels());
    }
}

bool BrushPaint::Undo() {
  if (history_->done == 0) return false;
  history_->Swap(history_->steps[--history_->done]);
  return true;
}

bool BrushPaint::Redo() {
  if (history_->done >= history_->steps.size()) return false;
  history_->Swap(history_->steps[history_->done++]);
  return true;
}

bool BrushPaint::CanUndo() const { return history_->done > 0; }
bool BrushPaint::CanRedo() const { return history_->done < history_->steps.size(); }

PaintFileResult BrushPaint::ExportPainting() {
  const eng::RenderTexture* layer = nullptr;
  for (const History::Tracked& t : history_->tracked)
    if ((layer = t.layer.get())) break;
  if (!layer) return Failed("", "there is no painting to export");
  const std::vector<uint8_t> png = layer->EncodePng();
  if (png.empty()) return Failed("", "the painting could not be encoded as PNG");
  NewPlayerFile written = WriteNewPlayerFile("paint", "png", png);
  if (!written.ok) return Failed(std::move(written.path), std::move(written.error));
  eng::log::Info("BrushPaint: painting exported to " + written.path);
  PaintFileResult r;
  r.ok = true;
  r.path = std::move(written.path);
  return r;
}

PaintFileResult BrushPaint::ImportBrush(std::string path) {
  std::filesystem::path file(path);
  if (file.is_relative()) {
    const std::filesystem::path folder = PlayerFilesFolder();
    if (folder.empty()) return Failed(path, "there is no pictures folder to import from");
    file = folder / file;
  }
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return Failed(file.string(), "cannot read " + file.string() + ": " + ec.message());
  if (size > kMaxBrushFileBytes) return Failed(file.string(), file.string() + " is too large for a brush");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  {
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) return Failed(file.string(), "cannot read " + file.string());
  }
  // The header's size is checked before anything is decoded, so an oversize picture costs nothing.
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 || std::memcmp(&bytes[12], "IHDR", 4) != 0)
    return Failed(file.string(), file.string() + " is not a PNG picture");
  const uint32_t w = BigEndian32(bytes, 16), h = BigEndian32(bytes, 20);
  if (w == 0 || h == 0 || w > kMaxBrushSide || h > kMaxBrushSide)
    return Failed(file.string(), file.string() + " is " + std::to_string(w) + "x" + std::to_string(h) +
                                     " pixels; a brush may be at most " + std::to_string(kMaxBrushSide) + " a side");
  auto texture = std::make_unique<eng::Texture>();
  texture->wrapMode = eng::WrapMode::Clamp;
  texture->mipmaps = false;
  if (!texture->LoadPng(bytes)) return Failed(file.string(), file.string() + " does not decode as a PNG");
  brush.push_back(texture.get());
  imported_.push_back(std::move(texture));
  SetBrush(static_cast<int32_t>(brush.size() - 1));
  eng::log::Info("BrushPaint: brush imported from " + file.string());
  PaintFileResult r;
  r.ok = true;
  r.path = file.string();
  return r;
}

void BrushPaint::ShowPreview() {
  eng::Projector* p = proj.get();
  if (!p) return;
  // A negative size would turn the projector's square half a turn (both axes); the stamp mirrors
  // left to right only, so the preview mirrors through its aspect ratio instead.
  p->orthographicSize = std::fabs(PreviewSize());
  p->aspectRatio = PreviewSize() < 0 ? -1.0f : 1.0f;
  if (eng::Material* m = p->material.get()) {
    m->SetTexture("_ShadowTex", const_cast<eng::Texture*>(CurrentBrush()));
    m->SetColor("_Color", SetColor);
  }
}

void BrushPaint::OnStart() {
  if (Brush) proj = Brush->FindInChildren<eng::Projector>(true);
  BrushSize = 1;
  SetColor = {1, 0, 0, 1};
  SetBrush(0);
  Erase = false;
  if (Obj) Target(Obj);
}

void BrushPaint::OnFrame() {
  if (!Obj) return;
  // Preview.
  ShowPreview();
  // Aim: from the camera at the pointer, then the roll.
  if (eng::SceneObject* spot = Brush.get()) {
    spot->SetPosition(Owner().Position());
    const eng::Vec3 look = target - spot->Position();
    if (look.Length() > 1e-6f) spot->SetRotation(eng::Quat::LookRotation(look.Normalized()));
    const eng::Vec3 e = spot->LocalEuler();
    spot->SetLocalEuler({Wrap360(e.x), Wrap360(e.y), -360.0f * RotationFactor});
  }
  const eng::Input& in = World().Single<eng::Input>();
  // Pointer painting: the first touch, or the mouse's left button (which stands in for it).
  if (paintOnTouch) {
    bool held = in.GetMouseButton(eng::MouseButton::Left), down = in.GetMouseButtonDown(eng::MouseButton::Left);
    if (!in.Touches().empty()) {
      const eng::Touch& t = in.Touches().front();
      held = held || (t.phase != eng::TouchPhase::Ended && t.phase != eng::TouchPhase::Canceled);
      down = down || t.phase == eng::TouchPhase::Began;
    }
    if ((held && everyFrame) || down) DoPaint();
  }
  // Keys, as actions of the controls table.
  const eng::Controls& controls = World().Single<eng::Controls>();
  if (controls.Pressed(in, eng::Action::PaintErase)) Erase = !Erase;
  if (controls.Pressed(in, eng::Action::PaintRandomRotation)) RandomRotation = !RandomRotation;
}

void BrushPaint::Describe(eng::TypeBuilder<BrushPaint>& t) {
  t.Field("brush", &BrushPaint::brush)
      .Field("Brush", &BrushPaint::Brush)
      .Field("Obj", &BrushPaint::Obj)
      .Field("paintOnTouch", &BrushPaint::paintOnTouch)
      .Field("textureName", &BrushPaint::textureName)
      .Field("SetColor", &BrushPaint::SetColor)
      .Field("Alpha", &BrushPaint::Alpha)
      .Field("RandomRotation", &BrushPaint::RandomRotation)
      .Field("RotationFactor", &BrushPaint::RotationFactor)
      .Field("Inverted", &BrushPaint::Inverted)
      .Field("BrushInt", &BrushPaint::BrushInt)
      .Field("BrushSize", &BrushPaint::BrushSize)
      .Field("Erase", &BrushPaint::Erase)
      .Field("onPointerChanged", &BrushPaint::onPointerChanged)
      .Field("proj", &BrushPaint::proj)
      .Field("everyFrame", &BrushPaint::everyFrame)
      .Field("target", &BrushPaint::target)
      .Field("Mirror", &BrushPaint::Mirror);
  t.Method("Target", &BrushPaint::Target)
      .Method("SetBrush", &BrushPaint::SetBrush)
      .Method("SetBrushSize", &BrushPaint::SetBrushSize)
      .Method("SetBrushColor", &BrushPaint::SetBrushColor)
      .Method("SetErase", &BrushPaint::SetErase)
      .Method("Invert", &BrushPaint::Invert)
      .Method("UpdateBrushPosition", &BrushPaint::UpdateBrushPosition)
      .Method("DoPaint", &BrushPaint::DoPaint)
      .Method("Undo", &BrushPaint::Undo)
      .Method("Redo", &BrushPaint::Redo)
      .Method("CanUndo", &BrushPaint::CanUndo)
      .Method("CanRedo", &BrushPaint::CanRedo)
      .Method("ExportPainting", &BrushPaint::ExportPainting)
      .Method("ImportBrush", &BrushPaint::ImportBrush)
      .Method("PreviewSize", &BrushPaint::PreviewSize)
      .Method("StampSize", &BrushPaint::StampSize);
}

void RegisterBrushPaintTypes() {
  eng::RegisterType<PaintObject>();
  eng::RegisterType<BrushPaint>();
  eng::RegisterType<DecalProperties>();
  eng::RegisterType<UIScaller>();
  eng::RegisterType<Painter>();
}
