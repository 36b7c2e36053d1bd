/// Wall-clock time in ticks: 100-nanosecond units since 0001-01-01 00:00 UTC, as 64-bit integers.
/// The game reads "now" through one injectable clock so tests and the automation console can set it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace eng {

inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerMinute = 600'000'000;
inline constexpr int64_t kTicksPerHour = 36'000'000'000;
/// Ticks from 0001-01-01 to the Unix epoch 1970-01-01.
inline constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

/// `amount` units of `ticksPerUnit` ticks each (hours, minutes), truncated to whole ticks. Saturates
/// at the int64 range instead of overflowing (a huge or corrupt stored figure); NaN gives 0.
inline int64_t ScaledTicks(double amount, int64_t ticksPerUnit) {
  const double ticks = amount * static_cast<double>(ticksPerUnit);
  if (std::isnan(ticks)) return 0;
  if (ticks >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (ticks <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(ticks);
}

/// a + b, held at the int64 range.
inline int64_t SaturatingAddTicks(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return r;
}

/// a - b, held at the int64 range.
inline int64_t SaturatingSubTicks(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return r;
}

class Clock {
public:
  virtual ~Clock() = default;
  virtual int64_t UtcNowTicks() const = 0;
};

/// The machine's real UTC time.
class SystemClock final : public Clock {
public:
  int64_t UtcNowTicks() const override;
};

/// A clock that stands still until set or advanced; the frame loop can advance it with simulated time.
class ManualClock final : public Clock {
public:
  explicit ManualClock(int64_t ticks = kUnixEpochTicks) : ticks_(ticks) {}
  int64_t UtcNowTicks() const override { return ticks_; }
  void Set(int64_t ticks) { ticks_ = ticks; }
  void Advance(int64_t ticks) { ticks_ += ticks; }

private:
  int64_t ticks_;
};

}  // namespace eng
