// A failed ENG_CHECK: release builds log the message with the condition, function, file and line
// and take the fallback; debug builds stop at the check.
#include <gtest/gtest.h>

#include <string>

#include "engine/log.h"

namespace {

int HalveEven(int x) {
  ENG_CHECK(x % 2 == 0, return -1, "HalveEven: odd number");
  return x / 2;
}
constexpr int kCheckLine = __LINE__ - 3;  // the ENG_CHECK above

#ifdef NDEBUG
TEST(EngCheck, LogsWhereTheCheckFailedAndTakesTheFallback) {
  eng::log::SetEcho(false);
  eng::LogCapture capture;
  EXPECT_EQ(HalveEven(4), 2);
  EXPECT_TRUE(capture.Lines().empty());
  EXPECT_EQ(HalveEven(3), -1);
  ASSERT_EQ(capture.Lines().size(), 1u);
  const eng::LogLine& line = capture.Lines()[0];
  EXPECT_EQ(line.level, eng::LogLevel::Error);
  EXPECT_EQ(line.message, "HalveEven: odd number (check `x % 2 == 0` failed in int {anonymous}::HalveEven(int) at "
                          "tests/engine/log_check_test.cpp:" + std::to_string(kCheckLine) + ")");
  eng::log::SetEcho(true);
}
#else
TEST(EngCheckDeathTest, StopsAtTheCheckInDebug) {
  EXPECT_DEATH(HalveEven(3), "HalveEven: odd number");
}
#endif

}  // namespace
