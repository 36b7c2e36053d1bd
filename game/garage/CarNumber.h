// Number plates: the plate's text and picture, and a list of plates set together.
#pragma once

#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/render_components.h"
#include "engine/scene_object.h"
#include "engine/surface_text.h"

/// One plate. Each setter does nothing for a target the plate does not have.
class CarNumber : public eng::Component {
  ENG_TYPE(CarNumber, eng::Component)
public:
  eng::Ref<eng::SurfaceText> numberText;           // the text drawn on the plate
  eng::Ref<eng::MeshRenderer> numberBackground;    // the plate itself

  void SetText(const std::string& text);
  void SetTextColor(eng::Color color);
  /// The plate picture: a texture's resource path.
  void SetBackground(const std::string& sprite);
  void SetBackgroundColor(eng::Color color);
  /// What the plate says now (also without a text target).
  const std::string& Text() const { return text_; }
  static void Describe(eng::TypeBuilder<CarNumber>& t);

private:
  std::string text_;
};

class CarNumberController : public eng::Component {
  ENG_TYPE(CarNumberController, eng::Component)
public:
  std::vector<eng::Ref<CarNumber>> carNumbers;
  void SetNumber(const std::string& number);
  static void Describe(eng::TypeBuilder<CarNumberController>& t);
};
