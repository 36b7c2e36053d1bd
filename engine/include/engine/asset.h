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

}  // namespace eng
