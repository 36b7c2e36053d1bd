// Paint mode's small controls: the camera view buttons, the body colour buttons and the marker of the
// renderers the paint scene points at.
#pragma once

#include <cstdint>
#include <string>

#include "engine/math.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "garage/CarAppearance.h"

/// Turns the view buttons' texts into the orbit angles of the paint camera.
class PaintCameraController : public eng::Component {
  ENG_TYPE(PaintCameraController, eng::Component)
public:
  // Orbit angles (degrees about x, y) of the four views, set in the scene.
  eng::Vec2 front{0, 0}, back{0, 0}, left{0, 0}, right{0, 0};
  /// Raised with the chosen view's angles as [x, y]; the scene binds the orbit camera's SetAngle.
  eng::ui::Event onCameraChanged;

  /// "front", "back", "right" or "left" (exactly so) raise onCameraChanged with that view's angles;
  /// any other text does nothing.
  void OnCameraChange(std::string position);
  static void Describe(eng::TypeBuilder<PaintCameraController>& t);
};

/// A body colour button of the paint screen: every active car tuning in the scene previews colour
/// `index` of its own list.
class PaintButton : public eng::Component {
  ENG_TYPE(PaintButton, eng::Component)
public:
  eng::Color color = eng::Color::White();  // the swatch's colour in the scene; the press ignores it
  int32_t index = 0;

  void DoPaint();
  static void Describe(eng::TypeBuilder<PaintButton>& t);
};

/// Marks a renderer slot the paint scene refers to; a renderer holder with nothing added.
class PaintRenderer : public RendererHolder {
  ENG_TYPE(PaintRenderer, RendererHolder)
public:
  static void Describe(eng::TypeBuilder<PaintRenderer>&) {}
};
