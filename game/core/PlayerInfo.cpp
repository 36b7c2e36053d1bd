// The player's profile entries in the settings store.
#include "core/PlayerInfo.h"

#include <charconv>
#include <string>
#include <variant>

#include "core/ExtendedPrefs.h"
#include "core/HashedKey.h"
#include "engine/services.h"

namespace {

constexpr std::string_view kNicknameKey = "nickname";
constexpr std::string_view kCurrentCarKey = "current_car";
constexpr std::string_view kVersionKey = "info_version";
constexpr std::string_view kFirstLaunchKey = "first_launch";
constexpr std::string_view kAdminText = "all_inclusive";
constexpr int32_t kFreshVersion = 1;
// 14 days x 86,400 seconds x 10,000,000 ticks per second.
constexpr int64_t kAdminWindowTicks = 12'096'000'000'000;  // 14 days

// prefix + carId + "_" + colorNumber in plain decimal.
std::string RewardKey(std::string_view prefix, std::string_view carId, int32_t colorNumber) {
  // Car "car7" with colour 3 under "reward_recieved_" gives "reward_recieved_car7_3". The
  // prefixes, spelling included, are part of the stored keys, so changing one loses sight of the
  // entries already saved.
  const std::string number = std::to_string(colorNumber);
  std::string key;
  key.reserve(prefix.size() + carId.size() + 1 + number.size());
  key.append(prefix).append(carId).append("_").append(number);
  return key;
}

// Hashed on the first call and kept for the program's life, so the returned reference stays valid.
// The stamp is stored under the number, not the text; another text would leave existing stamps
// unfound.
const std::string& AdminKey() {
  static const std::string key = HashedKey(kAdminText);
  return key;
}

}  // namespace

std::string PlayerInfo::Nickname() { return eng::services::Store().GetText(kNicknameKey); }

void PlayerInfo::SetNickname(std::string_view nickname) { eng::services::Store().SetText(kNicknameKey, nickname); }

std::optional<std::string> PlayerInfo::CurrentCar() {
  eng::StoredValue value = eng::services::Store().Get(kCurrentCarKey);
  // Get is used rather than GetText to tell a missing entry from an empty one: an entry that holds
  // no text gives nullopt, while the empty text left by Clear gives an engaged, empty string.
  if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
  return std::nullopt;
}

void PlayerInfo::SetCurrentCar(std::string_view carId) { eng::services::Store().SetText(kCurrentCarKey, carId); }

int64_t PlayerInfo::FirstLaunchDate() { return ExtendedPrefs::GetLong(kFirstLaunchKey, 0); }

void PlayerInfo::SetFirstLaunchDate(int64_t ticks) { ExtendedPrefs::SetLong(kFirstLaunchKey, ticks); }

int32_t PlayerInfo::Version() { return eng::services::Store().GetInt(kVersionKey, kFreshVersion); }

void PlayerInfo::SetVersion(int32_t version) { eng::services::Store().SetInt(kVersionKey, version); }

void PlayerInfo::Update(int32_t version) {
  // The stored number must be compared before SetVersion replaces it. With nothing stored Version
  // gives 1, so Update(1) on a fresh install clears nothing, while Update(2) does.
  if (version != Version()) Clear();
  SetVersion(version);
}

// Only the car selection goes; the nickname, first launch date, rewards and admin stamp outlive a
// version change.
void PlayerInfo::Clear() { SetCurrentCar(""); }

bool PlayerInfo::IsRewardRecieved(std::string_view carId, int32_t colorNumber) {
  return ExtendedPrefs::GetBool(RewardKey("reward_recieved_", carId, colorNumber));
}

void PlayerInfo::SetRewardRecieved(std::string_view carId, int32_t colorNumber, bool value) {
  ExtendedPrefs::SetBool(RewardKey("reward_recieved_", carId, colorNumber), value);
}

int64_t PlayerInfo::GetLastTimedRewardTime(std::string_view carId, int32_t colorNumber) {
  // The timed stamp has a prefix of its own, so it and the reward flag of the same car and colour
  // are separate entries, and setting one leaves the other as it was.
  return ExtendedPrefs::GetLong(RewardKey("timed_reward_recieved_", carId, colorNumber), 0);
}

void PlayerInfo::SetLastRewardTime(std::string_view carId, int32_t colorNumber, int64_t ticks) {
  ExtendedPrefs::SetLong(RewardKey("timed_reward_recieved_", carId, colorNumber), ticks);
}

bool PlayerInfo::IsAdmin() {
  // A missing stamp reads as tick 0, in the year 1, whose age is far beyond the window, so it
  // needs no branch of its own.
  const std::string stamp = eng::services::Store().GetText(AdminKey(), "0");
  int64_t since = 0;
  const char* const end = stamp.data() + stamp.size();
  const auto parsed = std::from_chars(stamp.data(), end, since);
  // The whole text must be one number that fits 64 bits: an empty text, "12x" or an overflowing
  // value means no admin.
  if (parsed.ec != std::errc() || parsed.ptr != end) return false;
  // The difference wraps like the 64-bit arithmetic the stamps were always compared with, so a
  // stamp in the future (or absurdly far away) gives a negative age and reads as inside the window.
  const uint64_t now = static_cast<uint64_t>(eng::services::UtcNowTicks());
  const auto age = static_cast<int64_t>(now - static_cast<uint64_t>(since));
  return age < kAdminWindowTicks;
}

void PlayerInfo::SetIsAdmin(bool value) {
  eng::SettingsStore& store = eng::services::Store();
  if (!value) {
    store.Delete(AdminKey());
    return;
  }
  // Only the presence of a stamp counts, not its age: an expired one also stays, until a call with
  // false deletes it.
  if (store.Has(AdminKey())) return;
  store.SetText(AdminKey(), std::to_string(eng::services::UtcNowTicks()));
}
