/// Field and operation reflection: each component, asset or plain data type describes its fields and
/// public operations once, by name; scene files, prefab copies, named messages and the automation
/// console all go through that description.
///
/// A type takes part by declaring, in its class body, ENG_TYPE(Class, Base) (components and assets)
/// or ENG_STRUCT(Class) (plain data), and a static `Describe(eng::TypeBuilder<Class>& t)` that lists
///   t.Field("name", &Class::member);        any type with a Codec (below)
///   t.Method("Name", &Class::Operation);    any arity; arguments and result through Codecs
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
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

/// How one C++ type travels to and from JSON and how it is copied. Specialised below for the
/// engine's value types, enumerations, vectors, references and described structs.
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
  TypeBuilder& Field(const char* name, M T::*member) {
    FieldInfo f;
    f.name = name;
    f.write = [member](const void* self) { return Codec<M>::Write(static_cast<const T*>(self)->*member); };
    f.read = [member](void* self, const Json& j, const ReadContext& ctx, std::string& err) {
      M value = static_cast<T*>(self)->*member;
      if (!Codec<M>::Read(j, value, ctx, err)) return false;
      static_cast<T*>(self)->*member = std::move(value);
      return true;
    };
    f.copy = [member](void* dst, const void* src, const Remap& remap) {
      Codec<M>::Copy(static_cast<T*>(dst)->*member, static_cast<const T*>(src)->*member, remap);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  template <class R, class... A>
  TypeBuilder& Method(const char* name, R (T::*fn)(A...)) {
    AddMethod<R, A...>(name, [fn](void* self, A... a) -> R { return (static_cast<T*>(self)->*fn)(std::forward<A>(a)...); });
    return *this;
  }
  template <class R, class... A>
  TypeBuilder& Method(const char* name, R (T::*fn)(A...) const) {
    AddMethod<R, A...>(name, [fn](void* self, A... a) -> R { return (static_cast<const T*>(self)->*fn)(std::forward<A>(a)...); });
    return *this;
  }

private:
  template <class R, class... A, class F>
  void AddMethod(const char* name, F call);

  TypeInfo& info_;
};

namespace detail {

template <class... A, size_t... I>
bool ReadArgs(const Json& args, std::tuple<std::decay_t<A>...>& out, const ReadContext& ctx, std::string& err,
              std::index_sequence<I...>) {
  bool ok = true;
  ((ok = ok && [&] {
     std::string e;
     if (Codec<std::decay_t<A>>::Read(args[I], std::get<I>(out), ctx, e)) return true;
     err = "argument " + std::to_string(I + 1) + ": " + e;
     return false;
   }()),
   ...);
  return ok;
}

/// Calls `call` with JSON arguments decoded through Codecs; shared by operations and static calls.
template <class R, class... A, class F>
bool CallWithJson(F& call, void* self, const Json& args, const ReadContext& ctx, Json& result, std::string& err) {
  constexpr size_t n = sizeof...(A);
  if (!args.is_array() || args.size() != n) {
    err = "expects " + std::to_string(n) + " argument" + (n == 1 ? "" : "s");
    return false;
  }
  std::tuple<std::decay_t<A>...> values{};
  if (!ReadArgs<A...>(args, values, ctx, err, std::index_sequence_for<A...>{})) return false;
  if constexpr (std::is_void_v<R>) {
    std::apply([&](auto&... v) { call(self, v...); }, values);
    result = nullptr;
  } else {
    result = std::apply([&](auto&... v) { return Codec<std::decay_t<R>>::Write(call(self, v...)); }, values);
  }
  return true;
}

}  // namespace detail

template <class T>
template <class R, class... A, class F>
void TypeBuilder<T>::AddMethod(const char* name, F call) {
  MethodInfo m;
  m.name = name;
  m.arity = sizeof...(A);
  m.callJson = [call](void* self, const Json& args, const ReadContext& ctx, Json& result, std::string& err) mutable {
    return detail::CallWithJson<R, A...>(call, self, args, ctx, result, err);
  };
  if constexpr (sizeof...(A) == 0) {
    m.callMessage = [call](void* self, const std::any*, std::string&) mutable {
      call(self);
      return true;
    };
  } else if constexpr (sizeof...(A) == 1) {
    using P = std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>;
    m.callMessage = [call](void* self, const std::any* arg, std::string& err) mutable {
      if (!arg || !arg->has_value()) {
        call(self, P{});
        return true;
      }
      if (const P* p = std::any_cast<P>(arg)) {
        call(self, *p);
        return true;
      }
      err = std::string("argument of type ") + arg->type().name() + " does not fit";
      return false;
    };
  }
  info_.methods.push_back(std::move(m));
}

// ---- Codecs for values ------------------------------------------------------------------------

namespace detail {
bool ReadFloats(const Json& j, float* out, size_t n, std::string& err);
}

template <class T>
struct PlainCopy {
  static void Copy(T& dst, const T& src, const Remap&) { dst = src; }
};

template <>
struct Codec<bool> : PlainCopy<bool> {
  static Json Write(bool v) { return v; }
  static bool Read(const Json& j, bool& v, const ReadContext&, std::string& err) {
    if (j.is_boolean()) { v = j.get<bool>(); return true; }
    if (j.is_number_integer() && (j.get<int64_t>() == 0 || j.get<int64_t>() == 1)) { v = j.get<int64_t>() == 1; return true; }
    err = "expected a boolean";
    return false;
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> : PlainCopy<T> {
  static Json Write(T v) { return v; }
  static bool Read(const Json& j, T& v, const ReadContext&, std::string& err) {
    if (j.is_number_integer()) {
      if constexpr (std::is_unsigned_v<T>) {
        // Parsed text gives non-negative numbers as unsigned, values built in code (enum writes,
        // console arguments) as signed: both fit when in range.
        const bool nonNegative = j.is_number_unsigned() || j.get<int64_t>() >= 0;
        if (nonNegative && j.get<uint64_t>() <= std::numeric_limits<T>::max()) { v = static_cast<T>(j.get<uint64_t>()); return true; }
      } else {
        if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
          err = "integer out of range";
          return false;
        }
        const int64_t x = j.get<int64_t>();
        if (x >= std::numeric_limits<T>::min() && x <= std::numeric_limits<T>::max()) { v = static_cast<T>(x); return true; }
      }
      err = "integer out of range";
      return false;
    }
    err = "expected an integer";
    return false;
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> : PlainCopy<T> {
  static Json Write(T v) { return static_cast<double>(v); }
  static bool Read(const Json& j, T& v, const ReadContext&, std::string& err) {
    if (j.is_number()) { v = static_cast<T>(j.get<double>()); return true; }
    err = "expected a number";
    return false;
  }
};

/// Enumerations travel as their number.
template <class T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> : PlainCopy<T> {
  using U = std::underlying_type_t<T>;
  static Json Write(T v) { return static_cast<int64_t>(static_cast<U>(v)); }
  static bool Read(const Json& j, T& v, const ReadContext& ctx, std::string& err) {
    U u{};
    if (!Codec<U>::Read(j, u, ctx, err)) return false;
    v = static_cast<T>(u);
    return true;
  }
};

template <>
struct Codec<std::string> : PlainCopy<std::string> {
  static Json Write(const std::string& v) { return v; }
  static bool Read(const Json& j, std::string& v, const ReadContext&, std::string& err) {
    if (j.is_string()) { v = j.get<std::string>(); return true; }
    err = "expected a text";
    return false;
  }
};

#define ENG_FLOAT_CODEC(T, N, ...)                                                         \
  template <>                                                                              \
  struct Codec<T> : PlainCopy<T> {                                                         \
    static Json Write(const T& v) { return Json::array({__VA_ARGS__}); }                   \
    static bool Read(const Json& j, T& v, const ReadContext&, std::string& err) {          \
      float f[N];                                                                          \
      if (!detail::ReadFloats(j, f, N, err)) return false;                                 \
      std::memcpy(static_cast<void*>(&v), f, sizeof(f));                                   \
      return true;                                                                         \
    }                                                                                      \
  };
}  // namespace eng
#include <cstring>
namespace eng {
ENG_FLOAT_CODEC(Vec2, 2, v.x, v.y)
ENG_FLOAT_CODEC(Vec3, 3, v.x, v.y, v.z)
ENG_FLOAT_CODEC(Quat, 4, v.x, v.y, v.z, v.w)
ENG_FLOAT_CODEC(Color, 4, v.r, v.g, v.b, v.a)
#undef ENG_FLOAT_CODEC

template <>
struct Codec<Color32> : PlainCopy<Color32> {
  static Json Write(const Color32& v) { return Json::array({v.r, v.g, v.b, v.a}); }
  static bool Read(const Json& j, Color32& v, const ReadContext&, std::string& err) {
    if (!j.is_array() || j.size() != 4) { err = "expected [r, g, b, a] of 0..255"; return false; }
    uint8_t c[4];
    for (size_t i = 0; i < 4; ++i) {
      if (!j[i].is_number_integer() || j[i].get<int64_t>() < 0 || j[i].get<int64_t>() > 255) {
        err = "expected [r, g, b, a] of 0..255";
        return false;
      }
      c[i] = static_cast<uint8_t>(j[i].get<int64_t>());
    }
    v = {c[0], c[1], c[2], c[3]};
    return true;
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static Json Write(const std::vector<T>& v) {
    Json out = Json::array();
    for (const auto& e : v) out.push_back(Codec<T>::Write(e));
    return out;
  }
  static bool Read(const Json& j, std::vector<T>& v, const ReadContext& ctx, std::string& err) {
    if (!j.is_array()) { err = "expected a list"; return false; }
    std::vector<T> out(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      T e{};
      if (!Codec<T>::Read(j[i], e, ctx, err)) {
        err = "element " + std::to_string(i) + ": " + err;
        return false;
      }
      out[i] = std::move(e);
    }
    v = std::move(out);
    return true;
  }
  static void Copy(std::vector<T>& dst, const std::vector<T>& src, const Remap& remap) {
    dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) Codec<T>::Copy(dst[i], src[i], remap);
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static Json Write(const std::optional<T>& v) { return v ? Codec<T>::Write(*v) : Json(nullptr); }
  static bool Read(const Json& j, std::optional<T>& v, const ReadContext& ctx, std::string& err) {
    if (j.is_null()) { v.reset(); return true; }
    T e{};
    if (!Codec<T>::Read(j, e, ctx, err)) return false;
    v = std::move(e);
    return true;
  }
  static void Copy(std::optional<T>& dst, const std::optional<T>& src, const Remap& remap) {
    if (!src) { dst.reset(); return; }
    if (!dst) dst.emplace();
    Codec<T>::Copy(*dst, *src, remap);
  }
};

/// Raw JSON passes through untouched (event arguments, free-form data).
template <>
struct Codec<Json> : PlainCopy<Json> {
  static Json Write(const Json& v) { return v; }
  static bool Read(const Json& j, Json& v, const ReadContext&, std::string&) { v = j; return true; }
};

/// Described plain data (ENG_STRUCT) travels as an object of its fields; missing fields keep
/// their values, unknown fields are an error.
template <class T>
concept DescribedStruct = requires { T::kIsDescribedStruct; };

namespace detail {
bool ReadStructFields(const TypeInfo& info, void* self, const Json& j, const ReadContext& ctx, std::string& err);
Json WriteStructFields(const TypeInfo& info, const void* self);
void CopyStructFields(const TypeInfo& info, void* dst, const void* src, const Remap& remap);
}  // namespace detail

template <DescribedStruct T>
struct Codec<T> {
  static Json Write(const T& v) { return detail::WriteStructFields(TypeOf<T>(), &v); }
  static bool Read(const Json& j, T& v, const ReadContext& ctx, std::string& err) {
    return detail::ReadStructFields(TypeOf<T>(), &v, j, ctx, err);
  }
  static void Copy(T& dst, const T& src, const Remap& remap) { detail::CopyStructFields(TypeOf<T>(), &dst, &src, remap); }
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

template <class R, class... A>
void Register(const char* className, const char* name, R (*fn)(A...)) {
  StaticOperation op;
  op.className = className;
  op.name = name;
  op.arity = sizeof...(A);
  op.call = [fn](const Json& args, const ReadContext& ctx, Json& result, std::string& err) {
    auto call = [fn](void*, A... a) -> R { return fn(std::forward<A>(a)...); };
    return detail::CallWithJson<R, A...>(call, nullptr, args, ctx, result, err);
  };
  Add(std::move(op));
}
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
