// The in-memory settings store, and the typed reads shared by every backend.
#include <algorithm>

#include "engine/settings_store.h"

namespace eng {

// Keeps settings in a vector sorted by key and reads them back by exact type. Every lookup goes
// through the binary search in FindKey, and Put inserts at the place it returns, which is what
// keeps the order valid. The typed getters rely only on Get, so they work for whichever backend
// implements it. While failWrites_ is set, changes return false and leave the entries alone, but
// reads still work.
int32_t SettingsStore::GetInt(std::string_view key, int32_t fallback) const {
  StoredValue v = Get(key);
  if (auto* i = std::get_if<int32_t>(&v)) return *i;
  return fallback;
}
float SettingsStore::GetFloat(std::string_view key, float fallback) const {
  StoredValue v = Get(key);
  // No conversion between types: after SetInt("volume", 1), GetFloat("volume", 0.5f) returns 0.5.
  if (auto* f = std::get_if<float>(&v)) return *f;
  return fallback;
}
std::string SettingsStore::GetText(std::string_view key, std::string_view fallback) const {
  StoredValue v = Get(key);
  // v is a local copy, so moving the text out does not disturb the store.
  if (auto* s = std::get_if<std::string>(&v)) return std::move(*s);
  return std::string(fallback);
}

namespace {
template <class Vec>
auto FindKey(Vec& entries, std::string_view key) {
  return std::lower_bound(entries.begin(), entries.end(), key,
                          [](const auto& e, std::string_view k) { return e.first < k; });
}
}  // namespace

bool MemorySettingsStore::Put(std::string_view key, StoredValue value) {
  if (failWrites_) return false;
  auto it = FindKey(entries_, key);
  // The search gives the first key not less than the one wanted: looking for "b" among "a" and "c"
  // lands on "c", hence the equality test.
  if (it != entries_.end() && it->first == key) {
    it->second = std::move(value);
  } else {
    entries_.insert(it, {std::string(key), std::move(value)});
  }
  return true;
}
bool MemorySettingsStore::SetInt(std::string_view key, int32_t value) { return Put(key, value); }
bool MemorySettingsStore::SetFloat(std::string_view key, float value) { return Put(key, value); }
bool MemorySettingsStore::SetText(std::string_view key, std::string_view value) { return Put(key, std::string(value)); }

StoredValue MemorySettingsStore::Get(std::string_view key) const {
  auto it = FindKey(entries_, key);
  if (it != entries_.end() && it->first == key) return it->second;
  return std::monostate{};
}
bool MemorySettingsStore::Has(std::string_view key) const {
  auto it = FindKey(entries_, key);
  return it != entries_.end() && it->first == key;
}
bool MemorySettingsStore::Delete(std::string_view key) {
  if (failWrites_) return false;
  auto it = FindKey(entries_, key);
  if (it != entries_.end() && it->first == key) entries_.erase(it);
  // Deleting an absent key counts as success.
  return true;
}
bool MemorySettingsStore::Clear() {
  if (failWrites_) return false;
  entries_.clear();
  return true;
}
// Returns copies in sorted order, so they stay valid after later changes.
std::vector<std::string> MemorySettingsStore::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(entries_.size());
  for (const auto& e : entries_) keys.push_back(e.first);
  return keys;
}
}  // namespace eng
