/// Settings store: the persistent key-value store of the game. Each text key holds exactly one
/// 32-bit signed integer, one 32-bit float or one text (UTF-8). Every value the game keeps across
/// launches lives here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace eng {

/// One stored value; std::monostate means "no value under that key".
using StoredValue = std::variant<std::monostate, int32_t, float, std::string>;

/// The store's contract. Writes return false when the backend could not keep the value (nothing is
/// changed then); a write that returned true is durable for durable backends. Reads never fail:
/// an absent key, or a key holding a value of another kind, gives the caller's default.
/// All calls come from the main thread.
class SettingsStore {
public:
  virtual ~SettingsStore() = default;

  virtual bool SetInt(std::string_view key, int32_t value) = 0;
  virtual bool SetFloat(std::string_view key, float value) = 0;
  virtual bool SetText(std::string_view key, std::string_view value) = 0;
  /// The value under key, or std::monostate when absent.
  virtual StoredValue Get(std::string_view key) const = 0;
  virtual bool Has(std::string_view key) const = 0;
  /// Removes the key; true when the store is consistent afterwards (absent keys are fine).
  virtual bool Delete(std::string_view key) = 0;
  /// Removes every key.
  virtual bool Clear() = 0;
  /// Every key, sorted, for diagnostics and the console's dump.
  virtual std::vector<std::string> Keys() const = 0;

  int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0.0f) const;
  std::string GetText(std::string_view key, std::string_view fallback = {}) const;
};

/// A store kept in memory only, for tests and for a game that could not open its durable store.
/// `FailWrites` makes every later write fail, to exercise the callers' error paths.
class MemorySettingsStore final : public SettingsStore {
public:
  bool SetInt(std::string_view key, int32_t value) override;
  bool SetFloat(std::string_view key, float value) override;
  bool SetText(std::string_view key, std::string_view value) override;
  StoredValue Get(std::string_view key) const override;
  bool Has(std::string_view key) const override;
  bool Delete(std::string_view key) override;
  bool Clear() override;
  std::vector<std::string> Keys() const override;

  void FailWrites(bool fail) { failWrites_ = fail; }

private:
  bool Put(std::string_view key, StoredValue value);
  std::vector<std::pair<std::string, StoredValue>> entries_;  // sorted by key
  bool failWrites_ = false;
};

/// Whether the player's progress is being kept, for the screens to say so: the host sets
/// `unsavedReason` (a sentence for the player) when the profile could not be opened and the game
/// runs on a memory store. Held as the runtime's Single<StoreStatus>(); empty while all is well.
struct StoreStatus {
  std::string unsavedReason;
};

/// Opens (or creates) the durable store at `path`. A file that is not a readable store is moved
/// aside to `path` + ".broken-<n>" (never overwritten), an error is logged, and a fresh store is
/// started. Returns null only when no store can be created at that path at all.
std::unique_ptr<SettingsStore> OpenDurableSettingsStore(const std::string& path);

/// The default place of the store: $XDG_DATA_HOME/zevdrive/settings.db, else
/// ~/.local/share/zevdrive/settings.db. The folder is created when missing.
std::string DefaultSettingsStorePath();

}  // namespace eng
