// The daily colour's timer and the one stored form of its date, with the older forms it still reads.
#include "ads/DailyBonus.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/services.h"

namespace {

constexpr int64_t kTicksPerDay = 24 * eng::kTicksPerHour;

// Days from 1970-01-01 to a civil date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

int DaysInMonth(int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// Ticks of a UTC civil moment; nullopt for a date or time that does not exist (or lies outside the
// years 1..9999 that ticks cover).
std::optional<int64_t> TicksOf(int64_t y, int mo, int d, int h, int mi, int s) {
  if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo)) return std::nullopt;
  if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
  const int64_t seconds = DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
  return eng::kUnixEpochTicks + seconds * eng::kTicksPerSecond;
}

// Reads exactly `count` digits at `pos`.
bool Digits(std::string_view t, size_t& pos, int count, int& out) {
  if (pos + count > t.size()) return false;
  out = 0;
  for (int i = 0; i < count; ++i) {
    const char c = t[pos + i];
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    out = out * 10 + (c - '0');
  }
  pos += count;
  return true;
}

bool Expect(std::string_view t, size_t& pos, char c) {
  if (pos >= t.size() || t[pos] != c) return false;
  ++pos;
  return true;
}

// yyyy-MM-dd[(T| )HH:mm[:ss[.fraction]][Z|±HH[:mm]]], the whole text.
std::optional<int64_t> ParseIso(std::string_view t) {
  size_t p = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (!Digits(t, p, 4, y) || !Expect(t, p, '-') || !Digits(t, p, 2, mo) || !Expect(t, p, '-') || !Digits(t, p, 2, d))
    return std::nullopt;
  int64_t offsetSeconds = 0;
  if (p < t.size()) {
    if (t[p] != 'T' && t[p] != ' ') return std::nullopt;
    ++p;
    if (!Digits(t, p, 2, h) || !Expect(t, p, ':') || !Digits(t, p, 2, mi)) return std::nullopt;
    if (p < t.size() && t[p] == ':') {
      ++p;
      if (!Digits(t, p, 2, s)) return std::nullopt;
      if (p < t.size() && (t[p] == '.' || t[p] == ',')) {
        ++p;
        const size_t start = p;
        while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) ++p;  // below a second: dropped
        if (p == start) return std::nullopt;
      }
    }
    if (p < t.size() && t[p] == 'Z') {
      ++p;
    } else if (p < t.size() && (t[p] == '+' || t[p] == '-')) {
      const int sign = t[p] == '-' ? -1 : 1;
      ++p;
      int oh = 0, om = 0;
      if (!Digits(t, p, 2, oh)) return std::nullopt;
      if (p < t.size() && t[p] == ':') ++p;
      if (p < t.size() && !Digits(t, p, 2, om)) return std::nullopt;
      if (oh > 23 || om > 59) return std::nullopt;
      offsetSeconds = sign * (oh * 3600 + om * 60);
    }
  }
  if (p != t.size()) return std::nullopt;
  const std::optional<int64_t> local = TicksOf(y, mo, d, h, mi, s);
  if (!local) return std::nullopt;
  return *local - offsetSeconds * eng::kTicksPerSecond;
}

// The environment locale's short date and time, the form older builds wrote; read as UTC.
std::optional<int64_t> ParseLocale(std::string_view t) {
  std::locale loc;
  try {
    loc = std::locale("");
  } catch (const std::exception&) {
    loc = std::locale::classic();  // a locale name the system does not have
  }
  for (const char* format : {"%x %X", "%x %r", "%c"}) {
    std::tm tm{};
    std::istringstream in{std::string(t)};
    in.imbue(loc);
    in >> std::get_time(&tm, format);
    if (in.fail()) continue;
    in >> std::ws;
    if (!in.eof()) continue;  // only the whole text counts
    if (auto ticks = TicksOf(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec)) return ticks;
  }
  return std::nullopt;
}

}  // namespace

std::string FormatBonusDate(int64_t ticks) {
  if (ticks < 0) ticks = 0;
  const int64_t seconds = ticks / eng::kTicksPerSecond - eng::kUnixEpochTicks / eng::kTicksPerSecond;
  const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const int64_t rest = seconds - days * 86400;
  int64_t y = 0;
  int m = 0, d = 0;
  CivilFromDays(days, y, m, d);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(y), m, d,
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return text;
}

std::optional<int64_t> ParseBonusDate(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.empty() || text.size() > 64) return std::nullopt;
  if (auto iso = ParseIso(text)) return iso;
  return ParseLocale(text);
}

// ---- DailyBonus ---------------------------------------------------------------------------------

void DailyBonus::Describe(eng::TypeBuilder<DailyBonus>& t) {
  t.Field("carNum", &DailyBonus::carNum).Field("colorNum", &DailyBonus::colorNum);
  t.Field("timer", &DailyBonus::timer).Field("timer2", &DailyBonus::timer2);
  t.Method("PlayerBuyedCar", &DailyBonus::PlayerBuyedCar);
}

std::string DailyBonus::LastPlayTimeKey(int32_t car, int32_t color) {
  return "LastPlayTime_" + std::to_string(car) + "_" + std::to_string(color);
}

int64_t DailyBonus::GetRemainingTime() const {
  return eng::SaturatingSubTicks(dateLate, eng::services::UtcNowTicks());
}

bool DailyBonus::IsReached() const { return isWorked; }

bool DailyBonus::IsDue() const { return isWorked && dateLate > 0 && GetRemainingTime() <= 0; }

void DailyBonus::PlayerBuyedCar() {
  isWorked = true;
  Check();
}

void DailyBonus::Check() {
  eng::SettingsStore& store = eng::services::Store();
  const int64_t now = eng::services::UtcNowTicks();
  dateNow = dateLate = now;
  const std::string key = LastPlayTimeKey(carNum, colorNum);
  std::optional<int64_t> due;
  if (store.Has(key)) {
    const std::string text = store.GetText(key);
    due = ParseBonusDate(text);
    if (!due) {
      eng::log::Warning("DailyBonus: unreadable " + key + " \"" + text + "\": the day starts again");
    } else if (*due - now > kTicksPerDay) {
      // A due moment more than a day ahead means the clock was set back since it was stored:
      // a day from now is the longest the colour ever waits.
      eng::log::Info("DailyBonus: " + key + " lies more than a day ahead: the day starts again");
      due.reset();
    }
  }
  if (due) {
    dateLate = *due;
    return;
  }
  // Whole seconds, as the stored text keeps them, so this run and the next agree on the moment.
  dateLate = eng::SaturatingAddTicks(now, kTicksPerDay);
  dateLate -= dateLate % eng::kTicksPerSecond;
  if (!store.SetText(key, FormatBonusDate(dateLate))) eng::log::Warning("DailyBonus: could not store " + key);
}

void DailyBonus::OnSetUp() {
  const eng::SettingsStore& store = eng::services::Store();
  const std::string state = "ColorState_" + std::to_string(carNum) + "_" + std::to_string(colorNum);
  if (store.Has(state) && store.GetInt(state, -1) == 0) isWorked = false;  // the colour is open already
  if (carNum != 0 && !store.Has("Car" + std::to_string(carNum) + "Open")) isWorked = false;
}

void DailyBonus::OnStart() {
  if (isWorked) Check();
}
