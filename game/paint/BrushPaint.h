// The brush engine of paint mode: stamps the chosen brush picture from the paint camera through the
// pointer onto the car's paintable object, erases, and keeps an undo history, mirror stamping and
// PNG export / import of the paint for the paint screen.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/render_components.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/texture.h"
#include "engine/texture_paint.h"
#include "engine/ui.h"
#include "garage/CarAppearance.h"

/// Marks the object of a car that receives brush paint (a renderer holder with nothing added).
class PaintObject : public RendererHolder {
  ENG_TYPE(PaintObject, RendererHolder)
public:
  static void Describe(eng::TypeBuilder<PaintObject>&) {}
};

/// What a file operation of the paint screen gave: the file written or read, or why not.
struct PaintFileResult {
  ENG_STRUCT(PaintFileResult)
  bool ok = false;
  std::string path;   // absolute path of the file (set when ok)
  std::string error;  // a line for the player (set when not ok)
  static void Describe(eng::TypeBuilder<PaintFileResult>& t);
};

/// On the paint camera. Idle while `Obj` is none; `Target(car)` prepares the car's paint layer and
/// starts the per-frame preview, aim and pointer painting, `Target(none)` stops them and closes the
/// undo history.
class BrushPaint : public eng::Component {
  ENG_TYPE(BrushPaint, eng::Component)
public:
  /// The brushes to choose from; paint mode swaps in the open category's list (and sets brush 0).
  std::vector<eng::Ref<eng::Texture>> brush;
  /// The brush spot: placed at the camera and aimed at the pointer each frame; stamps are
  /// projected from it along its forward axis; its children carry the preview projector.
  eng::Ref<eng::SceneObject> Brush;
  /// The paint target: the object carrying the car's PaintObject; none while idle.
  eng::Ref<eng::SceneObject> Obj;
  /// Paint from pointer input each frame (else only through DoPaint()).
  bool paintOnTouch = false;
  /// The material texture property that receives the paint.
  std::string textureName = "_DecalTex";
  /// Brush colour (red from start).
  eng::Color SetColor{1, 0, 0, 1};
  /// Strength of an erase, 0..1.
  float Alpha = 1;
  /// Each stamp gets a random whole angle of 0..179 degrees.
  bool RandomRotation = false;
  /// Roll of the brush spot in whole turns (0.25 rolls it to -90 degrees).
  float RotationFactor = 0;
  /// Mirror the brush picture (a negative size).
  bool Inverted = false;
  /// Index of the current brush in `brush`.
  int32_t BrushInt = 0;
  /// Brush size: the preview square is BrushSize / 5 across, a stamp BrushSize × 0.66 metres.
  float BrushSize = 1;
  /// Erase instead of paint.
  bool Erase = false;
  /// Raised with the pointer's screen position [x, y] (pixels from the bottom-left).
  eng::ui::Event onPointerChanged;
  /// The preview projector among the children of `Brush` (found at start); may be none.
  eng::Ref<eng::Projector> proj;
  /// While painting from pointer input: stamp every frame the pointer is held, not only when it
  /// goes down.
  bool everyFrame = true;
  /// The world point under the pointer, on the camera's near plane.
  eng::Vec3 target{0, 0, 0};
  /// Also stamp the same picture mirrored across the car's own x = 0 plane, in the same call.
  bool Mirror = false;

  /// A texture the arcade mode carries between its scenes; the brush engine never touches it.
  /// Process-wide (lives with the runtime).
  static std::shared_ptr<eng::Texture>& paintedTexture();

  /// Paint mode opens (a car) or closes (none): Obj becomes the first active PaintObject under
  /// `value` (itself included), with one preparing stamp of strength 0 that makes its paint layer;
  /// none when there is no such object. Either way the undo history starts empty.
  void Target(eng::Ref<eng::SceneObject> value);
  /// As setting BrushInt; the preview shows that brush.
  void SetBrush(int32_t index);
  /// Paint mode opening a category: `brush` becomes `category`'s brushes followed by every brush
  /// imported so far (an import stays whichever category is shown), and brush 0 is chosen.
  void UseBrushes(const std::vector<eng::Ref<eng::Texture>>& category);
  void SetBrushSize(float size);
  void SetBrushColor(eng::Color color);
  void SetErase(bool erase);
  /// Toggles Inverted.
  void Invert();
  /// Raises onPointerChanged with the pointer's position and puts `target` under it.
  void UpdateBrushPosition();
  /// One stamp (or, with Erase on, one erase) of the current brush at the brush spot, mirrored
  /// too when Mirror is on; an undo step when it changed paint. Nothing while Obj is none.
  void DoPaint();

  // ---- the paint screen's extras
  /// Takes back the last stamp or erase (false when there is none).
  bool Undo();
  /// Puts back the last step taken back (false when there is none).
  bool Redo();
  bool CanUndo() const;
  bool CanRedo() const;
  /// Writes the painted body texture (the first paint layer of Obj) as a PNG into the player's
  /// pictures folder under a name that is not taken yet.
  PaintFileResult ExportPainting();
  /// Reads a PNG (at most kMaxBrushSide pixels a side) as a new brush at the end of `brush` and
  /// selects it. The result's path is the file read.
  PaintFileResult ImportBrush(std::string path);
  /// The side an imported brush picture may have at most, in pixels.
  static constexpr int kMaxBrushSide = 1024;

  /// Preview square size: BrushSize / 5, negative when Inverted. The projector shows its size and
  /// mirrors its square left to right when negative, as the stamp mirrors the picture.
  float PreviewSize() const;
  /// A stamp's decal size: PreviewSize() × 3.3.
  float StampSize() const;
  /// The painter that owns this engine's paint layers.
  eng::DecalPainter& Decals() { return *painter_; }

  BrushPaint();
  ~BrushPaint() override;
  void OnStart() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<BrushPaint>& t);

  struct History;

private:
  const eng::Texture* CurrentBrush() const;
  /// The stamp or erase itself (and its mirror), with options set as the brush says.
  bool PaintOnce(float size, float alpha, bool erase, bool withColor);
  /// Puts the current brush, colour and size on the preview projector.
  void ShowPreview();
  /// Follows the paint layers under Obj for undo; `madeThisStep`: layers new since the last look
  /// started out as their unpainted picture.
  void TrackLayers(bool madeThisStep);

  std::unique_ptr<eng::DecalPainter> painter_;
  std::unique_ptr<History> history_;
  eng::Ref<eng::SceneObject> car_;  // the value Target was given: its x = 0 plane is the mirror
  std::vector<std::unique_ptr<eng::Texture>> imported_;
  std::mt19937 random_ = eng::NewRandomStream();
};

/// Registers the brush engine's scene types (the brush engine and the desktop test painter).
void RegisterBrushPaintTypes();
