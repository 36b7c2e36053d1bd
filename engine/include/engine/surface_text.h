/// Text painted on a flat rectangle of a scene object, in the world rather than on a canvas: the
/// number on a car's plate, a shop sign.
///
/// The rectangle is `size` metres on the object's local x-y plane, centred on the object's
/// origin, and faces the object's local −z: a camera looking along the object's +z reads it left
/// to right along +x, upright along +y. From behind nothing is drawn. A plate at the back of a car,
/// turned like the car, therefore reads from behind the car; a front plate turns 180° about y.
///
/// It is drawn `surfaceOffset` in front of the object's plane (so it sits on a plate mesh at the
/// same place without fighting it for depth), blended in the transparent queue, depth-tested, never
/// casting a shadow. A back-end that draws pixels paints the text into a picture of its own when a
/// camera first sees it and again only after a field that changes the picture (text, colours,
/// size, fontSize, bold, alignment, resolution) has changed, never every frame; the null back-end
/// paints nothing. A text wider or taller than the rectangle shrinks until it fits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/draw2d.h"
#include "engine/material.h"
#include "engine/scene_object.h"
#include "engine/texture.h"

namespace eng {

namespace render {
struct SurfaceTextPainter;
}

class SurfaceText : public Component {
  ENG_TYPE(SurfaceText, Component)
  std::string text;                // UTF-8; "\n" starts another line
  Color color = Color::Black();    // the letters
  Color backgroundColor = Color::Clear();  // fills the whole rectangle; clear: only the letters show
  Vec2 size{0.52f, 0.11f};         // metres across (x) and up (y); both must be above 0
  float fontSize = 0.9f;           // a line's height as a fraction of the rectangle's height
                                   // (capitals stand about two thirds of a line)
  bool bold = true;
  TextAlign alignment = TextAlign::Center;
  bool lit = true;                 // shaded by the scene's lights and fog; false: its own colours
  int resolution = 96;             // picture pixels over the rectangle's height, 8..512
  float surfaceOffset = 0.002f;    // in front of the plane, in the object's local units

  /// Times a back-end has painted the picture since this component was made.
  int PaintCount() const { return paintCount_; }
  /// True while the picture does not show the fields as they are now (nothing painted yet, or a
  /// field that changes the picture has changed since).
  bool PictureStale() const;
  /// The painted picture (0 × 0 until a back-end paints it); owned by the component.
  const Texture& Picture() const;

  void OnEnable() override;
  void OnDisable() override;
  static void Describe(TypeBuilder<SurfaceText>& t);

private:
  friend class RenderFrontend;
  friend struct render::SurfaceTextPainter;
  /// What the picture was painted from.
  struct PaintedFrom {
    std::string text;
    Color color, backgroundColor;
    Vec2 size;
    float fontSize = 0;
    bool bold = false;
    TextAlign alignment = TextAlign::Center;
    int resolution = 0;
    bool operator==(const PaintedFrom&) const = default;
  };
  PaintedFrom Current() const;
  /// True when there is something to draw; a size that is not positive is warned about once.
  bool Drawable();
  /// The material that shows the picture, set up for `lit`.
  const Material& SurfaceMaterial();
  Texture& MutablePicture();

  std::unique_ptr<Texture> picture_;
  std::unique_ptr<Material> material_;
  PaintedFrom painted_;
  bool everPainted_ = false;
  bool warnedSize_ = false;
  int paintCount_ = 0;
};

}  // namespace eng
