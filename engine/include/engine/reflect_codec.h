// The bodies behind a type's description: how Field and Method read, write and copy through
// Codecs, the Codecs of values, lists, described structs and references, and statics::Register.
// Include it in the .cpp that holds a Describe body or registers static operations; every other
// file needs only engine/reflect.h, which parses no JSON.
#pragma once

#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <tuple>

#include "engine/asset.h"
#include "engine/reflect.h"
#include "engine/scene_object.h"

namespace eng {

// Turns typed member and function pointers into closures over void* and Json, so code that knows a
// type only by its TypeInfo can still read, write, copy and call it. Each closure casts the
// pointer back unchecked and hands the value to the Codec picked at compile time; lists and
// optionals recurse into their element's Codec, and described structs go back through the
// FieldInfo closures of their own type. The pointer passed in must therefore be to T itself, which
// for components and assets is what TypeInfo::fromObject returns. Failures come back as false with
// the reason in `err`.
template <class T>
template <class M>
TypeBuilder<T>& TypeBuilder<T>::Field(const char* name, M T::*member) {
  FieldInfo f;
  f.name = name;
  f.write = [member](const void* self) { return Codec<M>::Write(static_cast<const T*>(self)->*member); };
  f.read = [member](void* self, const Json& j, const ReadContext& ctx, std::string& err) {
    // Decoding starts from a copy of the current value: struct fields missing from the JSON keep
    // what they had, and a failed read leaves the member untouched.
    M value = static_cast<T*>(self)->*member;
    // A list with bad elements still returns true here, so `err` can hold text after a successful
    // read.
    if (!Codec<M>::Read(j, value, ctx, err)) return false;
    static_cast<T*>(self)->*member = std::move(value);
    return true;
  };
  // Goes through the Codec rather than plain assignment so that references nested in lists and
  // structs are remapped too.
  f.copy = [member](void* dst, const void* src, const Remap& remap) {
    Codec<M>::Copy(static_cast<T*>(dst)->*member, static_cast<const T*>(src)->*member, remap);
  };
  info_.fields.push_back(std::move(f));
  return *this;
}

// Wraps the member pointer in a callable that takes the object as void* first, the shape AddMethod
// expects. R and A are named explicitly because they cannot be deduced from the lambda. The
// forward moves by-value arguments and leaves references as references.
template <class T>
template <class R, class... A>
TypeBuilder<T>& TypeBuilder<T>::Method(const char* name, R (T::*fn)(A...)) {
  AddMethod<R, A...>(name, [fn](void* self, A... a) -> R { return (static_cast<T*>(self)->*fn)(std::forward<A>(a)...); });
  return *this;
}

// A pointer to a const operation is a different type and needs its own overload; the object is
// reached as const T.
template <class T>
template <class R, class... A>
TypeBuilder<T>& TypeBuilder<T>::Method(const char* name, R (T::*fn)(A...) const) {
  AddMethod<R, A...>(name, [fn](void* self, A... a) -> R { return (static_cast<const T*>(self)->*fn)(std::forward<A>(a)...); });
  return *this;
}

namespace detail {

// Decodes arguments left to right and stops at the first that does not fit, so `err` names that
// one, counted from 1: a text in the second of two int parameters gives "argument 2: expected an
// integer". The caller must already have checked that `args` is an array of the right size, as
// args[I] is not checked here.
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
  // An operation without parameters still needs an empty array; null or an object is refused. Two
  // parameters given [1] report "expects 2 arguments".
  if (!args.is_array() || args.size() != n) {
    err = "expects " + std::to_string(n) + " argument" + (n == 1 ? "" : "s");
    return false;
  }
  // The tuple owns decayed values, so a `const std::string&` parameter has something to bind to
  // for the whole call. They are value-initialised: struct arguments start from their declared
  // defaults, and each parameter type must be default-constructible.
  std::tuple<std::decay_t<A>...> values{};
  if (!ReadArgs<A...>(args, values, ctx, err, std::index_sequence_for<A...>{})) return false;
  if constexpr (std::is_void_v<R>) {
    std::apply([&](auto&... v) { call(self, v...); }, values);
    // Sets null explicitly, so a caller reusing `result` does not see the previous call's value.
    result = nullptr;
  } else {
    // The result is turned into JSON while `values` is still alive, so an operation may return a
    // reference to one of its arguments.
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
  // With two or more parameters callMessage stays empty, and calling an empty std::function
  // throws; test it before use.
  if constexpr (sizeof...(A) == 0) {
    m.callMessage = [call](void* self, const std::any*, std::string&) mutable {
      call(self);
      return true;
    };
  } else if constexpr (sizeof...(A) == 1) {
    using P = std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>;
    m.callMessage = [call](void* self, const std::any* arg, std::string& err) mutable {
      // A message without a payload still reaches a one-parameter operation, with a
      // value-initialised argument: 0, false or an empty string.
      if (!arg || !arg->has_value()) {
        call(self, P{});
        return true;
      }
      // any_cast by pointer gives null on a mismatch instead of throwing. It converts nothing: an
      // int does not reach a float parameter, nor a string literal a std::string one.
      if (const P* p = std::any_cast<P>(arg)) {
        call(self, *p);
        return true;
      }
      err = std::string("argument of type ") + arg->type().name() + " does not fit";
      return false;
    };
  }
  // Operations are kept in the order described; overloads are separate entries told apart by
  // arity.
  info_.methods.push_back(std::move(m));
}

// ---- Codecs for values ------------------------------------------------------------------------

namespace detail {
// Reads `n` floats into `out`, which must have room for them. The codecs below pass a local array
// and touch their value only when this returns true.
bool ReadFloats(const Json& j, float* out, size_t n, std::string& err);
}

// Base for codecs of values that hold no references: copying is assignment and the remap is
// ignored. A type containing a Ref must not use it, or its copy would still point into the
// original.
template <class T>
struct PlainCopy {
  static void Copy(T& dst, const T& src, const Remap&) { dst = src; }
};

template <>
struct Codec<bool> : PlainCopy<bool> {
  static Json Write(bool v) { return v; }
  static bool Read(const Json& j, bool& v, const ReadContext&, std::string& err) {
    if (j.is_boolean()) { v = j.get<bool>(); return true; }
    // Also takes the integers 0 and 1; 2, 1.0 and "true" are refused.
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
        // The sign is tested first because -1 fetched as uint64_t wraps to 18446744073709551615,
        // which would pass the limit of a 64-bit T.
        if (nonNegative && j.get<uint64_t>() <= std::numeric_limits<T>::max()) { v = static_cast<T>(j.get<uint64_t>()); return true; }
      } else {
        // Large unsigned values are caught before the signed fetch below, where
        // 18446744073709551615 would wrap to -1 and be accepted.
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
  // Widening to double is exact, so a float reads back unchanged, though 0.1f appears in the file
  // as 0.10000000149011612.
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
    // The range check is that of the underlying type, not of the enumerators: with uint8_t
    // beneath, 256 is refused, while a number without an enumerator is stored as it is.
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

// For types that are exactly N packed floats. The listed members set the written order and must
// match the order in memory, since Read copies the array straight over the value; a member added
// or moved in the type must be matched here.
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
    // Channels gather here first, so a bad one leaves the colour as it was.
    uint8_t c[4];
    for (size_t i = 0; i < 4; ++i) {
      // The range is tested at full width before narrowing, or 256 would become 0.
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
  /// One unreadable element does not lose the list: it is left out (a catalogue keeps its other
  /// cars; no null or empty entry appears that its users never expect), the others keep their
  /// order, and the read succeeds with `err` naming each bad element by its place in the file.
  /// Callers log a successful read whose `err` is not empty.
  static bool Read(const Json& j, std::vector<T>& v, const ReadContext& ctx, std::string& err) {
    if (!j.is_array()) { err = "expected a list"; return false; }
    std::vector<T> out;
    out.reserve(j.size());
    std::string bad;
    for (size_t i = 0; i < j.size(); ++i) {
      // Each element starts fresh, so reading replaces the list and never merges with the entries
      // it held.
      T e{};
      std::string why;
      const bool read = Codec<T>::Read(j[i], e, ctx, why);
      // [1, "x", 3] read as ints gives {1, 3} and "element 1: expected an integer (left out)". An
      // element that was read but has notes of its own, such as an inner list that dropped an
      // entry, is kept and reported without the suffix.
      if (!why.empty()) bad += (bad.empty() ? "" : "; ") + ("element " + std::to_string(i) + ": ") + why + (read ? "" : " (left out)");
      if (read) out.push_back(std::move(e));
    }
    v = std::move(out);
    err = std::move(bad);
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
    // Starts from T's defaults, not from the value now held: struct fields missing from the JSON
    // are reset, unlike those of a plain struct field.
    T e{};
    if (!Codec<T>::Read(j, e, ctx, err)) return false;
    v = std::move(e);
    return true;
  }
  static void Copy(std::optional<T>& dst, const std::optional<T>& src, const Remap& remap) {
    if (!src) { dst.reset(); return; }
    // The element's Codec copies into an existing object, so an empty destination needs one first.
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

template <>
struct Codec<JsonBox> : PlainCopy<JsonBox> {
  static Json Write(const JsonBox& v) { return *v; }
  // Assigns into the Json the box already owns, relying on its pointer never being null.
  static bool Read(const Json& j, JsonBox& v, const ReadContext&, std::string&) { *v = j; return true; }
};

/// Described plain data (ENG_STRUCT) travels as an object of its fields; missing fields keep
/// their values, unknown fields are an error.
template <class T>
concept DescribedStruct = requires { T::kIsDescribedStruct; };

namespace detail {
// These three work from the description alone, with the struct as void*; the pointer must be to
// the very type `info` describes.
bool ReadStructFields(const TypeInfo& info, void* self, const Json& j, const ReadContext& ctx, std::string& err);
Json WriteStructFields(const TypeInfo& info, const void* self);
void CopyStructFields(const TypeInfo& info, void* dst, const void* src, const Remap& remap);
}  // namespace detail

// The description is built, and entered in the type table, when one of these first runs. Field
// only stores closures and does not run them, so a struct may list a vector of its own type
// without re-entering TypeOf while it is being built.
template <DescribedStruct T>
struct Codec<T> {
  static Json Write(const T& v) { return detail::WriteStructFields(TypeOf<T>(), &v); }
  static bool Read(const Json& j, T& v, const ReadContext& ctx, std::string& err) {
    return detail::ReadStructFields(TypeOf<T>(), &v, j, ctx, err);
  }
  static void Copy(T& dst, const T& src, const Remap& remap) { detail::CopyStructFields(TypeOf<T>(), &dst, &src, remap); }
};

// ---- Codecs for references ------------------------------------------------------------------

/// References to scene objects and components travel as object paths ("/Root/Child", or
/// "prefab:<resource>" for a prefab's root); a component reference takes the first component of
/// its type on that object. References to assets travel as their resource path. null is none.
template <class T>
struct Codec<Ref<T>, std::enable_if_t<std::is_same_v<T, SceneObject> || std::is_base_of_v<Component, T>>> {
  static Json Write(const Ref<T>& r) {
    if constexpr (std::is_same_v<T, SceneObject>) return detail::WriteObjectRef(r.get());
    else return detail::WriteObjectRef(r ? &r->Owner() : nullptr);
  }
  static bool Read(const Json& j, Ref<T>& r, const ReadContext& ctx, std::string& err) {
    bool isNull = false;
    // `isNull` is tested before the pointer: it marks a deliberate none, which succeeds with a
    // null reference, while a null pointer without it is a failure.
    SceneObject* o = detail::ReadObjectRef(j, ctx, err, isNull);
    if (isNull) { r = nullptr; return true; }
    if (!o) return false;
    if constexpr (std::is_same_v<T, SceneObject>) {
      r = o;
    } else {
      T* c = o->Get<T>();
      // The object exists but lacks the component; `r` keeps its value.
      if (!c) {
        err = "object " + o->Path() + " has no " + T::kTypeName;
        return false;
      }
      r = c;
    }
    return true;
  }
  static void Copy(Ref<T>& dst, const Ref<T>& src, const Remap& remap) {
    // A reference to something inside the copied subtree moves to its copy, one to anything
    // outside stays. The remap returns a plain Object, hence the cast back, which gives null if
    // the type differs.
    T* s = src.get();
    dst = s ? dynamic_cast<T*>(remap(s)) : nullptr;
  }
};

template <class T>
struct Codec<Ref<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
  static Json Write(const Ref<T>& r) { return detail::WriteAssetRef(r.get()); }
  static bool Read(const Json& j, Ref<T>& r, const ReadContext& ctx, std::string& err) {
    bool isNull = false;
    // The wanted type goes along because a resource path alone does not say which kind of asset to
    // load.
    Asset* a = detail::ReadAssetRef(j, ctx, TypeOf<T>(), err, isNull);
    if (isNull) { r = nullptr; return true; }
    if (!a) return false;
    r = dynamic_cast<T*>(a);
    return static_cast<bool>(r);
  }
  // Copies share the asset; only scene objects and components are remapped.
  static void Copy(Ref<T>& dst, const Ref<T>& src, const Remap&) { dst = src; }
};

// ---- Static operations --------------------------------------------------------------------------

namespace statics {

// Makes a free or static member function callable with JSON arguments. An overloaded function must
// be cast to the wanted signature, since R and A are deduced from the pointer.
template <class R, class... A>
void Register(const char* className, const char* name, R (*fn)(A...)) {
  StaticOperation op;
  op.className = className;
  op.name = name;
  op.arity = sizeof...(A);
  op.call = [fn](const Json& args, const ReadContext& ctx, Json& result, std::string& err) {
    // Takes and ignores an object pointer so that CallWithJson can serve static calls as well; it
    // is passed nullptr.
    auto call = [fn](void*, A... a) -> R { return fn(std::forward<A>(a)...); };
    return detail::CallWithJson<R, A...>(call, nullptr, args, ctx, result, err);
  };
  Add(std::move(op));
}
}  // namespace statics

}  // namespace eng
