// Repaintable slots, the car painter's shader rule, colour changers and the damage hand-over.
#include "garage/CarAppearance.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/reflect_codec.h"

// Paints a car's material slots and passes its deformable meshes on as messages. CarPainter
// reaches each slot through a RendererHolder, which resolves an index to a material, and writes
// the colour under the property names that the material's shader uses. A look with its own
// material replaces a slot's shader and values, so the slot's earlier paint is kept in ownPaint_
// until a plain colour brings it back. CarColorRandomizer draws colours for the CarColorChangers
// below it, which write to their renderer directly.
eng::MeshRenderer* RendererHolder::Renderer() const { return Owner().Get<eng::MeshRenderer>(); }

eng::Material* RendererHolder::material() const {
  eng::MeshRenderer* renderer = Renderer();
  if (!renderer) {
    eng::log::Error(Owner().Name() + " : RendererHolder has no MeshRenderer");
    return nullptr;
  }
  const std::vector<eng::Material*> own = renderer->Materials();
  // The negative test must come first, since the cast would turn -1 into a huge index. With 3
  // materials, 0 to 2 pass; anything else is logged and gives null, which CarPainter skips.
  if (materialIndex < 0 || static_cast<size_t>(materialIndex) >= own.size()) {
    eng::log::Error(Owner().Name() + " : RendererHolder slot " + std::to_string(materialIndex) + " is outside its " +
                    std::to_string(own.size()) + " materials");
    return nullptr;
  }
  return own[static_cast<size_t>(materialIndex)];
}

void RendererHolder::Describe(eng::TypeBuilder<RendererHolder>& t) {
  t.Field("materialIndex", &RendererHolder::materialIndex);
}

void CarPainter::SetMaterialColor(eng::Material& m, eng::Color c) {
  if (m.shader == "Zev/MaskedStandart(Specular setup)" || m.shader == "Custom/CustomStandard (Specular setup)") {
    m.SetColor("_MaskColor", c);
  } else if (m.shader == "ColorMask/Standard" || m.shader == "ColorMask/Standard (Specular setup)") {
    // All four mask channels get the same colour, so the whole mask takes one paint.
    m.SetColor("_RedColor", c);
    m.SetColor("_BlueColor", c);
    m.SetColor("_GreenColor", c);
    m.SetColor("_AlphaColor", c);
  } else {
    m.SetMainColor(c);
  }
}

void CarPainter::SetColor(const CarTuningController::ColorState& c) {
  eng::Material* look = c.material.get();
  if (!look) {
    SetColor(c.color);
    return;
  }
  // Colours the look's material itself, before the loop, so every slot copied from it already
  // carries the colour.
  SetMaterialColor(*look, c.color);
  for (const auto& holder : renderers)
    if (RendererHolder* h = holder.get())
      if (eng::Material* m = h->material()) {
        // Only the first look saves the slot. Were a second look in a row to save again, it would
        // store the first look as the slot's own paint.
        const bool kept = std::any_of(ownPaint_.begin(), ownPaint_.end(), [&](const OwnPaint& o) { return o.slot.get() == m; });
        if (!kept) ownPaint_.push_back({m, m->Copy()});
        // The slot takes the look's shader along with its values.
        m->shader = look->shader;
        m->CopyPropertiesFromMaterial(*look);
      }
}

void CarPainter::SetColor(eng::Color color) {
  for (const auto& holder : renderers)
    if (RendererHolder* h = holder.get())
      if (eng::Material* m = h->material()) {
        // Restoring comes before painting: the shader decides which properties SetMaterialColor
        // writes, and the copy would overwrite a colour set earlier. Erasing the entry lets the
        // next look save the slot afresh.
        auto own = std::find_if(ownPaint_.begin(), ownPaint_.end(), [&](const OwnPaint& o) { return o.slot.get() == m; });
        if (own != ownPaint_.end()) {
          m->shader = own->paint->shader;
          m->CopyPropertiesFromMaterial(*own->paint);
          ownPaint_.erase(own);
        }
        SetMaterialColor(*m, color);
      }
}

void CarPainter::Describe(eng::TypeBuilder<CarPainter>& t) { t.Field("renderers", &CarPainter::renderers); }

void CarColorChanger::OnSetUp() { meshRenderer = Owner().Get<eng::MeshRenderer>(); }

void CarColorChanger::SetColor(eng::Color color) {
  eng::MeshRenderer* renderer = meshRenderer.get();
  if (!renderer) return;
  eng::Material* m = renderer->Material();
  if (!m) return;
  m->SetColor("_RedColor", color);
  m->SetColor("_GreenColor", color);
  m->SetColor("_BlueColor", color);
  m->SetColor("_AlphaColor", color);
}

void CarColorChanger::Describe(eng::TypeBuilder<CarColorChanger>& t) { t.Method("SetColor", &CarColorChanger::SetColor); }

void CarColorRandomizer::OnEnable() {
  // With no colours, size() - 1 would wrap round to the largest size_t. The range includes both
  // ends, so 3 colours give 0 to 2.
  if (randomColors.empty()) return;
  std::uniform_int_distribution<size_t> pick(0, randomColors.size() - 1);
  // Draws anew for each changer, so parts of one car can differ.
  for (CarColorChanger* changer : SwitchedOnBelow<CarColorChanger>(Owner())) changer->SetColor(randomColors[pick(random_)]);
}

void CarColorRandomizer::Describe(eng::TypeBuilder<CarColorRandomizer>& t) {
  t.Field("randomColors", &CarColorRandomizer::randomColors);
}

void DamageParts::SetDamageParts() {
  // The count goes out first, then one message per mesh in list order, then the closing
  // SetDeformation: 3 meshes make 5 messages, an empty list 2.
  Owner().Send("SetDeformMeshesLength", static_cast<int32_t>(deformMeshesList.size()));
  for (const auto& mesh : deformMeshesList) Owner().Send("SetDeformMeshes", mesh);
  Owner().Send("SetDeformation");
}

void DamageParts::SetNoDamageParts() {
  Owner().Send("ResetDeformMeshes");
  Owner().Send("SetDeformation");
}

void DamageParts::Describe(eng::TypeBuilder<DamageParts>& t) {
  t.Field("deformMeshesList", &DamageParts::deformMeshesList).Field("dashboard", &DamageParts::dashboard);
  t.Field("saloon", &DamageParts::saloon);
  t.Method("SetDamageParts", &DamageParts::SetDamageParts).Method("SetNoDamageParts", &DamageParts::SetNoDamageParts);
}
