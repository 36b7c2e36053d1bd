// Materials and shader colours switched with an object's enabled state; the emissive slot read-out.
#include "world/DynamicMaterials.h"

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "world/MaterialSlot.h"

namespace {
// Switches materials and colours as components are enabled and disabled. One component swaps a
// renderer's whole material, one writes emission colours into materials in place, and one writes
// named colours into a single slot of a renderer. The emission path depends on order: set-up must
// read each material's own colour before enabling overwrites it. The last component changes
// nothing and only resolves a slot to its material.
constexpr const char* kEmission = "_EmissionColor";
}

// ---- DynamicMaterial ---------------------------------------------------------------------------

void DynamicMaterial::OnEnable() {
  if (eng::MeshRenderer* r = meshRenderer.get()) r->SetSharedMaterial(activeMaterial.get());
}

void DynamicMaterial::OnDisable() {
  // The material put back is the authored one, not whatever the renderer carried before enabling;
  // that is not recorded.
  if (eng::MeshRenderer* r = meshRenderer.get()) r->SetSharedMaterial(defaultMaterial.get());
}

void DynamicMaterial::Describe(eng::TypeBuilder<DynamicMaterial>& t) {
  t.Field("meshRenderer", &DynamicMaterial::meshRenderer).Field("activeMaterial", &DynamicMaterial::activeMaterial);
  t.Field("defaultMaterial", &DynamicMaterial::defaultMaterial);
}

// ---- DynamicMaterials --------------------------------------------------------------------------

void DynamicMaterials::OnSetUp() {
  // Nothing is written to a material in this loop, so two entries naming the same one both record
  // its original colour.
  for (DynamicMaterial& d : dynamicMaterials) {
    if (eng::Material* m = d.material.get())
      d.emissionColor.defaultColor = m->GetColor(kEmission);
    else
      eng::log::Warning("DynamicMaterials on " + Owner().Path() + ": an entry has no material");
  }
}

void DynamicMaterials::OnEnable() {
  // Entries apply in list order: for a material listed twice, the later colour stays.
  for (DynamicMaterial& d : dynamicMaterials)
    if (eng::Material* m = d.material.get()) m->SetColor(kEmission, d.emissionColor.color);
}

void DynamicMaterials::OnDisable() {
  for (DynamicMaterial& d : dynamicMaterials)
    if (eng::Material* m = d.material.get()) m->SetColor(kEmission, d.emissionColor.defaultColor);
}

void DynamicMaterials::DynamicColor::Describe(eng::TypeBuilder<DynamicColor>& t) {
  t.Field("color", &DynamicColor::color).Field("defaultColor", &DynamicColor::defaultColor);
}

void DynamicMaterials::DynamicMaterial::Describe(eng::TypeBuilder<DynamicMaterial>& t) {
  t.Field("material", &DynamicMaterial::material).Field("emissionColor", &DynamicMaterial::emissionColor);
}

void DynamicMaterials::Describe(eng::TypeBuilder<DynamicMaterials>& t) {
  t.Field("dynamicMaterials", &DynamicMaterials::dynamicMaterials);
}

// ---- DynamicShaderColors -----------------------------------------------------------------------

void DynamicShaderColors::Apply(bool on) {
  if (!renderer) return;
  // Passing false asks for the renderer's own copy, so other objects drawn with the shared
  // material keep their colours. The slot is looked up at each switch, so a changed materialIndex
  // counts from the next one.
  eng::Material* m = MaterialSlot(renderer.get(), materialIndex, false, "DynamicShaderColors");
  if (!m) return;
  for (const DynamicColor& c : colors) m->SetColor(c.colorName, on ? c.enabled : c.disabled);
}

void DynamicShaderColors::OnEnable() { Apply(true); }
void DynamicShaderColors::OnDisable() { Apply(false); }

void DynamicShaderColors::DynamicColor::Describe(eng::TypeBuilder<DynamicColor>& t) {
  t.Field("colorName", &DynamicColor::colorName).Field("enabled", &DynamicColor::enabled).Field("disabled", &DynamicColor::disabled);
}

void DynamicShaderColors::Describe(eng::TypeBuilder<DynamicShaderColors>& t) {
  t.Field("renderer", &DynamicShaderColors::renderer).Field("materialIndex", &DynamicShaderColors::materialIndex);
  t.Field("colors", &DynamicShaderColors::colors);
}

// ---- EmitRenderer ------------------------------------------------------------------------------

eng::Material* EmitRenderer::material() const {
  return MaterialSlot(Owner().Get<eng::MeshRenderer>(), materialIndex, useSharedMaterial, "EmitRenderer");
}

void EmitRenderer::Describe(eng::TypeBuilder<EmitRenderer>& t) {
  // DayTimeCycle reads these two fields by name through the type table, so a rename must be made
  // there too. A name it can't find counts as slot 0 and the renderer's own copy.
  t.Field("materialIndex", &EmitRenderer::materialIndex).Field("useSharedMaterial", &EmitRenderer::useSharedMaterial);
}
