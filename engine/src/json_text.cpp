// JSON texts and files read with caps: nesting depth, file size, every library error caught.
#include "engine/json_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/reflect_codec.h"

namespace eng {

// Guards JSON input before and during parsing, and reports failures as text instead of letting
// library exceptions out. ParseJsonText first runs the depth scan over the raw text and hands only
// acceptable text to the parser. ReadFileCapped separately turns a file into a string, or into
// nullopt with a reason. Callers should read the error string only after a failure, since success
// leaves it untouched.
int JsonNestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > limit) return limit + 1;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

bool ParseJsonText(std::string_view text, Json& out, std::string& error) {
  out = nullptr;
  if (JsonNestingDepth(text) > kMaxJsonDepth) {
    error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " lists or objects";
    return false;
  }
  try {
    out = Json::parse(text);
    return true;
  } catch (const Json::exception& e) {
    // Parse errors name line and column; the others (a number out of range) the byte.
    error = e.what();
  } catch (const std::exception& e) {
    error = e.what();
  }
  // Callers see null after a failed parse, never a leftover value.
  out = nullptr;
  return false;
}

std::optional<std::string> ReadFileCapped(const std::string& path, size_t maxBytes, std::string& error) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    error = errno == ENOENT ? "missing" : std::string("cannot be opened: ") + std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[64 * 1024];
  while (true) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, f.get());
    // The subtraction is held at zero so it cannot wrap. With maxBytes 100000, the first block
    // takes 65536, so a second block of 34465 is refused and one of 34464 passes.
    if (n > maxBytes - std::min(maxBytes, text.size())) {
      error = "longer than " + std::to_string(maxBytes) + " bytes";
      return std::nullopt;
    }
    text.append(buffer, n);
    if (n < sizeof buffer) break;
  }
  if (std::ferror(f.get())) {
    error = std::string("cannot be read: ") + std::strerror(errno);
    return std::nullopt;
  }
  return text;
}

}  // namespace eng
