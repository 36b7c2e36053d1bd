// Materials and shader colours that follow an object's enabled state, and the emissive slot a
// day-time cycle collects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/material.h"
#include "engine/render_components.h"
#include "engine/scene_object.h"

/// Swaps `meshRenderer`'s material: `activeMaterial` while this component is enabled,
/// `defaultMaterial` once it is disabled (a lit sign, a switched lamp).
class DynamicMaterial : public eng::Component {
  ENG_TYPE(DynamicMaterial, eng::Component)
public:
  eng::Ref<eng::MeshRenderer> meshRenderer;
  eng::Ref<eng::Material> activeMaterial, defaultMaterial;

  void OnEnable() override;
  void OnDisable() override;
  static void Describe(eng::TypeBuilder<DynamicMaterial>& t);
};

/// Sets the emission colour of shared materials while enabled and puts each material's own back
/// when disabled. The materials are changed in place: everything drawn with them glows together.
class DynamicMaterials : public eng::Component {
  ENG_TYPE(DynamicMaterials, eng::Component)
public:
  struct DynamicColor {
    ENG_STRUCT_NAMED(DynamicColor, "DynamicMaterials.DynamicColor")
    eng::Color color;         // applied while enabled
    eng::Color defaultColor;  // state: the material's own, recorded at set-up
    static void Describe(eng::TypeBuilder<DynamicColor>& t);
  };
  struct DynamicMaterial {
    ENG_STRUCT_NAMED(DynamicMaterial, "DynamicMaterials.DynamicMaterial")
    eng::Ref<eng::Material> material;
    DynamicColor emissionColor;
    static void Describe(eng::TypeBuilder<DynamicMaterial>& t);
  };

  std::vector<DynamicMaterial> dynamicMaterials;

  /// Records every material's "_EmissionColor" before the first enabling applies `color`.
  void OnSetUp() override;
  void OnEnable() override;
  void OnDisable() override;
  static void Describe(eng::TypeBuilder<DynamicMaterials>& t);
};

/// Sets colour properties of one material of `renderer` (its own copy) to `enabled` while this
/// component is enabled and to `disabled` once it is disabled.
class DynamicShaderColors : public eng::Component {
  ENG_TYPE(DynamicShaderColors, eng::Component)
public:
  struct DynamicColor {
    ENG_STRUCT_NAMED(DynamicColor, "DynamicShaderColors.DynamicColor")
    std::string colorName = "_ShaderColorName";  // the shader's colour property
    eng::Color enabled{1, 1, 1, 1};
    eng::Color disabled{0, 0, 0, 1};
    static void Describe(eng::TypeBuilder<DynamicColor>& t);
  };

  eng::Ref<eng::MeshRenderer> renderer;
  int32_t materialIndex = 0;
  std::vector<DynamicColor> colors;

  void OnEnable() override;
  void OnDisable() override;
  static void Describe(eng::TypeBuilder<DynamicShaderColors>& t);

private:
  void Apply(bool on);
};

/// Names the emissive material of its object's mesh renderer for whoever brightens glowing
/// things at night.
class EmitRenderer : public eng::Component {
  ENG_TYPE(EmitRenderer, eng::Component)
public:
  int32_t materialIndex = 0;
  bool useSharedMaterial = false;  // false: the renderer's own copy of that slot

  /// The material at materialIndex (shared or the renderer's own copy); null, with a warning, when
  /// the object has no mesh renderer or no such slot.
  eng::Material* material() const;
  static void Describe(eng::TypeBuilder<EmitRenderer>& t);
};
