/// Field and operation reflection: each component, asset or plain data type describes its fields and
/// public operations once, by name; scene files, prefab copies, named messages and the automation
/// console all go through that description.
///
/// A type takes part by declaring, in its class body, ENG_TYPE(Class, Base) (components and assets)
/// or ENG_STRUCT(Class) (plain data), and a static `Describe(eng::TypeBuilder<Class>& t)` that lists
///   t.Field("name", &Class::member);        any type with a Codec (engine/reflect_codec.h)
///   t.Method("Name", &Class::Operation);    any arity; arguments and result through Codecs
///
/// This header is the public face and parses no JSON: Json is only declared here. The bodies of
/// Field and Method, the Codecs and statics::Register are in engine/reflect_codec.h, which the
/// .cpp holding a Describe body includes (a Describe without it fails to link, naming
/// TypeBuilder<...>::Field or Method).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace eng {

using Json = nlohmann::json;

class SceneObject;
class Component;
class Asset;
struct TypeInfo;

/// Resolves references met while data is read: object paths, prefab templates and assets.
class RefResolver {
public:
  virtual ~RefResolver() = default;
  /// A scene object by path ("/Root/Child"); null when there is none.
  virtual SceneObject* FindObject(std::string_view path) const = 0;
  /// The root of the prefab at a resource path, loaded on first use; null when there is none.
  virtual SceneObject* FindTemplate(std::string_view resourcePath) const = 0;
  /// The asset of the given type at a resource path, loaded on first use; null when there is none.
  virtual Asset* FindAsset(std::string_view resourcePath, const TypeInfo& type) const = 0;
};

/// Maps a reference found in an original to its copy while objects are copied (identity outside
/// the copied subtree).
using Remap = std::function<Object*(Object*)>;

struct ReadContext {
  const RefResolver* resolver = nullptr;
};

/// How one C++ type travels to and from JSON and how it is copied. Specialised in
/// engine/reflect_codec.h for the engine's value types, enumerations, vectors, references and
/// described structs; a type's own codec is declared beside it with its bodies in a .cpp.
template <class T, class Enable = void>
struct Codec;

enum class TypeKind { Component, Asset, Struct };

struct FieldInfo {
  std::string name;
  std::function<Json(const void* self)> write;
  /// False with `error` set when the JSON value does not fit; the field then keeps its value.
  std::function<bool(void* self, const Json& value, const ReadContext& ctx, std::string& error)> read;
  std::function<void(void* dst, const void* src, const Remap& remap)> copy;
};

struct MethodInfo {
  std::string name;
  size_t arity = 0;
  /// Calls with JSON arguments; false with `error` set when they do not fit the parameters.
  std::function<bool(void* self, const Json& args, const ReadContext& ctx, Json& result, std::string& error)> callJson;
  /// Calls as a named message: no argument, or one argument of exactly the parameter's type.
  std::function<bool(void* self, const std::any* arg, std::string& error)> callMessage;
};

enum Hook : uint32_t {
  kHookFrame = 1u << 0,
  kHookAfterFrame = 1u << 1,
  kHookFixedStep = 1u << 2,
  kHookGuiPass = 1u << 3,
  kHookAll = ~0u,
};

struct TypeInfo {
  std::string name;
  TypeKind kind = TypeKind::Struct;
  const TypeInfo* base = nullptr;
  std::function<std::unique_ptr<Object>()> create;  // components and assets only
  void* (*fromObject)(Object*) = nullptr;           // the object as this type, for its fields
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  uint32_t hooks = kHookAll;  // per-frame callbacks the type overrides

  /// Searches this type, then its bases; `owner` receives the type that declares it.
  const FieldInfo* FindField(std::string_view field, const TypeInfo** owner = nullptr) const;
  /// The first operation of that name (and arity, unless SIZE_MAX) up the base chain.
  const MethodInfo* FindMethod(std::string_view method, size_t arity = SIZE_MAX, const TypeInfo** owner = nullptr) const;
  bool IsA(const TypeInfo& other) const;
  bool IsA(std::string_view typeName) const;
};

/// The process-wide table of described types by name.
namespace types {
const TypeInfo* Find(std::string_view name);
void Add(const TypeInfo& info);
std::vector<const TypeInfo*> All();
}  // namespace types

template <class T>
const TypeInfo& TypeOf();

template <class T>
class TypeBuilder {
public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M>
  TypeBuilder& Field(const char* name, M T::*member);
  template <class R, class... A>
  TypeBuilder& Method(const char* name, R (T::*fn)(A...));
  template <class R, class... A>
  TypeBuilder& Method(const char* name, R (T::*fn)(A...) const);

private:
  template <class R, class... A, class F>
  void AddMethod(const char* name, F call);

  TypeInfo& info_;
};

/// A JSON value kept by a type whose header parses no JSON (bound call arguments, recipe
/// parameters): copies deeply and reads through * and ->, which need the full JSON header.
class JsonBox {
public:
  JsonBox();  // null
  JsonBox(const Json& value);
  JsonBox(const JsonBox& other);
  JsonBox(JsonBox&& other) noexcept;
  JsonBox& operator=(const JsonBox& other);
  JsonBox& operator=(JsonBox&& other) noexcept;
  ~JsonBox();
  static JsonBox Array();   // []
  static JsonBox Object();  // {}

  Json& operator*() { return *value_; }
  const Json& operator*() const { return *value_; }
  Json* operator->() { return value_.get(); }
  const Json* operator->() const { return value_.get(); }

private:
  std::unique_ptr<Json> value_;  // never null
};

// ---- Type descriptions ---------------------------------------------------------------------------

class Component;

namespace detail {
template <class T>
uint32_t HooksOf();  // defined in component.h

template <class T>
TypeInfo* BuildType() {
  auto* info = new TypeInfo();  // lives for the process, like the type itself
  info->name = T::kTypeName;
  if constexpr (std::is_base_of_v<Object, T>) {
    using B = typename T::Base;
    if constexpr (!std::is_same_v<B, Object>) info->base = &TypeOf<B>();
    info->fromObject = [](Object* o) -> void* { return static_cast<void*>(dynamic_cast<T*>(o)); };
    if constexpr (std::is_base_of_v<Component, T>) {
      info->kind = TypeKind::Component;
      info->hooks = HooksOf<T>();
    } else {
      info->kind = TypeKind::Asset;
    }
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
      info->create = [] { return std::unique_ptr<Object>(new T()); };
    }
  } else {
    info->kind = TypeKind::Struct;
  }
  if constexpr (requires(TypeBuilder<T>& b) { T::Describe(b); }) {
    TypeBuilder<T> builder(*info);
    T::Describe(builder);
  }
  types::Add(*info);
  return info;
}
}  // namespace detail

/// The description of T, built on first use and entered in the table by name.
template <class T>
const TypeInfo& TypeOf() {
  static const TypeInfo* info = detail::BuildType<T>();
  return *info;
}

/// Enters T in the table by name (scene files can name only entered types).
template <class T>
void RegisterType() {
  (void)TypeOf<T>();
}

// ---- Static operations reachable by name (the automation console) -------------------------------

struct StaticOperation {
  std::string className, name;
  size_t arity = 0;
  std::function<bool(const Json& args, const ReadContext& ctx, Json& result, std::string& err)> call;
};

namespace statics {
void Add(StaticOperation op);
/// Every operation of that class and name (overloads differ in arity).
std::vector<const StaticOperation*> Find(std::string_view className, std::string_view name);
/// Register(className, name, &function) is in engine/reflect_codec.h.
}  // namespace statics

}  // namespace eng

/// In the body of a component or asset class: names it and ties it to its description.
#define ENG_TYPE_NAMED(Class, BaseClass, Name)                                           \
public:                                                                                  \
  using Base = BaseClass;                                                                \
  static constexpr const char* kTypeName = Name;                                         \
  const ::eng::TypeInfo& Type() const override { return ::eng::TypeOf<Class>(); }

#define ENG_TYPE(Class, BaseClass) ENG_TYPE_NAMED(Class, BaseClass, #Class)

/// In the body of a plain data struct.
#define ENG_STRUCT_NAMED(Class, Name)                   \
  static constexpr const char* kTypeName = Name;        \
  static constexpr bool kIsDescribedStruct = true;

#define ENG_STRUCT(Class) ENG_STRUCT_NAMED(Class, #Class)
