// The garage's daily colour through the console on the manual clock: a day after the first visit it
// opens, is stored open, and its pop-up fades in and closes itself.
#include <gtest/gtest.h>

#include <string>

#include "engine/clock.h"
#include "support/game_fixture.h"

namespace {

constexpr int64_t kNow = 638000000000000000;
constexpr const char* kPopup = "/Canvas/DailyPopup";

class DailyColour : public testsupport::GameFixture {
protected:
  bool Shown(const std::string& path) { return Run("active " + path).get<bool>(); }
  eng::Json Pref(const std::string& key) { return Run("prefs get " + key); }
};

TEST_F(DailyColour, OpensADayAfterTheFirstVisitWithItsPopup) {
  Run("clock set " + std::to_string(kNow));
  Run("scene load Garage");
  Run("step 2");
  const eng::Json due = Pref("LastPlayTime_0_6");
  ASSERT_TRUE(due.is_object()) << "the first visit starts the day";
  EXPECT_FALSE(Shown(kPopup));

  // Leaving and coming back does not move the day on.
  Run("scene load Menu");
  Run("clock add " + std::to_string(20 * eng::kTicksPerHour));
  Run("scene load Garage");
  Run("step 2");
  EXPECT_EQ(Pref("LastPlayTime_0_6"), due);
  EXPECT_FALSE(Shown(kPopup));
  EXPECT_TRUE(Pref("ColorState_0_6").is_null());

  Run("clock add " + std::to_string(4 * eng::kTicksPerHour));
  Run("step 2");
  EXPECT_TRUE(Shown(kPopup));
  EXPECT_EQ(Run("text /Canvas/DailyPopup/Message"), "A new colour is yours!");
  EXPECT_EQ(Pref("ColorState_0_6")["value"], 0);
  Run("wait 6");
  EXPECT_FALSE(Shown(kPopup)) << "the pop-up closes itself";

  // Open for good: the next visit shows no pop-up.
  Run("scene load Menu");
  Run("scene load Garage");
  Run("wait 1");
  EXPECT_FALSE(Shown(kPopup));
}

TEST_F(DailyColour, AColourOpenedMeanwhileSomeOtherWayShowsNoPopup) {
  Run("clock set " + std::to_string(kNow));
  Run("scene load Garage");
  Run("step 2");
  // A bonus armed again on a colour that is open (buying the car re-arms it).
  Run("prefs set ColorState_0_6 int 0");
  Run("call /DailyColour DailyBonus PlayerBuyedCar");
  Run("clock add " + std::to_string(25 * eng::kTicksPerHour));
  Run("step 2");
  EXPECT_FALSE(Shown(kPopup));
}

}  // namespace
