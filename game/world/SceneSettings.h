// Scene-wide helpers: per-layer view distances, reflection copies, the quality read-out, the
// shadows setting, and two authoring utilities.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render_components.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

/// On set-up gives its own camera a view distance per layer: every layer in an entry's `mask`
/// gets the entry's `distance` (metres; later entries win). 0 is the camera's meaning of "no
/// limit" (its far plane), so an entry of 0 lifts a limit rather than hiding the layer.
class LayerCullDistances : public eng::Component {
  ENG_TYPE(LayerCullDistances, eng::Component)
public:
  struct LayerDistance {
    ENG_STRUCT_NAMED(LayerDistance, "LayerCullDistances.LayerDistance")
    std::string name = "name";  // for the author only
    uint32_t mask = 0;          // bit n stands for layer n
    float distance = 500;       // metres; below 0 counts as 0
    static void Describe(eng::TypeBuilder<LayerDistance>& t);
  };

  eng::Ref<eng::Camera> cam;  // state: the camera on its own object
  std::vector<LayerDistance> layerDistances;

  /// `current` (the camera's list, any length) made 32 long with every entry applied in order.
  static std::vector<float> Apply(std::vector<float> current, const std::vector<LayerDistance>& entries);

  void OnSetUp() override;
  static void Describe(eng::TypeBuilder<LayerCullDistances>& t);
};

/// Puts a copy of `sceneReflectionPrefab` under an object on request (bound in the scene), at
/// the template's own local pose.
class ReflectionManager : public eng::Component {
  ENG_TYPE(ReflectionManager, eng::Component)
public:
  eng::Ref<eng::SceneObject> sceneReflectionPrefab;

  /// Nothing happens when the template or `obj` is missing.
  void ApplyReflection(eng::Ref<eng::SceneObject> obj);
  static void Describe(eng::TypeBuilder<ReflectionManager>& t);
};

/// Shows the engine's quality level in its own text label ("Quality level : 2") when `isShown`,
/// else an empty label; written each time it is enabled.
class GraphicQuality : public eng::Component {
  ENG_TYPE(GraphicQuality, eng::Component)
public:
  bool isShown = false;

  void OnEnable() override;
  static void Describe(eng::TypeBuilder<GraphicQuality>& t);
};

/// The player's shadows setting, stored as "Shadows" (default on): at start the toggle shows it
/// and every light gets it; the toggle's changes apply it to every light and store it.
class ToggleShadows : public eng::Component {
  ENG_TYPE(ToggleShadows, eng::Component)
public:
  eng::Ref<eng::ui::Toggle> toggle;
  eng::Ref<eng::Light> sun;  // kept for the scenes that set it; every light is switched

  static bool IsShadowsOn();
  /// Soft shadows on every light of the scene (inactive ones too, so a lamp switched on later
  /// matches) when `value`, none otherwise; then stores the setting.
  void OnTggleStateChanged(bool value);
  void OnStart() override;
  static void Describe(eng::TypeBuilder<ToggleShadows>& t);

private:
  void ApplyToLights(bool value);
};

/// Removes every collider on its object and below at start: decoration built from parts that
/// carry colliders (a walker whose collider must not be moved as a static body).
class ColliderDeletor : public eng::Component {
  ENG_TYPE(ColliderDeletor, eng::Component)
public:
  void OnStart() override;
  static void Describe(eng::TypeBuilder<ColliderDeletor>& t);
};

/// Authoring settings for scattering objects at random sizes; nothing happens at run time.
class ScaleRandomizer : public eng::Component {
  ENG_TYPE(ScaleRandomizer, eng::Component)
public:
  eng::Ref<eng::SceneObject> container;
  float minScale = 0.5f, maxScale = 3;
  float minSize = 0.5f, maxSize = 3;
  bool saveAspectRatio = false;
  static void Describe(eng::TypeBuilder<ScaleRandomizer>& t);
};
