// How a car body looks: repaintable material slots, the painter that colours them by the car
// shaders' rules, simple colour changers for untuned cars, number plates, and the meshes of
// installed parts that dent with the body.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/render_components.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "garage/CarTuningController.h"

/// The T on `root` and below whose objects are switched on up to `root`, in hierarchy order.
/// Usable from root's own OnEnable, before its children are marked active in the hierarchy.
template <class T>
std::vector<T*> SwitchedOnBelow(const eng::SceneObject& root) {
  std::vector<T*> found;
  for (T* t : root.FindAllInChildren<T>(true)) {
    bool on = true;
    for (const eng::SceneObject* o = &t->Owner(); o && on && o != &root; o = o->Parent()) on = o->ActiveSelf();
    if (on) found.push_back(t);
  }
  return found;
}

/// One material slot of the mesh renderer on its own object.
class RendererHolder : public eng::Component {
  ENG_TYPE(RendererHolder, eng::Component)
public:
  int32_t materialIndex = 0;
  /// The mesh renderer of this object; null when none.
  eng::MeshRenderer* Renderer() const;
  /// That renderer's own copy of the material at materialIndex (made on first access, so a change
  /// touches this object only). Null, with an error logged, when there is no renderer or the
  /// index is outside its slots: holders are template data and must be valid.
  eng::Material* material() const;
  static void Describe(eng::TypeBuilder<RendererHolder>& t);
};

/// Body paint slots.
class CustomizableChasisRenderer : public RendererHolder {
  ENG_TYPE(CustomizableChasisRenderer, RendererHolder)
  static void Describe(eng::TypeBuilder<CustomizableChasisRenderer>&) {}
};
/// Wheel paint slots.
class CustomizableWheelRenderer : public RendererHolder {
  ENG_TYPE(CustomizableWheelRenderer, RendererHolder)
  static void Describe(eng::TypeBuilder<CustomizableWheelRenderer>&) {}
};
/// Glass slots, which the tuning's tint is put on.
class CustomizableToneRenderer : public RendererHolder {
  ENG_TYPE(CustomizableToneRenderer, RendererHolder)
  static void Describe(eng::TypeBuilder<CustomizableToneRenderer>&) {}
};

/// Colours a set of slots by the rule of each slot's shader.
class CarPainter : public eng::Component {
  ENG_TYPE(CarPainter, eng::Component)
public:
  std::vector<eng::Ref<RendererHolder>> renderers;

  /// With a material: that material takes the colour by its shader's rule and every slot becomes
  /// a copy of its properties (the slot's own paint is kept aside); without: SetColor(c.color).
  void SetColor(const CarTuningController::ColorState& c);
  /// Puts the colour on every slot by its shader's rule; a slot that shows a colour's look gets its
  /// own paint back first, so a plain colour after chrome is paint again, not chrome in that colour.
  void SetColor(eng::Color color);
  /// The shader rule: "_MaskColor" for the masked shaders, the four channel colours for the
  /// colour-mask shaders, else the main colour. Exact shader names only.
  static void SetMaterialColor(eng::Material& m, eng::Color c);
  static void Describe(eng::TypeBuilder<CarPainter>& t);

private:
  /// The paint a slot had before a look replaced it, by the slot's material.
  struct OwnPaint {
    eng::Ref<eng::Material> slot;
    std::unique_ptr<eng::Material> paint;
  };
  std::vector<OwnPaint> ownPaint_;
};

/// Four-channel colour of its own object's material, for cars that are not tuned.
class CarColorChanger : public eng::Component {
  ENG_TYPE(CarColorChanger, eng::Component)
public:
  eng::Ref<eng::MeshRenderer> meshRenderer;  // looked up on set-up
  void SetColor(eng::Color color);
  void OnSetUp() override;
  static void Describe(eng::TypeBuilder<CarColorChanger>& t);
};

/// Gives every colour changer below it a random colour of the list when enabled.
class CarColorRandomizer : public eng::Component {
  ENG_TYPE(CarColorRandomizer, eng::Component)
public:
  std::vector<eng::Color> randomColors;
  void OnEnable() override;
  static void Describe(eng::TypeBuilder<CarColorRandomizer>& t);

private:
  std::mt19937 random_ = eng::NewRandomStream();
};

/// Hands the meshes of installed tuning parts to the car's damage, so they dent with the body.
class DamageParts : public eng::Component {
  ENG_TYPE(DamageParts, eng::Component)
public:
  std::vector<eng::Ref<eng::MeshFilter>> deformMeshesList;
  eng::Ref<eng::SceneObject> dashboard, saloon;  // data only
  void AddDamagePart(eng::Ref<eng::MeshFilter> part) { deformMeshesList.push_back(part); }
  /// Sends the list to the damage receiver on this object ("SetDeformMeshesLength",
  /// "SetDeformMeshes" each, "SetDeformation").
  void SetDamageParts();
  /// Clears it there ("ResetDeformMeshes", "SetDeformation").
  void SetNoDamageParts();
  static void Describe(eng::TypeBuilder<DamageParts>& t);
};
