// The brush engine: aiming the brush spot, stamping and erasing through the decal painter, the
// undo history of the paint layers, mirror stamps, and the paint's PNG export and brush import.
#include "paint/BrushPaint.h"

#include "engine/log.h"
#include "engine/reflect_codec.h"

namespace {
struct PaintedTextureSlot {
  std::shared_ptr<eng::Texture> texture;
};
}  // namespace

struct BrushPaint::History {};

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

// The first version: the operations are in place, painting follows.
void BrushPaint::Target(eng::Ref<eng::SceneObject> value) {
  Obj = nullptr;
  car_ = value;
}
void BrushPaint::SetBrush(int32_t index) { BrushInt = index; }
void BrushPaint::SetBrushSize(float size) { BrushSize = size; }
void BrushPaint::SetBrushColor(eng::Color color) { SetColor = color; }
void BrushPaint::SetErase(bool erase) { Erase = erase; }
void BrushPaint::Invert() { Inverted = !Inverted; }
void BrushPaint::UpdateBrushPosition() {}
void BrushPaint::DoPaint() {}
bool BrushPaint::Undo() { return false; }
bool BrushPaint::Redo() { return false; }
bool BrushPaint::CanUndo() const { return false; }
bool BrushPaint::CanRedo() const { return false; }
PaintFileResult BrushPaint::ExportPainting() { return {}; }
PaintFileResult BrushPaint::ImportBrush(std::string path) {
  PaintFileResult r;
  r.path = std::move(path);
  return r;
}
float BrushPaint::PreviewSize() const { return (Inverted ? -BrushSize : BrushSize) / 5.0f; }
float BrushPaint::StampSize() const { return PreviewSize() * 3.3f; }
const eng::Texture* BrushPaint::CurrentBrush() const { return nullptr; }
bool BrushPaint::PaintOnce(float, float, bool, bool) { return false; }
void BrushPaint::ShowPreview() {}
void BrushPaint::TrackLayers(bool) {}
void BrushPaint::OnStart() {}
void BrushPaint::OnFrame() {}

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
}
