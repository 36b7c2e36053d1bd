// The garage's parts screen on the real garage, worked through the console as a player works it:
// what it takes the place of, leaving it after trying on a locked part, buying, and the keys.
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "core/PlayerMoney.h"
#include "garage/PartsTuning.h"

namespace {

constexpr const char* kParts = "/Canvas/Parts";
constexpr const char* kSpoilers = "/Canvas/Parts/Box/Categories/Cells/Category3";
constexpr const char* kTallSpoilerCell = "/Canvas/Parts/Box/Choices/Cells/Part2";  // 900, locked at first
constexpr const char* kDuckSpoilerCell = "/Canvas/Parts/Box/Choices/Cells/Part1";  // open at first
// The first car (Comet, parts number 0) as the garage shows it.
constexpr const char* kComet = "/GarageWorld/Turntable/Cars/Comet";

class PartsScreenTest : public flowtest::GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    if (HasFatalFailure()) return;
    Run("scene load Garage");
    Run("step 3");
  }
  bool Active(const std::string& path) { return Run("active " + path).get<bool>(); }
  void Open() {
    Run("click /Canvas/CarButtons/BtnParts");
    Run("step 1");
  }
  /// The spoiler category's digit of the stored choice of car 0.
  char StoredSpoiler() { return host.Store().GetText("InstalledParts0", "?????????").at(3); }
  bool SpoilerShown(int part) { return Active(std::string(kComet) + "/Tuning/Spoiler/Part" + std::to_string(part) + "/Shape"); }
  TuningController& Tuning() { return *host.World().FindFirst<TuningController>(); }
};

TEST_F(PartsScreenTest, ItTakesThePlaceOfTheGaragesControlsWhileOpenAndFollowsThePagedCar) {
  // A first launch just now: the next car opens only in a day.
  Run("clock set 638000000000000000");
  Run("static PlayerInfo SetFirstLaunchDate 638000000000000000");
  Run("scene load Garage");
  Run("step 3");
  ASSERT_EQ(Run("text /Canvas/Header/CarName"), "Comet");
  Open();
  EXPECT_TRUE(Active(kParts));
  for (const char* covered : {"/Canvas/Tuning", "/Canvas/BtnMenu", "/Canvas/CarButtons"}) EXPECT_FALSE(Active(covered)) << covered;
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(Active("/Canvas/Parts/Box/Categories/Cells/Category" + std::to_string(i))) << i;
  // The next car cannot be driven yet: paging to it keeps the drive buttons away, open or not.
  Run("click /Canvas/BtnNext");
  Run("step 1");
  ASSERT_EQ(Run("text /Canvas/Header/CarName"), "Breeze");
  EXPECT_EQ(Tuning().carIndex, 1) << "the screen tunes the car on show";
  EXPECT_FALSE(Active("/Canvas/CarButtons"));
  Run("click /Canvas/Parts/BtnBack");
  Run("step 1");
  EXPECT_FALSE(Active(kParts));
  EXPECT_TRUE(Active("/Canvas/Tuning"));
  EXPECT_TRUE(Active("/Canvas/BtnMenu"));
  EXPECT_FALSE(Active("/Canvas/CarButtons")) << "a car that may not be driven offers no drive";
  Run("click /Canvas/BtnPrev");
  Run("step 1");
  EXPECT_TRUE(Active("/Canvas/CarButtons"));
}

// However the screen is left, a locked part only tried on is not what is stored: the open one
// installed before it is, and (while the car stays on show) it is what the car shows again.
TEST_F(PartsScreenTest, LeavingAfterTryingOnALockedPartKeepsTheInstalledOne) {
  struct Way {
    const char* name;
    std::vector<std::string> lines;
    bool sameCar;
  };
  const Way ways[] = {{"the back button", {"click /Canvas/Parts/BtnBack"}, true},
                      {"the back key", {"input menu_back 1 1"}, true},
                      {"paging to the next car", {"click /Canvas/BtnNext"}, false}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    host.Store().Delete("InstalledParts0");
    Run("scene load Garage");
    Run("step 3");
    Open();
    Run(std::string("click ") + kSpoilers);
    Run(std::string("click ") + kDuckSpoilerCell);
    Run(std::string("click ") + kTallSpoilerCell);
    Run("step 1");
    ASSERT_TRUE(SpoilerShown(2)) << "a locked part is tried on";
    ASSERT_TRUE(Active("/Canvas/Parts/BtnBuy"));
    for (const std::string& line : way.lines) Run(line);
    Run("step 1");
    EXPECT_EQ(StoredSpoiler(), '1');
    if (!way.sameCar) continue;
    EXPECT_FALSE(Active(kParts));
    EXPECT_TRUE(SpoilerShown(1));
    EXPECT_FALSE(SpoilerShown(2));
  }
}

TEST_F(PartsScreenTest, BuyingTakesThePriceOnlyWhenTheWalletHoldsIt) {
  struct Purse {
    int32_t money;
    bool bought;
  };
  for (const Purse& purse : {Purse{899, false}, Purse{900, true}, Purse{5000, true}}) {
    SCOPED_TRACE(purse.money);
    host.Store().Delete("LockedParts03");
    host.Store().Delete("InstalledParts0");
    Run("scene load Garage");
    Run("step 3");
    PlayerMoney& wallet = *host.World().FindFirst<PlayerMoney>();
    wallet.AddMoney(purse.money - wallet.GetMoney(), false);
    Open();
    Run(std::string("click ") + kSpoilers);
    Run(std::string("click ") + kTallSpoilerCell);
    Run("click /Canvas/Parts/BtnBuy");
    Run("step 1");
    EXPECT_EQ(wallet.GetMoney(), purse.bought ? purse.money - 900 : purse.money);
    EXPECT_EQ(host.Store().GetText("LockedParts03", "absent"), purse.bought ? "111000000" : "absent");
    EXPECT_EQ(Active(std::string(kTallSpoilerCell) + "/Lock"), !purse.bought);
    EXPECT_EQ(Active("/Canvas/Parts/Installed"), purse.bought);
    Run("click /Canvas/Parts/BtnBack");
    Run("step 1");
    EXPECT_EQ(StoredSpoiler(), purse.bought ? '2' : '0');
    EXPECT_EQ(SpoilerShown(2), purse.bought);
  }
}

TEST_F(PartsScreenTest, KeysAndThePadWorkIt) {
  Open();
  // The first category takes the selection as the screen opens; three steps right is the spoilers.
  for (int i = 0; i < 3; ++i) {
    Run("input menu_right 1 1");
    Run("step 2");
  }
  Run("input menu_confirm 1 1");
  Run("step 2");
  EXPECT_EQ(Tuning().curCategoryIndex, 3);
  EXPECT_TRUE(Active(kDuckSpoilerCell));
  Run("input menu_back 1 1");
  Run("step 2");
  EXPECT_FALSE(Active(kParts));
  EXPECT_EQ(Run("scene current").at("name"), "Garage") << "the back key leaves the screen, not the garage";
}

}  // namespace
