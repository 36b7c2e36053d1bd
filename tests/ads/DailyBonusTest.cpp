// The daily colour's timer on a manual clock, the date texts it stores and reads, and the timed
// pop-up's fades.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "ads/DailyBonus.h"
#include "ads/TimedPopup.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "engine/ui.h"
#include "support/test_support.h"

namespace {

constexpr int64_t kHour = eng::kTicksPerHour;
constexpr int64_t kDay = 24 * kHour;
// 2026-12-25 23:30:00 UTC: half an hour before midnight.
const int64_t kLateEvening = *ParseBonusDate("2026-12-25T23:30:00Z");

// The clock starts at 23:30:00 on 25 December, so a first check stores 23:30:00 on the 26th and
// one hour of advance already crosses midnight. The store is empty for each test.
class DailyBonusTest : public ::testing::Test {
protected:
  DailyBonusTest() {
    eng::log::SetEcho(false);
    clock.Set(kLateEvening);
  }
  ~DailyBonusTest() override { eng::log::SetEcho(true); }

  /// A bonus for car and colour, set up and started as a scene would.
  DailyBonus& Bonus(int32_t car, int32_t color) {
    eng::SceneObject& o = rt.CreateObject("Colour");
    // The object is off while the component is added and filled in, so the car and colour numbers
    // are in place before it becomes active. The one frame afterwards runs before the caller looks
    // at the result.
    o.SetActive(false);
    DailyBonus& b = o.Add<DailyBonus>();
    b.carNum = car;
    b.colorNum = color;
    o.SetActive(true);
    rt.Frame(0.02);
    return b;
  }
  std::string Stored(int32_t car, int32_t color) { return store.GetText(DailyBonus::LastPlayTimeKey(car, color)); }

  // Declaration order matters: the binding refers to the store and the clock, so both must be
  // built before it and outlive it. The runtime comes last and is destroyed first, while the
  // services are still bound.
  eng::MemorySettingsStore store;
  eng::ManualClock clock;
  eng::services::Binding binding{store, clock};
  eng::LogCapture log;
  eng::Runtime rt{eng::RuntimeConfig{testsupport::GameContentDir()}};
};

TEST_F(DailyBonusTest, TheDayIsFixedByTheFirstCheckAcrossMidnightAndAClockSetBack) {
  DailyBonus& b = Bonus(0, 2);
  ASSERT_TRUE(b.IsReached());
  EXPECT_EQ(Stored(0, 2), "2026-12-26T23:30:00Z");
  struct Step {
    const char* what;
    // Relative to the row before, and negative when the clock is set back.
    int64_t advance;       // ticks the clock moves before the check
    // Goes below zero once the moment has passed; it is not clamped.
    int64_t remaining;     // ticks left after the check
    const char* stored;    // the stored text after it
  };
  const Step steps[] = {
      {"past midnight", kHour, 23 * kHour, "2026-12-26T23:30:00Z"},
      {"a later check keeps the moment", 11 * kHour, 12 * kHour, "2026-12-26T23:30:00Z"},
      {"due", 12 * kHour, 0, "2026-12-26T23:30:00Z"},
      {"past due", kHour, -kHour, "2026-12-26T23:30:00Z"},
      // Set back three days: the stored moment lies four days ahead; a day from now is the most.
      {"clock set back", -3 * kDay, kDay, "2026-12-25T00:30:00Z"},
      {"forward again", 2 * kHour, 22 * kHour, "2026-12-25T00:30:00Z"},
      {"back within the day", -kHour, 23 * kHour, "2026-12-25T00:30:00Z"},
  };
  // Rows build on each other, so their order matters. The clock reads 00:30 on the 27th at "past
  // due"; three days back makes it 00:30 on the 24th, and the check pulls the stored moment in to
  // 00:30 on the 25th.
  for (const Step& s : steps) {
    clock.Advance(s.advance);
    b.Check();
    EXPECT_EQ(b.GetRemainingTime(), s.remaining) << s.what;
    // Exactly zero ticks left already counts as due.
    EXPECT_EQ(b.IsDue(), s.remaining <= 0) << s.what;
    EXPECT_EQ(Stored(0, 2), s.stored) << s.what;
  }
}

TEST_F(DailyBonusTest, TheFirstCheckIsJustUnderADayAwayAndSharedByTheSameColour) {
  clock.Advance(eng::kTicksPerSecond / 2);  // half a second past: the stored text keeps whole seconds
  DailyBonus& first = Bonus(0, 2);
  EXPECT_LE(first.GetRemainingTime(), kDay);
  // The moment is stored as 23:30:00 while the clock reads 23:30:00.5, so up to one second of the
  // day may be lost, but never a whole one.
  EXPECT_GT(first.GetRemainingTime(), kDay - eng::kTicksPerSecond);
  clock.Advance(5 * kHour);
  DailyBonus& second = Bonus(0, 2);
  // The second object has the same car and colour, hence the same key. It takes over the moment
  // stored five hours earlier instead of starting its own day.
  EXPECT_EQ(second.dateLate, first.dateLate);
  DailyBonus& other = Bonus(0, 3);
  EXPECT_EQ(other.dateLate - first.dateLate, 5 * kHour) << "another colour has a day of its own";
}

TEST_F(DailyBonusTest, SetUpArmsOnlyAClosedColourOfAnOpenCar) {
  struct Case {
    const char* what;
    int32_t car;
    bool carOpen;
    // Empty leaves the key unwritten, which is different from writing 0: without a key the colour
    // counts as closed, with 0 as open.
    std::optional<int32_t> colorState;
    bool armed;
  };
  const Case cases[] = {
      {"car 0 is always open", 0, false, std::nullopt, true},
      {"an open car", 3, true, std::nullopt, true},
      {"a car not open", 3, false, std::nullopt, false},
      {"colour open already", 0, false, 0, false},
      {"colour closed by time", 4, true, 2, true},
  };
  for (const Case& c : cases) {
    // Rows reuse cars 0 and 3 with colour 5, so a date or an open flag left by an earlier row
    // would change the outcome.
    store.Clear();
    if (c.carOpen) store.SetInt("Car" + std::to_string(c.car) + "Open", 1);
    if (c.colorState) store.SetInt("ColorState_" + std::to_string(c.car) + "_5", *c.colorState);
    DailyBonus& b = Bonus(c.car, 5);
    EXPECT_EQ(b.IsReached(), c.armed) << c.what;
    // A bonus that is not armed must leave no date behind, or its day would already be running
    // when the car is bought.
    EXPECT_EQ(store.Has(DailyBonus::LastPlayTimeKey(c.car, 5)), c.armed) << c.what;
  }
  // Buying the car arms a disarmed bonus and starts its day.
  store.Clear();
  DailyBonus& b = Bonus(3, 1);
  ASSERT_FALSE(b.IsReached());
  b.PlayerBuyedCar();
  EXPECT_TRUE(b.IsReached());
  EXPECT_EQ(Stored(3, 1), "2026-12-26T23:30:00Z");
}

TEST_F(DailyBonusTest, AStoredDateThatCannotBeReadStartsTheDayAgain) {
  for (const char* text : {"", "soon", "31.12.2026 10:00:00", "2026-13-01T00:00:00Z"}) {
    // Written anew in every round, because the bonus of the round before replaced the bad text
    // with a good date.
    store.SetText(DailyBonus::LastPlayTimeKey(0, 2), text);
    DailyBonus& b = Bonus(0, 2);
    // Exactly a day, with no fraction lost, because the clock stands on a whole second.
    EXPECT_EQ(b.GetRemainingTime(), kDay) << text << ": not due at every check";
    EXPECT_EQ(Stored(0, 2), "2026-12-26T23:30:00Z") << text;
  }
  // A value of another kind under the key reads as no date too.
  store.SetInt(DailyBonus::LastPlayTimeKey(0, 2), 7);
  EXPECT_EQ(Bonus(0, 2).GetRemainingTime(), kDay);
}

TEST(BonusDate, ReadsTheStoredFormTheLocalesAndIso8601) {
  setenv("LC_ALL", "C", 1);  // the locale older builds wrote with: %x %X is "12/26/26 18:31:00"
  const int64_t moment = *ParseBonusDate("2026-12-26T18:31:00Z");
  EXPECT_EQ(FormatBonusDate(moment), "2026-12-26T18:31:00Z");
  // One tick short of the next second still gives the same text: fractions are cut off, not
  // rounded.
  EXPECT_EQ(FormatBonusDate(moment + eng::kTicksPerSecond - 1), "2026-12-26T18:31:00Z");
  // Checks the parser against a count made by hand: 26 December 2026 is 20813 days after 1 January
  // 1970.
  EXPECT_EQ(moment, eng::kUnixEpochTicks + (20813LL * 86400 + 18 * 3600 + 31 * 60) * eng::kTicksPerSecond);
  struct Case {
    const char* text;
    std::optional<int64_t> ticks;
  };
  // Offsets are taken off to reach UTC: 20:31 at +02:00 and 13:31 at -0500 are both 18:31. A date
  // alone means midnight, 18 h 31 min before the moment. 29 February is accepted in 2024 but not
  // in 2026.
  const Case cases[] = {
      {"2026-12-26T18:31:00Z", moment},
      {"  2026-12-26T18:31:00Z ", moment},
      {"2026-12-26T18:31:00.9999999Z", moment},
      {"2026-12-26T18:31:00", moment},
      {"2026-12-26 18:31", moment},
      {"2026-12-26T20:31:00+02:00", moment},
      {"2026-12-26T13:31:00-0500", moment},
      {"2026-12-26", moment - (18 * 3600 + 31 * 60) * eng::kTicksPerSecond},
      {"12/26/26 18:31:00", moment},
      {"2024-02-29T00:00:00Z", eng::kUnixEpochTicks + 19782LL * 86400 * eng::kTicksPerSecond},
      {"2026-02-29T00:00:00Z", std::nullopt},
      {"2026-12-26T24:00:00Z", std::nullopt},
      {"2026-12-26T18:31:00+25:00", std::nullopt},
      {"2026-12-26T18:31:00Zjunk", std::nullopt},
      {"12/26/26", moment - (18 * 3600 + 31 * 60) * eng::kTicksPerSecond},
      {"0000-01-01T00:00:00Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseBonusDate(c.text), c.ticks) << '"' << c.text << '"';
}

// ---- TimedPopup -----------------------------------------------------------------------------------

class TimedPopupTest : public ::testing::Test {
protected:
  TimedPopupTest() { eng::log::SetEcho(false); }
  ~TimedPopupTest() override { eng::log::SetEcho(true); }
  // Returns the panel still switched off, so the test decides when the show begins.
  eng::SceneObject& Panel(float fadeTime, float duration) {
    eng::SceneObject& o = rt.CreateObject("Popup");
    o.SetActive(false);
    o.Add<eng::ui::CanvasGroup>();
    TimedPopup& p = o.Add<TimedPopup>();
    p.fadeTime = fadeTime;
    p.durationSeconds = duration;
    return o;
  }
  float Alpha(eng::SceneObject& o) { return o.Get<eng::ui::CanvasGroup>()->alpha; }
  void Run(double seconds) {
    // Adding 0.5 rounds to the nearest frame count, so a quotient a hair below a whole number does
    // not lose a frame; 0.52 s gives 26 frames.
    for (int i = 0; i < static_cast<int>(seconds / 0.02 + 0.5); ++i) rt.Frame(0.02);
  }
  eng::LogCapture log;
  eng::Runtime rt{eng::RuntimeConfig{testsupport::GameContentDir()}};
};

TEST_F(TimedPopupTest, FadesInHoldsFadesOutAndClosesItself) {
  eng::SceneObject& o = Panel(1, 60);
  o.SetActive(true);
  EXPECT_EQ(Alpha(o), 0) << "no flash before the fade";
  Run(0.52);
  // Each frame moves alpha by 0.02, so the tolerance allows for one frame more or less.
  EXPECT_NEAR(Alpha(o), 0.5f, 0.03f);
  Run(1);
  EXPECT_EQ(Alpha(o), 1);
  Run(59);
  EXPECT_EQ(Alpha(o), 1);
  EXPECT_TRUE(o.ActiveSelf());
  Run(1.2);
  EXPECT_GT(Alpha(o), 0);
  EXPECT_LT(Alpha(o), 1);
  Run(1);
  EXPECT_FALSE(o.ActiveSelf());
  EXPECT_EQ(Alpha(o), 0);
  // Enabled again, the show starts over from the beginning.
  o.SetActive(true);
  Run(0.3);
  // About 0.3 is expected after 0.3 s of a new fade.
  EXPECT_LT(Alpha(o), 0.4f);
  EXPECT_TRUE(o.ActiveSelf());
}

TEST_F(TimedPopupTest, AFadeOfNoLengthShowsAndHidesAtOnce) {
  for (float fade : {0.0f, -1.0f}) {
    eng::SceneObject& o = Panel(fade, 2);
    o.SetActive(true);
    Run(0.1);
    EXPECT_EQ(Alpha(o), 1) << fade;
    // Brings the total to 2.2 s, past the 2 s duration; with no fade-out to wait for, the panel is
    // already closed.
    Run(2.1);
    EXPECT_FALSE(o.ActiveSelf()) << fade;
    EXPECT_EQ(Alpha(o), 0) << fade;
  }
}

}  // namespace
