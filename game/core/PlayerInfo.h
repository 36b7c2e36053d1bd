// The player's profile: static accessors over its settings-store entries, nothing cached.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// Every accessor reads or writes the settings store at once. Time stamps are ticks (100 ns
/// units since 0001-01-01 UTC). carId is the id of a catalogue car; colorNumber is its colour's index.
class PlayerInfo {
public:
  /// The display name; empty when none was set.
  static std::string Nickname();
  static void SetNickname(std::string_view nickname);

  /// The id of the selected car; nullopt when none was ever stored (Clear stores the empty text).
  static std::optional<std::string> CurrentCar();
  static void SetCurrentCar(std::string_view carId);

  /// Ticks of the first start of the menu; 0 until stamped.
  static int64_t FirstLaunchDate();
  static void SetFirstLaunchDate(int64_t ticks);

  /// The profile version; 1 on a fresh install.
  static int32_t Version();
  /// Moves the profile to version, clearing it first when that differs from the stored one.
  static void Update(int32_t version);
  /// Forgets the selected car (stores the empty text).
  static void Clear();

  /// Whether that colour of that car was unlocked by a reward.
  static bool IsRewardRecieved(std::string_view carId, int32_t colorNumber);
  static void SetRewardRecieved(std::string_view carId, int32_t colorNumber, bool value);

  /// Ticks when that timed colour was last unlocked; 0 when never.
  static int64_t GetLastTimedRewardTime(std::string_view carId, int32_t colorNumber);
  static void SetLastRewardTime(std::string_view carId, int32_t colorNumber, int64_t ticks);

  /// True within 14 days after the admin window was opened (and for a stamp in the future).
  static bool IsAdmin();
  /// true opens the window unless one is already stamped, which keeps its first stamp;
  /// false removes the stamp, so a later true starts a new window.
  static void SetIsAdmin(bool value);

private:
  static void SetVersion(int32_t version);
};
