// The player's profile entries: their keys, defaults and the admin window.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "CoreFixture.h"
#include "core/HashedKey.h"
#include "core/PlayerInfo.h"

namespace {

// Checks the static PlayerInfo functions from both sides of the bound store: entries are written
// through PlayerInfo and looked up under their literal keys, or planted in the store and read
// through PlayerInfo. Ages are counted in clock ticks, with this constant as one day. The manual
// clock moves only when a test advances it, so limits can be checked to a single tick.
constexpr int64_t kDay = 24 * eng::kTicksPerHour;

class PlayerInfoTest : public CoreFixture {
protected:
  // A fixed start, 20,000 days after the Unix epoch, leaves room for stamps a year in the past.
  PlayerInfoTest() { clock.Set(eng::kUnixEpochTicks + 20'000 * kDay); }
};

TEST_F(PlayerInfoTest, FreshProfile) {
  EXPECT_EQ(PlayerInfo::Nickname(), "");
  EXPECT_EQ(PlayerInfo::CurrentCar(), std::nullopt);
  EXPECT_EQ(PlayerInfo::FirstLaunchDate(), 0);
  EXPECT_EQ(PlayerInfo::Version(), 1);
  EXPECT_FALSE(PlayerInfo::IsRewardRecieved("car7", 3));
  EXPECT_EQ(PlayerInfo::GetLastTimedRewardTime("car7", 3), 0);
  EXPECT_FALSE(PlayerInfo::IsAdmin());
  // Reading a default must not store it.
  EXPECT_TRUE(store.Keys().empty());
}

// The keys are shared with every earlier install, so they are checked as stored.
TEST_F(PlayerInfoTest, EntriesUnderTheirKeys) {
  // Every hex digit differs, so swapped halves would show. The low half has its top bit set and is
  // stored as a negative integer.
  const int64_t ticks = int64_t{0x0123456789ABCDEF};
  PlayerInfo::SetNickname("Ace");
  PlayerInfo::SetCurrentCar("car7");
  PlayerInfo::SetFirstLaunchDate(ticks);
  PlayerInfo::SetRewardRecieved("car7", 3, true);
  PlayerInfo::SetLastRewardTime("car7", -2, ticks);

  EXPECT_EQ(store.GetText("nickname"), "Ace");
  EXPECT_EQ(store.GetText("current_car"), "car7");
  EXPECT_EQ(store.GetInt("first_launch_lowBits"), static_cast<int32_t>(0x89ABCDEFu));
  EXPECT_EQ(store.GetInt("first_launch_highBits"), 0x01234567);
  EXPECT_EQ(store.GetInt("reward_recieved_car7_3"), 1);
  EXPECT_TRUE(store.Has("timed_reward_recieved_car7_-2_lowBits"));
  EXPECT_TRUE(store.Has("timed_reward_recieved_car7_-2_highBits"));

  EXPECT_EQ(PlayerInfo::Nickname(), "Ace");
  EXPECT_EQ(PlayerInfo::CurrentCar(), "car7");
  EXPECT_EQ(PlayerInfo::FirstLaunchDate(), ticks);
  EXPECT_TRUE(PlayerInfo::IsRewardRecieved("car7", 3));
  EXPECT_FALSE(PlayerInfo::IsRewardRecieved("car7", 4));
  EXPECT_EQ(PlayerInfo::GetLastTimedRewardTime("car7", -2), ticks);

  PlayerInfo::SetRewardRecieved("car7", 3, false);
  // The default of -1 proves that clearing a reward stores 0 instead of removing the key.
  EXPECT_EQ(store.GetInt("reward_recieved_car7_3", -1), 0);
}

TEST_F(PlayerInfoTest, RewardMarkIsOnlyTheInteger1) {
  for (int32_t stored : {0, 1, 2, -1}) {
    SCOPED_TRACE(stored);
    store.SetInt("reward_recieved_car7_0", stored);
    EXPECT_EQ(PlayerInfo::IsRewardRecieved("car7", 0), stored == 1);
  }
}

TEST_F(PlayerInfoTest, UpdateClearsTheCurrentCarOnlyForAnotherVersion) {
  PlayerInfo::SetCurrentCar("car7");
  // A fresh profile already counts as version 1, so this keeps the car but still writes the
  // version.
  PlayerInfo::Update(1);
  EXPECT_EQ(PlayerInfo::CurrentCar(), "car7");
  EXPECT_EQ(store.GetInt("info_version"), 1);

  PlayerInfo::Update(2);
  // The cleared car is an empty text, not the nullopt of a fresh profile.
  EXPECT_EQ(PlayerInfo::CurrentCar(), "");
  EXPECT_EQ(PlayerInfo::Version(), 2);

  PlayerInfo::SetCurrentCar("car8");
  PlayerInfo::Update(2);
  EXPECT_EQ(PlayerInfo::CurrentCar(), "car8");
}

TEST_F(PlayerInfoTest, AdminWindowLastsFourteenDays) {
  const int64_t now = clock.UtcNowTicks();
  struct Case {
    const char* name;
    std::optional<std::string> stamp;
    bool expected;
  };
  // The window is open while now minus stamp is below 14 days. A future stamp gives a negative
  // age, so it counts. Subtracting the lowest 64-bit value wraps to a negative age too, so that
  // stamp also counts. Text must be a number to its last character.
  const Case cases[] = {
      {"nothing stored", std::nullopt, false},
      {"13 days old", std::to_string(now - 13 * kDay), true},
      {"one tick short of 14 days", std::to_string(now - 14 * kDay + 1), true},
      {"exactly 14 days", std::to_string(now - 14 * kDay), false},
      {"a year old", std::to_string(now - 365 * kDay), false},
      {"in the future", std::to_string(now + eng::kTicksPerHour), true},
      {"far past wraps like 64-bit arithmetic", std::to_string(std::numeric_limits<int64_t>::min()), true},
      {"not a number", "soon", false},
      {"trailing junk", std::to_string(now) + "x", false},
      {"empty", "", false},
  };
  const std::string key = HashedKey("all_inclusive");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.Clear();
    if (c.stamp) store.SetText(key, *c.stamp);
    EXPECT_EQ(PlayerInfo::IsAdmin(), c.expected);
  }
}

TEST_F(PlayerInfoTest, AdminStampIsKeptUntilCleared) {
  const std::string key = HashedKey("all_inclusive");
  const int64_t first = clock.UtcNowTicks();
  PlayerInfo::SetIsAdmin(true);
  EXPECT_EQ(store.GetText(key), std::to_string(first));
  EXPECT_FALSE(store.Has("all_inclusive"));

  clock.Advance(10 * kDay);
  PlayerInfo::SetIsAdmin(true);  // keeps the first stamp
  EXPECT_EQ(store.GetText(key), std::to_string(first));
  // Ten and four days make exactly 14 since the first stamp. Had the second call renewed it, the
  // age would be 4 days and the window still open.
  clock.Advance(4 * kDay);
  EXPECT_FALSE(PlayerInfo::IsAdmin());

  PlayerInfo::SetIsAdmin(false);
  EXPECT_FALSE(store.Has(key));
  // Clearing removed the old stamp, so this call stores the current time.
  PlayerInfo::SetIsAdmin(true);
  EXPECT_TRUE(PlayerInfo::IsAdmin());
  EXPECT_EQ(store.GetText(key), std::to_string(clock.UtcNowTicks()));
}

}  // namespace
