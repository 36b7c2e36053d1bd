// The one-day wait of a daily colour: when it was first armed, when it falls due, and the stored
// date text that keeps that moment across runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene_object.h"
#include "engine/ui.h"

/// On a colour entry of the tuning screen. Its due moment is kept under "LastPlayTime_<car>_<colour>"
/// from the first check on and shared by every DailyBonus with the same car and colour numbers.
/// Times are ticks (100 ns since 0001-01-01 UTC) from eng::services' clock.
class DailyBonus : public eng::Component {
  ENG_TYPE(DailyBonus, eng::Component)
public:
  int32_t carNum = 0;    // the car number the stored keys use
  int32_t colorNum = 0;  // the colour number the stored keys use
  eng::Ref<eng::ui::Text> timer;   // countdown labels the scene may place; nothing here writes them
  eng::Ref<eng::ui::Text> timer2;

  int64_t dateNow = 0;   // the moment of the last check
  int64_t dateLate = 0;  // the moment the bonus falls due
  std::string formattedTime;  // kept for the scene; nothing here writes it
  bool isWorked = true;  // armed: the colour waits for its day

  /// The due moment minus now, in ticks; negative once due.
  int64_t GetRemainingTime() const;
  /// Whether the timer is armed for this colour (not whether it is due: see IsDue).
  bool IsReached() const;
  /// Armed and its due moment has come.
  bool IsDue() const;
  /// Arms the timer now and runs the check, which stores the due moment when none is kept.
  void PlayerBuyedCar();
  /// Reads the stored due moment, or stores one a day from now when none is kept (or it cannot be
  /// read, or lies more than a day ahead because the clock was set back).
  void Check();

  /// "LastPlayTime_<car>_<colour>".
  static std::string LastPlayTimeKey(int32_t car, int32_t color);

  void OnSetUp() override;
  void OnStart() override;
  static void Describe(eng::TypeBuilder<DailyBonus>& t);
};

/// The stored form of a bonus date: "yyyy-MM-ddTHH:mm:ssZ" in UTC, the same under every locale.
/// Whole seconds; ticks below a second are dropped.
std::string FormatBonusDate(int64_t ticks);
/// Reads a bonus date written in the stored form, in the environment locale's date and time form
/// (as older builds wrote it; read as UTC), or in ISO 8601 (date, then 'T' or a space, time with
/// optional fraction, optional 'Z' or +hh:mm / -hh:mm; no zone means UTC). nullopt when the text
/// is none of these or names an impossible date.
std::optional<int64_t> ParseBonusDate(std::string_view text);
