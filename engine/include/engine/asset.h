/// Data assets: authored objects loaded from the content folder by resource path ("Content/Content"),
/// cached for the life of the runtime unless unloaded.
#pragma once

#include <string>

#include "engine/reflect.h"

namespace eng {

class Asset : public Object {
public:
  using Base = Object;
  static constexpr const char* kTypeName = "Asset";
  virtual const TypeInfo& Type() const;
  /// The resource path it was loaded from; empty for an asset made in code.
  const std::string& ResourcePath() const { return resourcePath_; }

private:
  friend class Runtime;
  std::string resourcePath_;
};

template <>
const TypeInfo& TypeOf<Asset>();

namespace detail {
Asset* ReadAssetRef(const Json& j, const ReadContext& ctx, const TypeInfo& type, std::string& err, bool& isNull);
Json WriteAssetRef(const Asset* a);
}  // namespace detail

template <class T>
struct Codec<Ref<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
  static Json Write(const Ref<T>& r) { return detail::WriteAssetRef(r.get()); }
  static bool Read(const Json& j, Ref<T>& r, const ReadContext& ctx, std::string& err) {
    bool isNull = false;
    Asset* a = detail::ReadAssetRef(j, ctx, TypeOf<T>(), err, isNull);
    if (isNull) { r = nullptr; return true; }
    if (!a) return false;
    r = dynamic_cast<T*>(a);
    return static_cast<bool>(r);
  }
  static void Copy(Ref<T>& dst, const Ref<T>& src, const Remap&) { dst = src; }
};

}  // namespace eng
