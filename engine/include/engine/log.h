/// The engine's log: information, warning and error lines, written to standard error and to any
/// attached sinks. Tests and the automation console attach a capture to read what was logged.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);  // "info", "warning", "error"

struct LogLine {
  LogLevel level;
  std::string message;
};

namespace log {

void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
void Write(LogLevel level, std::string_view message);
/// The error line of a failed ENG_CHECK: "<message> (check `<condition>` failed in <function> at
/// <file>:<line>)".
void CheckFailed(std::string_view message, std::string_view condition, std::string_view function,
                 std::string_view file, int line);

/// Whether lines also go to standard error (on by default; the console and tests turn it off).
void SetEcho(bool echo);
/// Only lines at or above this level are echoed to standard error (captures see everything).
void SetEchoLevel(LogLevel level);

}  // namespace log

/// Collects every line logged while it lives. Captures nest; each sees every line.
class LogCapture {
public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& Lines() const { return lines_; }
  /// The lines since the last Take, and forgets them.
  std::vector<LogLine> Take();
  bool Contains(LogLevel level, std::string_view message) const;
  size_t Count(LogLevel level) const;
  void Clear() { lines_.clear(); }
  /// Adds a line logged before this capture began (what a start-up logged), as if seen now.
  void Keep(LogLine line) { lines_.push_back(std::move(line)); }

private:
  friend void log::Write(LogLevel, std::string_view);
  std::vector<LogLine> lines_;
};

}  // namespace eng

/// Debug-time contract checks that, in release, log the misuse by name and return a usable value.
/// Use: ENG_CHECK(ptr != nullptr, return nullptr, "SceneObject::AddChild: null child");
/// The logged error is the message followed by the failed condition and where it sits (function,
/// file relative to the source tree, line), so a report from a release build points at the check.
#define ENG_CHECK_LOG(cond, msg) ::eng::log::CheckFailed(msg, #cond, __PRETTY_FUNCTION__, __FILE__, __LINE__)
#ifndef NDEBUG
#include <cassert>
#define ENG_CHECK(cond, fallback, msg) \
  do {                                 \
    if (!(cond)) {                     \
      ENG_CHECK_LOG(cond, msg);        \
      assert(false && msg);            \
      fallback;                        \
    }                                  \
  } while (0)
#else
#define ENG_CHECK(cond, fallback, msg) \
  do {                                 \
    if (!(cond)) {                     \
      ENG_CHECK_LOG(cond, msg);        \
      fallback;                        \
    }                                  \
  } while (0)
#endif
