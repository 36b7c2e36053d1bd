/// A settings store that reads through to another one and keeps its own writes in memory: the
/// game runs on a profile it must not change (one written by a newer build), and nothing it does
/// reaches the file.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "engine/settings_store.h"

namespace eng {

class OverlaySettingsStore final : public SettingsStore {
public:
  /// Takes the store it reads through to; `base` is never written.
  explicit OverlaySettingsStore(std::unique_ptr<SettingsStore> base);

  bool SetInt(std::string_view key, int32_t value) override;
  bool SetFloat(std::string_view key, float value) override;
  bool SetText(std::string_view key, std::string_view value) override;
  StoredValue Get(std::string_view key) const override;
  bool Has(std::string_view key) const override;
  bool Delete(std::string_view key) override;
  bool Clear() override;
  std::vector<std::string> Keys() const override;

  const SettingsStore& Base() const { return *base_; }

private:
  void Written(std::string_view key) { deleted_.erase(std::string(key)); }
  std::unique_ptr<SettingsStore> base_;
  MemorySettingsStore overlay_;
  std::set<std::string, std::less<>> deleted_;  // keys of the base this run deleted
};

}  // namespace eng
