// Scene-wide helpers: per-layer view distances, reflection copies, the quality read-out, the
// shadows setting, the collider remover and the scatter settings.
#include "world/SceneSettings.h"

#include <algorithm>

#include "core/EConstants.h"
#include "core/ExtendedPrefs.h"
#include "core/Utilities.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/quality.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"

// ---- LayerCullDistances ------------------------------------------------------------------------

std::vector<float> LayerCullDistances::Apply(std::vector<float> current, const std::vector<LayerDistance>& entries) {
  // Must come before the loop, which writes indices up to 31. Layers the camera's list did not
  // reach start at 0, and anything past 32 is cut off. With entries {mask 3, 500} and then {mask
  // 2, 100}, layer 0 ends at 500 and layer 1 at 100.
  current.resize(32, 0.0f);
  for (const LayerDistance& e : entries)
    for (int32_t layer = 0; layer < 32; ++layer)
      if (Utilities::IsMaskContainsLayer(static_cast<int32_t>(e.mask), layer)) current[layer] = std::max(0.0f, e.distance);
  return current;
}

void LayerCullDistances::OnSetUp() {
  // Replaces whatever `cam` was given through its described field, with null if this object
  // carries no camera.
  cam = Owner().Get<eng::Camera>();
  eng::Camera* c = cam.get();
  if (!c) {
    eng::log::Warning("LayerCullDistances on " + Owner().Path() + ": no camera");
    return;
  }
  // Starting from the camera's own list rather than an empty one lets layers that no mask names
  // keep the distance they had.
  c->layerCullDistances = Apply(c->layerCullDistances, layerDistances);
}

void LayerCullDistances::LayerDistance::Describe(eng::TypeBuilder<LayerDistance>& t) {
  t.Field("name", &LayerDistance::name).Field("mask", &LayerDistance::mask).Field("distance", &LayerDistance::distance);
}

void LayerCullDistances::Describe(eng::TypeBuilder<LayerCullDistances>& t) {
  t.Field("cam", &LayerCullDistances::cam).Field("layerDistances", &LayerCullDistances::layerDistances);
}

// ---- ReflectionManager -------------------------------------------------------------------------

void ReflectionManager::ApplyReflection(eng::Ref<eng::SceneObject> obj) {
  const eng::SceneObject* prefab = sceneReflectionPrefab.get();
  eng::SceneObject* parent = obj.get();
  // Nothing records the copies, so a second call for the same object adds a second one beside the
  // first.
  if (prefab && parent) World().Clone(*prefab, prefab->LocalPosition(), prefab->LocalRotation(), parent);
}

void ReflectionManager::Describe(eng::TypeBuilder<ReflectionManager>& t) {
  t.Field("sceneReflectionPrefab", &ReflectionManager::sceneReflectionPrefab);
  t.Method("ApplyReflection", &ReflectionManager::ApplyReflection);
}

// ---- GraphicQuality ----------------------------------------------------------------------------

void GraphicQuality::OnEnable() {
  eng::ui::Text* label = Owner().Get<eng::ui::Text>();
  if (!label) {
    eng::log::Warning("GraphicQuality on " + Owner().Path() + ": no text label");
    return;
  }
  // The level is read only here, so a change while the component stays enabled shows after the
  // next enable. When `isShown` is false, the empty string also clears any text the label was
  // authored with.
  label->text = isShown ? "Quality level : " + std::to_string(World().Single<eng::QualityLevel>().level) : std::string();
}

void GraphicQuality::Describe(eng::TypeBuilder<GraphicQuality>& t) { t.Field("isShown", &GraphicQuality::isShown); }

// ---- ToggleShadows -----------------------------------------------------------------------------

bool ToggleShadows::IsShadowsOn() { return ExtendedPrefs::GetBool(EConstants::SHADOWS_PREF, true); }

void ToggleShadows::ApplyToLights(bool value) {
  // Switching on gives Soft to every light found, whatever shadow type it was authored with, so an
  // off and on cycle does not bring back a light's own choice. A light created after this call
  // keeps its own setting until the next one.
  for (eng::Light* light : World().FindAll<eng::Light>(true))
    light->shadows = value ? eng::LightShadows::Soft : eng::LightShadows::None;
}

void ToggleShadows::OnTggleStateChanged(bool value) {
  ApplyToLights(value);
  ExtendedPrefs::SetBool(EConstants::SHADOWS_PREF, value);
}

void ToggleShadows::OnStart() {
  // Read once, so the toggle and the lights start from the same value.
  const bool on = IsShadowsOn();
  if (eng::ui::Toggle* t = toggle.get()) t->SetIsOn(on);
  // Outside the toggle check, so a scene with no toggle still gets the stored setting. Calling
  // this rather than OnTggleStateChanged applies the value without writing the preference back.
  ApplyToLights(on);
}

void ToggleShadows::Describe(eng::TypeBuilder<ToggleShadows>& t) {
  t.Field("toggle", &ToggleShadows::toggle).Field("sun", &ToggleShadows::sun);
  t.Method("OnTggleStateChanged", &ToggleShadows::OnTggleStateChanged);
}

// ---- ColliderDeletor ---------------------------------------------------------------------------

void ColliderDeletor::OnStart() {
  // This runs once, so colliders added below the object after its start stay.
  for (eng::Collider* c : Owner().FindAllInChildren<eng::Collider>(true)) World().Destroy(c);
}

void ColliderDeletor::Describe(eng::TypeBuilder<ColliderDeletor>&) {}

// ---- ScaleRandomizer ---------------------------------------------------------------------------

void ScaleRandomizer::Describe(eng::TypeBuilder<ScaleRandomizer>& t) {
  t.Field("container", &ScaleRandomizer::container).Field("minScale", &ScaleRandomizer::minScale);
  t.Field("maxScale", &ScaleRandomizer::maxScale).Field("minSize", &ScaleRandomizer::minSize);
  t.Field("maxSize", &ScaleRandomizer::maxSize).Field("saveAspectRatio", &ScaleRandomizer::saveAspectRatio);
}
