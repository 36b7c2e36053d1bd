// The table of described types and static operations, and the shared codec helpers.
#include "engine/reflect.h"

#include <map>

#include "engine/asset.h"
#include "engine/reflect_codec.h"
#include "engine/scene_object.h"

namespace eng {

// A box owns a Json from construction on, so the copies and moves below dereference value_ without
// a null check.
JsonBox::JsonBox() : value_(std::make_unique<Json>()) {}
JsonBox::JsonBox(const Json& value) : value_(std::make_unique<Json>(value)) {}
JsonBox::JsonBox(const JsonBox& other) : value_(std::make_unique<Json>(*other.value_)) {}
// A moved-from box holds null rather than nothing, so * and -> stay valid.
JsonBox::JsonBox(JsonBox&& other) noexcept : value_(std::make_unique<Json>(std::move(*other.value_))) {}
// Assigns into the Json already held instead of replacing the pointer, so references to the boxed
// value survive an assignment.
JsonBox& JsonBox::operator=(const JsonBox& other) {
  *value_ = *other.value_;
  return *this;
}
JsonBox& JsonBox::operator=(JsonBox&& other) noexcept {
  *value_ = std::move(*other.value_);
  return *this;
}
JsonBox::~JsonBox() = default;
JsonBox JsonBox::Array() { return JsonBox(Json::array()); }
JsonBox JsonBox::Object() { return JsonBox(Json::object()); }

// Searches from this type up through its bases, so a field in a derived type hides a base field of
// the same name. owner receives the type that declares the match, and is left untouched when
// nothing is found.
const FieldInfo* TypeInfo::FindField(std::string_view field, const TypeInfo** owner) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const FieldInfo& f : t->fields)
      if (f.name == field) {
        if (owner) *owner = t;
        return &f;
      }
  return nullptr;
}

// Same walk as FindField, with SIZE_MAX as the arity that matches any count. With an exact arity,
// a derived method taking 1 argument does not hide a base method of that name taking 2; with
// SIZE_MAX the nearest name wins.
const MethodInfo* TypeInfo::FindMethod(std::string_view method, size_t arity, const TypeInfo** owner) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const MethodInfo& m : t->methods)
      if (m.name == method && (arity == SIZE_MAX || m.arity == arity)) {
        if (owner) *owner = t;
        return &m;
      }
  return nullptr;
}

// Compares addresses, so it relies on each type having a single TypeInfo object, as the static in
// TypeOf provides. A type counts as being itself.
bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

bool TypeInfo::IsA(std::string_view typeName) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t->name == typeName) return true;
  return false;
}

namespace {
// A local static is built on first use, so types may register during static initialization
// whatever order the source files start in. The transparent std::less<> lets Find search by
// string_view without building a string.
std::map<std::string, const TypeInfo*, std::less<>>& TypeTable() {
  static std::map<std::string, const TypeInfo*, std::less<>> table;
  return table;
}
std::vector<StaticOperation>& StaticTable() {
  static std::vector<StaticOperation> table;
  return table;
}
}  // namespace

namespace types {
const TypeInfo* Find(std::string_view name) {
  auto& t = TypeTable();
  auto it = t.find(name);
  return it == t.end() ? nullptr : it->second;
}
// Keeps the address, not a copy, so info must outlive its use through the table. A second type
// with the same name replaces the first.
void Add(const TypeInfo& info) { TypeTable()[info.name] = &info; }
// The result follows the map's order, sorted by name, not the order of registration.
std::vector<const TypeInfo*> All() {
  std::vector<const TypeInfo*> out;
  for (auto& [name, info] : TypeTable()) out.push_back(info);
  return out;
}
}  // namespace types

namespace statics {
void Add(StaticOperation op) { StaticTable().push_back(std::move(op)); }
// Returns every operation of that name, overloads included, in registration order. The pointers
// lead into the vector itself, so a later Add may reallocate it and leave them dangling.
std::vector<const StaticOperation*> Find(std::string_view className, std::string_view name) {
  std::vector<const StaticOperation*> out;
  for (const StaticOperation& op : StaticTable())
    if (op.className == className && op.name == name) out.push_back(&op);
  return out;
}
}  // namespace statics

template <>
const TypeInfo& TypeOf<Component>() {
  // Built once on the first call and deliberately never deleted, so the reference holds even while
  // other statics are being destroyed.
  static const TypeInfo* info = [] {
    auto* t = new TypeInfo();
    t->name = "Component";
    t->kind = TypeKind::Component;
    t->hooks = 0;
    // The cast goes through Component before becoming void*, because the Component part may sit at
    // another address than the Object. It gives null for an object that is no Component.
    t->fromObject = [](Object* o) -> void* { return static_cast<void*>(dynamic_cast<Component*>(o)); };
    return t;
  }();
  return *info;
}

template <>
const TypeInfo& TypeOf<Asset>() {
  static const TypeInfo* info = [] {
    auto* t = new TypeInfo();
    t->name = "Asset";
    t->kind = TypeKind::Asset;
    t->fromObject = [](Object* o) -> void* { return static_cast<void*>(dynamic_cast<Asset*>(o)); };
    return t;
  }();
  return *info;
}

const TypeInfo& Component::Type() const { return TypeOf<Component>(); }
const TypeInfo& Asset::Type() const { return TypeOf<Asset>(); }

namespace detail {

// Needs exactly n numbers; integers are accepted as well. Elements are stored as they are checked,
// so [1, "a", 3] fails with out[0] already overwritten.
bool ReadFloats(const Json& j, float* out, size_t n, std::string& err) {
  if (!j.is_array() || j.size() != n) {
    err = "expected a list of " + std::to_string(n) + " numbers";
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) {
      err = "expected a list of " + std::to_string(n) + " numbers";
      return false;
    }
    out[i] = static_cast<float>(j[i].get<double>());
  }
  return true;
}

// Only the keys present in j are read; other fields keep their values. The first unknown key or
// failed read stops the loop, and the fields read before it stay changed. True may come with a
// non-empty err, which then holds warnings, so judge success by the return value.
bool ReadStructFields(const TypeInfo& info, void* self, const Json& j, const ReadContext& ctx, std::string& err) {
  if (!j.is_object()) {
    err = "expected an object of " + info.name + " fields";
    return false;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const FieldInfo* f = info.FindField(it.key());
    if (!f) {
      err = info.name + " has no field " + it.key();
      return false;
    }
    std::string e;
    if (!f->read(self, it.value(), ctx, e)) {
      err = it.key() + ": " + e;
      return false;
    }
    // Warnings from several fields are joined, as in "a: first; b: second".
    if (!e.empty()) err += (err.empty() ? "" : "; ") + it.key() + ": " + e;  // read, with elements left out
  }
  return true;
}

// Walks this type's own fields, without the base chain that FindField follows on reading.
Json WriteStructFields(const TypeInfo& info, const void* self) {
  Json out = Json::object();
  for (const FieldInfo& f : info.fields) out[f.name] = f.write(self);
  return out;
}

void CopyStructFields(const TypeInfo& info, void* dst, const void* src, const Remap& remap) {
  for (const FieldInfo& f : info.fields) f.copy(dst, src, remap);
}

// A null result has two meanings: with isNull set the reference was empty on purpose (null or ""),
// otherwise err says why it failed. Callers need to test isNull before treating null as an error.
SceneObject* ReadObjectRef(const Json& j, const ReadContext& ctx, std::string& err, bool& isNull) {
  isNull = j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty());
  if (isNull) return nullptr;
  if (!j.is_string()) {
    err = "expected an object path";
    return nullptr;
  }
  const std::string& path = j.get_ref<const std::string&>();
  if (!ctx.resolver) {
    err = "no objects to resolve " + path + " against";
    return nullptr;
  }
  SceneObject* o = nullptr;
  constexpr std::string_view kPrefab = "prefab:";
  if (path.rfind(kPrefab, 0) == 0) {
    std::string_view rest = std::string_view(path).substr(kPrefab.size());
    // "prefab:Cars/Sedan" names a prefab's root; "prefab:Cars/Sedan//Body/Door" an object inside it.
    size_t inner = rest.find("//");
    // For "prefab:Cars/Sedan//Body/Door", inner is 10: the first 10 characters name the prefab and
    // the text from 12 on, "Body/Door", is the child path. Without "//" inner is npos and substr
    // takes the whole rest.
    o = ctx.resolver->FindTemplate(rest.substr(0, inner));
    if (o && inner != std::string_view::npos) o = o->FindChild(rest.substr(inner + 2));
  } else {
    o = ctx.resolver->FindObject(path);
  }
  if (!o) err = "no object at " + path;
  return o;
}

// A null object is written as JSON null, which ReadObjectRef takes back as an intended empty
// reference.
Json WriteObjectRef(const SceneObject* o) { return o ? Json(o->Path()) : Json(nullptr); }

// Follows the isNull and err contract of ReadObjectRef, but a missing resolver gives the same "no
// ... at" message as an asset that was not found.
Asset* ReadAssetRef(const Json& j, const ReadContext& ctx, const TypeInfo& type, std::string& err, bool& isNull) {
  isNull = j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty());
  if (isNull) return nullptr;
  if (!j.is_string()) {
    err = "expected a resource path";
    return nullptr;
  }
  const std::string& path = j.get_ref<const std::string&>();
  Asset* a = ctx.resolver ? ctx.resolver->FindAsset(path, type) : nullptr;
  if (!a) err = "no " + type.name + " at " + path;
  return a;
}

Json WriteAssetRef(const Asset* a) { return a ? Json(a->ResourcePath()) : Json(nullptr); }

}  // namespace detail
}  // namespace eng
