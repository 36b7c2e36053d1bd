// The wallet: loading and verifying the signed balance, changing it, and its coin sound.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "GameTypes.h"
#include "core/PlayerMoney.h"
#include "core/Utilities.h"
#include "engine/audio.h"
#include "engine/runtime.h"
#include "support/test_support.h"

namespace {

// MD5 of "0" followed by the default salt, computed outside the program. Every install signed its
// balance with this salt, so a change here means every stored balance would be reset.
constexpr const char* kDigestOfZero = "7c0931ae76985aeb339144580edfe8fb";

// Runs the wallet inside a real engine runtime. A test leaves the store empty or plants a balance
// with its digest, StartWallet creates an object and runs one frame, and the wallet's balance is
// then compared with the two stored entries. The salt and the digest's key name are shared,
// writable strings in Utilities, so the fixture saves them at construction and puts them back for
// the next test.
class PlayerMoneyTest : public CoreFixture {
protected:
  PlayerMoneyTest() {
    RegisterGameTypes();
    runtime_ = std::make_unique<eng::Runtime>(eng::RuntimeConfig{testsupport::GameContentDir()});
  }
  // The runtime goes first, while the store and clock of the base class still exist. Restoring
  // here also works when a failed ASSERT has ended the test early.
  ~PlayerMoneyTest() override {
    runtime_.reset();
    Utilities::randomString = savedSalt_;
    Utilities::moneyVerifyField = savedVerifyField_;
  }

  /// A wallet on a new object, started by one frame (which loads the balance).
  PlayerMoney& StartWallet(bool withSound = false) {
    eng::SceneObject& o = runtime_->CreateObject("Wallet");
    PlayerMoney& wallet = o.Add<PlayerMoney>();
    // This must be set before the frame, because the wallet decides at its start whether to add an
    // audio source.
    wallet.withSound = withSound;
    runtime_->Frame(0);
    return wallet;
  }

  // Without a digest, this plants a balance that nothing vouches for.
  void StoreBalance(int32_t money, std::optional<std::string> digest) {
    store.SetInt("money", money);
    if (digest) store.SetText(Utilities::moneyVerifyField, *digest);
  }
  // The unusual default keeps an absent entry from passing as a stored 0.
  int32_t StoredMoney() const { return store.GetInt("money", -12345); }
  std::string StoredDigest() const { return store.GetText(Utilities::moneyVerifyField); }

private:
  std::unique_ptr<eng::Runtime> runtime_;
  std::string savedSalt_ = Utilities::randomString;
  std::string savedVerifyField_ = Utilities::moneyVerifyField;
};

TEST_F(PlayerMoneyTest, DigestOfZeroWithTheDefaultSaltIsStable) {
  // Tests that compute their expected digest with Md5Sum would follow a changed salt unnoticed;
  // this fixed text does not.
  EXPECT_EQ(Utilities::Md5Sum("0"), kDigestOfZero);
  EXPECT_EQ(Utilities::moneyVerifyField.size(), 10u);
}

TEST_F(PlayerMoneyTest, FreshInstallWritesNothingUntilTheFirstChange) {
  PlayerMoney& wallet = StartWallet();
  EXPECT_EQ(wallet.GetMoney(), 0);
  EXPECT_TRUE(store.Keys().empty());

  wallet.AddMoney(25, false);
  EXPECT_EQ(wallet.GetMoney(), 25);
  EXPECT_EQ(StoredMoney(), 25);
  EXPECT_EQ(StoredDigest(), Utilities::Md5Sum("25"));
  // The two keys are the balance and its digest.
  EXPECT_EQ(store.Keys().size(), 2u);
}

TEST_F(PlayerMoneyTest, StoredBalanceCountsOnlyWithItsDigest) {
  struct Case {
    const char* name;
    int32_t stored;
    std::optional<std::string> digest;
    int32_t expected;
  };
  const Case cases[] = {
      {"signed", 120, Utilities::Md5Sum("120"), 120},
      {"signed negative", -40, Utilities::Md5Sum("-40"), -40},
      {"digest absent", 120, std::nullopt, 0},
      {"edited by hand", 9999, Utilities::Md5Sum("120"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.Clear();
    StoreBalance(c.stored, c.digest);
    EXPECT_EQ(StartWallet().GetMoney(), c.expected);
    // A rejected balance is not merely ignored: 0 is written back with a matching digest, whereas
    // a fresh install writes nothing at start.
    if (c.expected == 0) {
      EXPECT_EQ(StoredMoney(), 0);
      EXPECT_EQ(StoredDigest(), kDigestOfZero);
    } else {
      EXPECT_EQ(StoredMoney(), c.stored);
      EXPECT_EQ(StoredDigest(), *c.digest);
    }
  }
}

TEST_F(PlayerMoneyTest, NegativeBalanceIsSignedOverItsMinusSign) {
  PlayerMoney& wallet = StartWallet();
  wallet.AddMoney(30, false);
  // 30 - 70 gives -40: the balance is not stopped at zero.
  wallet.AddMoney(-70, false);
  EXPECT_EQ(wallet.GetMoney(), -40);
  EXPECT_EQ(StoredMoney(), -40);
  EXPECT_EQ(StoredDigest(), Utilities::Md5Sum("-40"));
  EXPECT_EQ(StartWallet().GetMoney(), -40);  // the next start trusts it
}

// A wrap would make a debit at the lowest balance a fortune (and a reward at the highest a debt).
TEST_F(PlayerMoneyTest, BalanceIsHeldAtThe32BitLimits) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t start, add, expected;
    const char* text;
  };
  // The limit applies to the sum, not to the amount added: the highest balance plus the lowest
  // amount is -1, which fits and is kept exactly. Twice the lowest value does not fit and stays at
  // the lowest.
  const Case cases[] = {
      {kMax, 1, kMax, "2147483647"},
      {kMin, -1, kMin, "-2147483648"},
      {kMin, kMin, kMin, "-2147483648"},
      {kMax, kMin, -1, "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    store.Clear();
    // The starting balance needs a valid digest, or the wallet would reset it to 0 before the
    // addition.
    StoreBalance(c.start, Utilities::Md5Sum(std::to_string(c.start)));
    PlayerMoney& wallet = StartWallet();
    ASSERT_EQ(wallet.GetMoney(), c.start);
    wallet.AddMoney(c.add, false);
    EXPECT_EQ(wallet.GetMoney(), c.expected);
    EXPECT_EQ(StoredDigest(), Utilities::Md5Sum(c.text));
  }
}

TEST_F(PlayerMoneyTest, CoinSoundNeedsBothSwitches) {
  struct Case {
    bool withSound, sound;
    int plays;
  };
  const Case cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}, {false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "withSound=" << c.withSound << " sound=" << c.sound);
    PlayerMoney& wallet = StartWallet(c.withSound);
    const std::vector<eng::AudioSource*> sources = wallet.Owner().GetAll<eng::AudioSource>();
    // This also guards the access to sources[0] below. Each row starts a new wallet, so its source
    // has no earlier plays.
    ASSERT_EQ(sources.size(), c.withSound ? 1u : 0u);
    wallet.AddMoney(5, c.sound);
    if (c.withSound) {
      EXPECT_EQ(sources[0]->PlayCount(), c.plays);
    }
  }
}

TEST_F(PlayerMoneyTest, CoinSoundIsSetUpSilentAtStart) {
  // StartWallet would run the frame before clickSound could be set, so the steps are done by hand.
  // They go through Runtime::Current() because runtime_ is private to the fixture.
  eng::SceneObject& o = eng::Runtime::Current()->CreateObject("Wallet");
  PlayerMoney& wallet = o.Add<PlayerMoney>();
  wallet.withSound = true;
  wallet.clickSound = "Sounds/coin";
  eng::Runtime::Current()->Frame(0);

  const eng::AudioSource* coin = o.Get<eng::AudioSource>();
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(coin->clip, "Sounds/coin");
  EXPECT_FALSE(coin->playOnAwake);
  EXPECT_EQ(coin->PlayCount(), 0);
  EXPECT_FALSE(coin->IsPlaying());
}

// The salt and the key name are fixed for good: either changing resets every stored balance.
TEST_F(PlayerMoneyTest, ChangedSaltOrVerifyKeyResetsTheBalance) {
  struct Case {
    const char* name;
    // A pointer to the shared string lets one loop replace either constant in place.
    std::string* constant;
    const char* replacement;
  };
  const Case cases[] = {
      {"salt", &Utilities::randomString, "Zz9Yy8Xx7W"},
      {"verify key", &Utilities::moneyVerifyField, "Qq1Ww2Ee3R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.Clear();
    // The copy is put back at the end of the row, so the second row changes the key name alone.
    const std::string original = *c.constant;
    StartWallet().AddMoney(500, false);
    *c.constant = c.replacement;
    // With a new salt the stored digest no longer matches; with a new key name no digest is found.
    // Both lead to the same reset.
    EXPECT_EQ(StartWallet().GetMoney(), 0);
    EXPECT_EQ(StoredMoney(), 0);
    // Both sides use the replaced constant, so the reset balance is signed under the new salt or
    // stored under the new key.
    EXPECT_EQ(StoredDigest(), Utilities::Md5Sum("0"));
    *c.constant = original;
  }
}

}  // namespace
