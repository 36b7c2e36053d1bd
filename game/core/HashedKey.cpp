// The hashed settings keys.
#include "core/HashedKey.h"

#include <charconv>

#include "engine/text.h"

namespace {

// Two interleaved multiply-xor chains, even code units into a and odd ones into b.
struct HashState {
  uint32_t a = 5381;
  uint32_t b = 5381;
  bool odd = false;

  // False once a code unit 0 ends the text.
  bool Feed(uint32_t unit) {
    if (unit == 0) return false;
    uint32_t& chain = odd ? b : a;
    chain = (chain * 33u) ^ unit;
    odd = !odd;
    return true;
  }
  int32_t Value() const { return static_cast<int32_t>(a + b * 1566083941u); }
};

}  // namespace

int32_t HashText(std::string_view utf8) {
  HashState h;
  // Bytes below 0x80 are whole code units; from the first other byte on, the rest of the text is
  // converted, which gives the same units since such a byte always starts a new sequence there.
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte >= 0x80) {
      for (char16_t unit : eng::text::ToUtf16(utf8.substr(i))) {
        if (!h.Feed(unit)) break;
      }
      break;
    }
    if (!h.Feed(byte)) break;
  }
  return h.Value();
}

std::string HashedKey(std::string_view utf8) {
  char buf[16];
  const auto result = std::to_chars(buf, buf + sizeof buf, HashText(utf8));
  return std::string(buf, result.ptr);
}
