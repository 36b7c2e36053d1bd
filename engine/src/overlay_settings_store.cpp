// Reads through to a base store, writes into memory.
#include "engine/overlay_settings_store.h"

#include <algorithm>

namespace eng {

// Lookups ask the in-memory overlay first, then the set of deleted keys, and only then the base,
// so a stored value shadows the base's and a deletion hides it. Nothing here writes to the base. A
// null base becomes an empty memory store, so base_ can be used without a check.
OverlaySettingsStore::OverlaySettingsStore(std::unique_ptr<SettingsStore> base)
    : base_(base ? std::move(base) : std::make_unique<MemorySettingsStore>()) {}

bool OverlaySettingsStore::SetInt(std::string_view key, int32_t value) {
  Written(key);
  return overlay_.SetInt(key, value);
}
bool OverlaySettingsStore::SetFloat(std::string_view key, float value) {
  Written(key);
  return overlay_.SetFloat(key, value);
}
bool OverlaySettingsStore::SetText(std::string_view key, std::string_view value) {
  Written(key);
  return overlay_.SetText(key, value);
}

StoredValue OverlaySettingsStore::Get(std::string_view key) const {
  if (overlay_.Has(key)) return overlay_.Get(key);
  if (deleted_.count(key)) return std::monostate{};
  return base_->Get(key);
}

bool OverlaySettingsStore::Has(std::string_view key) const {
  return overlay_.Has(key) || (!deleted_.count(key) && base_->Has(key));
}

bool OverlaySettingsStore::Delete(std::string_view key) {
  // Only a key the base holds needs a marker, as nothing else could show through.
  if (base_->Has(key)) deleted_.insert(std::string(key));
  return overlay_.Delete(key);
}

bool OverlaySettingsStore::Clear() {
  for (const std::string& k : base_->Keys()) deleted_.insert(k);
  return overlay_.Clear();
}

std::vector<std::string> OverlaySettingsStore::Keys() const {
  std::vector<std::string> keys = overlay_.Keys();
  for (const std::string& k : base_->Keys())
    if (!deleted_.count(k)) keys.push_back(k);
  // unique drops only neighbouring duplicates, so sorting comes first: a, b plus b, c ends as a,
  // b, c.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

}  // namespace eng
