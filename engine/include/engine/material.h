/// Materials as assets: a shader name and a bag of named properties (colours, floats, vectors,
/// textures, cube textures), a render queue and the main texture's offset and scale.
///
/// A material's resource file (resources/<path>.json):
///   {"asset": "Material", "fields": {"shader": "Standard", "renderQueue": -1,
///     "colors": {"_Color": [1, 0, 0, 1]}, "floats": {"_Glossiness": 0.6},
///     "vectors": {"_SunDirection": [0, 1, 0, 0]}, "textures": {"_MainTex": "Textures/Body"},
///     "cubes": {"_Cube": "Textures/Sky"}, "mainTextureScale": [2, 2]}}
/// Texture values are resource paths of Texture assets (or of Cubemap assets under "cubes").
///
/// Shaders the renderer knows, with the properties each reads (unknown names draw as "Standard"
/// with a warning):
///   "Standard"                                 _Color _MainTex _DecalTex _EmissionColor _Illum
///                                              _Cube/_Cubemap _Glossiness _Metallic _Mode _Cutoff
///   "Standard (Specular setup)"                as Standard, with _SpecColor instead of _Metallic
///   "Zev/MaskedStandart(Specular setup)",
///   "Custom/CustomStandard (Specular setup)"   specular, and _MaskColor tints the main texture
///                                              where its alpha is high (the paintable area)
///   "ColorMask/Standard",
///   "ColorMask/Standard (Specular setup)"      _MaskTex's red, green, blue and alpha weigh
///                                              _RedColor, _GreenColor, _BlueColor, _AlphaColor
///                                              over the main texture
///   "Unlit/Texture", "Unlit/Color", "Unlit/Transparent"   _Color × _MainTex, no light or fog
///   "Skybox/Procedural"                        _SkyTint _GroundColor _SunTint _SunSize
///                                              _AtmosphereThickness _Exposure _SunDirection
///   "Custom/Water"                             _Color _MainTex _WaveScale _WaveSpeed _Glossiness
///   "Projector/Brush"                          _Color _ShadowTex (the brush; a soft round when none)
///   "UI/Default"                               the 2-D pass (used by the renderer itself)
/// _Illum is a texture whose alpha masks _EmissionColor. _Mode: 0 opaque, 1 cut out by _Cutoff,
/// 2 and 3 blended (queue Transparent).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset.h"
#include "engine/texture.h"

namespace eng {

/// Four floats for vector properties (directions, scroll speeds, packed parameters).
struct Float4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr bool operator==(const Float4&) const = default;
};

/// Property names are interned once per process; ids are small and stable while it runs.
int ShaderPropertyId(std::string_view name);
const std::string& ShaderPropertyName(int id);

/// Values of one kind by property id, in the order first set.
template <class T>
class PropertyTable {
public:
  struct Entry {
    int id;
    T value;
  };
  const T* Find(int id) const {
    for (const Entry& e : entries_)
      if (e.id == id) return &e.value;
    return nullptr;
  }
  void Set(int id, T value) {
    for (Entry& e : entries_)
      if (e.id == id) {
        e.value = std::move(value);
        return;
      }
    entries_.push_back({id, std::move(value)});
  }
  const std::vector<Entry>& Entries() const { return entries_; }
  /// Forgets one value, so the shader's own default applies again.
  void Remove(int id) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].id == id) {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  }
  void Clear() { entries_.clear(); }

private:
  std::vector<Entry> entries_;
};

/// Render queues: lower draws first; from kQueueTransparentFrom on, blended back to front.
inline constexpr int kQueueBackground = 1000;
inline constexpr int kQueueGeometry = 2000;
inline constexpr int kQueueAlphaTest = 2450;
inline constexpr int kQueueTransparentFrom = 2501;
inline constexpr int kQueueTransparent = 3000;
inline constexpr int kQueueOverlay = 4000;

/// What the renderer knows about one shader name.
struct ShaderInfo {
  std::string name;
  int defaultQueue = kQueueGeometry;
  bool lit = true;  // reads lights, shadows and fog
};
/// Null for a name the renderer does not know.
const ShaderInfo* FindShader(std::string_view name);
const std::vector<ShaderInfo>& KnownShaders();

class Material : public Asset {
  ENG_TYPE(Material, Asset)
  Material() = default;
  explicit Material(std::string shaderName) : shader(std::move(shaderName)) {}

  std::string name;                // shown in logs and the console; copies add " (Instance)"
  std::string shader = "Standard";
  int renderQueue = -1;            // -1: the shader's own (see EffectiveQueue)
  Vec2 mainTextureOffset{0, 0};    // applied to _MainTex coordinates: uv × scale + offset
  Vec2 mainTextureScale{1, 1};
  PropertyTable<Color> colors;
  PropertyTable<float> floats;
  PropertyTable<Float4> vectors;
  PropertyTable<Ref<Texture>> textures;
  PropertyTable<Ref<Cubemap>> cubes;

  void SetColor(std::string_view property, Color c) { colors.Set(ShaderPropertyId(property), c); }
  Color GetColor(std::string_view property, Color fallback = Color::Black()) const;
  void SetFloat(std::string_view property, float v) { floats.Set(ShaderPropertyId(property), v); }
  float GetFloat(std::string_view property, float fallback = 0) const;
  void SetVector(std::string_view property, Float4 v) { vectors.Set(ShaderPropertyId(property), v); }
  Float4 GetVector(std::string_view property, Float4 fallback = {}) const;
  void SetTexture(std::string_view property, Texture* t) { textures.Set(ShaderPropertyId(property), t); }
  Texture* GetTexture(std::string_view property) const;
  void SetCubemap(std::string_view property, Cubemap* c) { cubes.Set(ShaderPropertyId(property), c); }
  Cubemap* GetCubemap(std::string_view property) const;
  /// Whether any value of that name is set.
  bool HasProperty(std::string_view property) const;

  /// "_Color", white when unset.
  Color MainColor() const { return GetColor("_Color", Color::White()); }
  void SetMainColor(Color c) { SetColor("_Color", c); }
  Texture* MainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(Texture* t) { SetTexture("_MainTex", t); }

  /// The queue it draws in: renderQueue when set, else the shader's (Transparent for a blended
  /// _Mode, AlphaTest for a cut-out one).
  int EffectiveQueue() const;
  bool Blended() const { return EffectiveQueue() >= kQueueTransparentFrom; }

  /// Takes every property value, the render queue and the main texture's offset and scale from
  /// `other`; keeps its own shader and name.
  void CopyPropertiesFromMaterial(const Material& other);
  /// A new material with the same shader and values, named "<name> (Instance)".
  std::unique_ptr<Material> Copy() const;

  static void Describe(TypeBuilder<Material>& t);
};

}  // namespace eng
