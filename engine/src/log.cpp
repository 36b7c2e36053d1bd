// The engine's log and its captures.
#include "engine/log.h"

#include <algorithm>
#include <cstdio>
#include <string>

#ifndef ZEV_SOURCE_ROOT
// Sends each message to every live LogCapture and, if echo is on and the level is high enough, to
// stderr. All of it goes through Write, which works on one shared LogState; CheckFailed builds its
// text and then takes the same path as an error. Captures register themselves on construction and
// leave on destruction, so the shared list holds plain pointers it does not own.
#define ZEV_SOURCE_ROOT ""
#endif

namespace eng {
namespace {
struct LogState {
  bool echo = true;
  LogLevel echoLevel = LogLevel::Info;
  std::vector<LogCapture*> captures;
};
// Built on first use, so logging from another file's static initialiser still finds a constructed
// state.
LogState& State() {
  static LogState state;
  return state;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

namespace log {
void Write(LogLevel level, std::string_view message) {
  LogState& s = State();
  // Captures get the line before the echo test, so muting stderr or raising its level hides
  // nothing from them.
  for (LogCapture* c : s.captures) c->lines_.push_back({level, std::string(message)});
  if (s.echo && level >= s.echoLevel) {
    // A string_view need not end in a null byte, so the length is passed explicitly.
    std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()), message.data());
  }
}
void Info(std::string_view message) { Write(LogLevel::Info, message); }
void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Error(std::string_view message) { Write(LogLevel::Error, message); }
void CheckFailed(std::string_view message, std::string_view condition, std::string_view function,
                 std::string_view file, int line) {
  std::string text(message);
  text += " (check `";
  text += condition;
  text += "` failed in ";
  text += function;
  text += " at ";
  // __FILE__ is absolute in our build (relative to the build folder under a compiler cache that
  // rewrites paths); the part below the source tree is what a reader needs.
  constexpr std::string_view root = ZEV_SOURCE_ROOT;
  if (!root.empty() && file.substr(0, root.size()) == root) file.remove_prefix(root.size());
  while (file.substr(0, 3) == "../") file.remove_prefix(3);
  text += file;
  text += ':';
  text += std::to_string(line);
  text += ')';
  Error(text);
}
void SetEcho(bool echo) { State().echo = echo; }
void SetEchoLevel(LogLevel level) { State().echoLevel = level; }
}  // namespace log

LogCapture::LogCapture() { State().captures.push_back(this); }
LogCapture::~LogCapture() {
  auto& c = State().captures;
  // Removal searches by address, so captures may end in any order.
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}
std::vector<LogLine> LogCapture::Take() {
  std::vector<LogLine> out;
  // The swap leaves lines_ empty, so the next Take returns only lines written since this one.
  out.swap(lines_);
  return out;
}
// Matches the whole message, not a part of it.
bool LogCapture::Contains(LogLevel level, std::string_view message) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const LogLine& l) { return l.level == level && l.message == message; });
}
size_t LogCapture::Count(LogLevel level) const {
  return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.level == level; }));
}
}  // namespace eng
