// Materials: interned property names, the table of known shaders, and property access and copies.
#include "engine/material.h"

#include <unordered_map>

#include "engine/reflect_codec.h"

namespace eng {
namespace {

// Gives shader property names small integer ids, holds the table of known shaders, and reads,
// writes and copies the values a material keeps under those ids. A property lookup turns its name
// into an id through one process-wide table, then searches the material's table for that value
// type. The ids depend on the order in which names are first used, so the JSON codecs translate
// them back to names. Within the shared table `names[id]` is the reverse of `ids`, and entries are
// not removed, so an id keeps its meaning for the whole run.
struct PropertyNames {
  std::unordered_map<std::string, int> ids;
  std::vector<std::string> names;
};
PropertyNames& Names() {
  static PropertyNames n;
  return n;
}

}  // namespace

// Looking up an unknown name adds it, so even a failed property query on a material leaves its
// name interned.
int ShaderPropertyId(std::string_view name) {
  PropertyNames& n = Names();
  auto it = n.ids.find(std::string(name));
  if (it != n.ids.end()) return it->second;
  // Taken before the push, so the id equals the index the name is about to get: 0 for the first
  // name, 1 for the second.
  const int id = static_cast<int>(n.names.size());
  n.names.emplace_back(name);
  n.ids.emplace(std::string(name), id);
  return id;
}

// An id that was not handed out, negative ones included, yields `none`. Otherwise the reference
// points into `names`, and interning a new name can move that storage, so copy the string to keep
// it.
const std::string& ShaderPropertyName(int id) {
  static const std::string none;
  const PropertyNames& n = Names();
  return id >= 0 && static_cast<size_t>(id) < n.names.size() ? n.names[static_cast<size_t>(id)] : none;
}

const std::vector<ShaderInfo>& KnownShaders() {
  static const std::vector<ShaderInfo> shaders = {
      {"Standard", kQueueGeometry, true},
      {"Standard (Specular setup)", kQueueGeometry, true},
      {"Zev/MaskedStandart(Specular setup)", kQueueGeometry, true},
      {"Custom/CustomStandard (Specular setup)", kQueueGeometry, true},
      {"ColorMask/Standard", kQueueGeometry, true},
      {"ColorMask/Standard (Specular setup)", kQueueGeometry, true},
      {"Unlit/Texture", kQueueGeometry, false},
      {"Unlit/Color", kQueueGeometry, false},
      {"Unlit/Transparent", kQueueTransparent, false},
      {"Skybox/Procedural", kQueueBackground, false},
      {"Custom/Water", kQueueTransparent, true},
      {"Projector/Brush", kQueueTransparent, false},
      {"UI/Default", kQueueOverlay, false},
  };
  return shaders;
}

// An exact, case-sensitive match. The pointer refers to the static table and stays valid; null
// means the shader is unknown.
const ShaderInfo* FindShader(std::string_view name) {
  for (const ShaderInfo& s : KnownShaders())
    if (s.name == name) return &s;
  return nullptr;
}

// Only materials describe fields of these types, so their codecs live here.
template <>
struct Codec<Float4> : PlainCopy<Float4> {
  static Json Write(const Float4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
  static bool Read(const Json& j, Float4& v, const ReadContext&, std::string& err) {
    float f[4];
    if (!detail::ReadFloats(j, f, 4, err)) return false;
    v = {f[0], f[1], f[2], f[3]};
    return true;
  }
};

/// A table travels as a JSON object of property name → value.
template <class T>
struct Codec<PropertyTable<T>> {
  static Json Write(const PropertyTable<T>& t) {
    Json out = Json::object();
    for (const auto& e : t.Entries()) out[ShaderPropertyName(e.id)] = Codec<T>::Write(e.value);
    return out;
  }
  // Starts from a copy of `t`, so properties absent from the JSON keep their values, and assigns
  // it back only at the end, so a bad entry leaves `t` untouched.
  static bool Read(const Json& j, PropertyTable<T>& t, const ReadContext& ctx, std::string& err) {
    if (!j.is_object()) {
      err = "expected an object of property name to value";
      return false;
    }
    PropertyTable<T> out = t;
    for (auto it = j.begin(); it != j.end(); ++it) {
      T v{};
      if (!Codec<T>::Read(it.value(), v, ctx, err)) {
        err = it.key() + ": " + err;
        return false;
      }
      out.Set(ShaderPropertyId(it.key()), std::move(v));
    }
    t = std::move(out);
    return true;
  }
  // The remap is ignored: texture and cube references are taken over as they stand.
  static void Copy(PropertyTable<T>& dst, const PropertyTable<T>& src, const Remap&) { dst = src; }
};

void Material::Describe(TypeBuilder<Material>& t) {
  t.Field("name", &Material::name).Field("shader", &Material::shader).Field("renderQueue", &Material::renderQueue);
  t.Field("mainTextureOffset", &Material::mainTextureOffset).Field("mainTextureScale", &Material::mainTextureScale);
  t.Field("colors", &Material::colors).Field("floats", &Material::floats).Field("vectors", &Material::vectors);
  t.Field("textures", &Material::textures).Field("cubes", &Material::cubes);
}

Color Material::GetColor(std::string_view property, Color fallback) const {
  const Color* c = colors.Find(ShaderPropertyId(property));
  return c ? *c : fallback;
}

float Material::GetFloat(std::string_view property, float fallback) const {
  const float* f = floats.Find(ShaderPropertyId(property));
  return f ? *f : fallback;
}

Float4 Material::GetVector(std::string_view property, Float4 fallback) const {
  const Float4* v = vectors.Find(ShaderPropertyId(property));
  return v ? *v : fallback;
}

Texture* Material::GetTexture(std::string_view property) const {
  const Ref<Texture>* t = textures.Find(ShaderPropertyId(property));
  return t ? t->get() : nullptr;
}

Cubemap* Material::GetCubemap(std::string_view property) const {
  const Ref<Cubemap>* c = cubes.Find(ShaderPropertyId(property));
  return c ? c->get() : nullptr;
}

// Tests for an entry, not its value: a float stored as 0 still counts.
bool Material::HasProperty(std::string_view property) const {
  const int id = ShaderPropertyId(property);
  return colors.Find(id) || floats.Find(id) || vectors.Find(id) || textures.Find(id) || cubes.Find(id);
}

// A `renderQueue` of 0 or more wins outright; a negative one means the queue is derived from the
// shader and `_Mode`.
int Material::EffectiveQueue() const {
  if (renderQueue >= 0) return renderQueue;
  const ShaderInfo* s = FindShader(shader);
  if (!s) return kQueueGeometry;
  if (s->lit && s->defaultQueue == kQueueGeometry) {
    static const int mode = ShaderPropertyId("_Mode");
    // The thresholds lie halfway between whole modes: 0 keeps the default queue, 1 gives alpha
    // test, 2 and up gives transparent. The higher one must be tested first, since 2 also passes
    // 0.5.
    const float* m = floats.Find(mode);
    if (m && *m >= 1.5f) return kQueueTransparent;
    if (m && *m >= 0.5f) return kQueueAlphaTest;
  }
  return s->defaultQueue;
}

// Leaves `name` and `shader` alone, which is why Copy passes the shader to the constructor.
void Material::CopyPropertiesFromMaterial(const Material& other) {
  if (&other == this) return;
  colors = other.colors;
  floats = other.floats;
  vectors = other.vectors;
  textures = other.textures;
  cubes = other.cubes;
  renderQueue = other.renderQueue;
  mainTextureOffset = other.mainTextureOffset;
  mainTextureScale = other.mainTextureScale;
}

std::unique_ptr<Material> Material::Copy() const {
  auto m = std::make_unique<Material>(shader);
  m->CopyPropertiesFromMaterial(*this);
  // With no name and no resource path, a material using "Unlit/Color" yields "Unlit/Color
  // (Instance)".
  const std::string base = name.empty() ? (ResourcePath().empty() ? shader : ResourcePath()) : name;
  m->name = base + " (Instance)";
  return m;
}

}  // namespace eng
