// Number plates: text, text colour, picture and tint of each plate.
#include "garage/CarNumber.h"

#include "engine/asset.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"

// The text is stored before the label is looked up, so Text() answers for a plate whose numberText
// is empty too.
void CarNumber::SetText(const std::string& text) {
  text_ = text;
  if (eng::SurfaceText* label = numberText.get()) label->text = text;
}

void CarNumber::SetTextColor(eng::Color color) {
  if (eng::SurfaceText* label = numberText.get()) label->color = color;
}

// The texture is loaded only after both the plate and its material are found, so a plate without a
// mesh renderer returns before any resource lookup.
void CarNumber::SetBackground(const std::string& sprite) {
  eng::MeshRenderer* plate = numberBackground.get();
  if (!plate) return;
  if (eng::Material* m = plate->Material()) m->SetMainTexture(World().Load<eng::Texture>(sprite));
}

void CarNumber::SetBackgroundColor(eng::Color color) {
  if (eng::MeshRenderer* plate = numberBackground.get())
    if (eng::Material* m = plate->Material()) m->SetMainColor(color);
}

void CarNumber::Describe(eng::TypeBuilder<CarNumber>& t) {
  t.Field("numberText", &CarNumber::numberText).Field("numberBackground", &CarNumber::numberBackground);
  t.Method("SetText", &CarNumber::SetText).Method("SetTextColor", &CarNumber::SetTextColor);
  t.Method("SetBackground", &CarNumber::SetBackground).Method("SetBackgroundColor", &CarNumber::SetBackgroundColor);
  t.Method("Text", &CarNumber::Text);
}

// Empty references are skipped, so a gap in the list does not stop the plates after it.
// CarTuningController::SetNumber does not use this list; it walks the switched-on plates below the
// car.
void CarNumberController::SetNumber(const std::string& number) {
  for (const auto& plate : carNumbers)
    if (CarNumber* n = plate.get()) n->SetText(number);
}

void CarNumberController::Describe(eng::TypeBuilder<CarNumberController>& t) {
  t.Field("carNumbers", &CarNumberController::carNumbers).Method("SetNumber", &CarNumberController::SetNumber);
}
