// UTF-8 <-> UTF-16 conversion with U+FFFD for anything ill-formed.
#include "engine/text.h"

#include <cstdint>
#include <cstring>

namespace eng::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t codePoint;  // kReplacement for an ill-formed subsequence
  std::size_t length;  // bytes consumed, at least 1
  bool valid;
};

// Decodes the sequence at p (p < end). An ill-formed sequence consumes its maximal subpart, the
// longest prefix that could still have begun a well-formed sequence, as Unicode recommends; the
// byte that breaks it is left for the next call.
Decoded DecodeOne(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = p[0];
  if (lead < 0x80) return {lead, 1, true};

  std::size_t need;          // continuation bytes after the lead
  unsigned char lo = 0x80;   // allowed range of the first continuation byte
  unsigned char hi = 0xBF;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0Fu;
    if (lead == 0xE0) lo = 0xA0;  // no overlong forms
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07u;
    if (lead == 0xF0) lo = 0x90;  // no overlong forms
    if (lead == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return {kReplacement, 1, false};
  }

  const std::size_t available = static_cast<std::size_t>(end - p);
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (i >= available) return {kReplacement, i, false};
    const unsigned char c = p[i];
    const bool ok = (i == 1) ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return {kReplacement, i, false};
    cp = (cp << 6) | (c & 0x3Fu);
  }
  return {cp, i, true};
}

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Length of the leading run of bytes below 0x80, eight at a time.
std::size_t AsciiPrefix(std::string_view s) {
  const unsigned char* p = Bytes(s);
  const std::size_t n = s.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

}  // namespace

std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());  // never more units than bytes
  const unsigned char* p = Bytes(utf8);
  const unsigned char* const end = p + utf8.size();
  while (p < end) {
    const Decoded d = DecodeOne(p, end);
    p += d.length;
    if (d.codePoint < 0x10000) {
      out.push_back(static_cast<char16_t>(d.codePoint));
    } else {
      const char32_t v = d.codePoint - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
  return out;
}

std::string ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);  // at most 3 bytes per unit (a pair takes 4 for 2 units)
  const std::size_t n = utf16.size();
  for (std::size_t i = 0; i < n; ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      const bool pairs = cp <= 0xDBFF && i + 1 < n && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF;
      if (pairs) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
        ++i;
      } else {
        cp = kReplacement;
      }
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      const char b[2] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
      out.append(b, 2);
    } else if (cp < 0x10000) {
      const char b[3] = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (cp & 0x3F))};
      out.append(b, 3);
    } else {
      const char b[4] = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                         static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
      out.append(b, 4);
    }
  }
  return out;
}

std::size_t Utf16Length(std::string_view utf8) {
  std::size_t units = AsciiPrefix(utf8);
  const unsigned char* p = Bytes(utf8) + units;
  const unsigned char* const end = Bytes(utf8) + utf8.size();
  while (p < end) {
    const Decoded d = DecodeOne(p, end);
    p += d.length;
    units += d.codePoint < 0x10000 ? 1 : 2;
  }
  return units;
}

bool IsAscii(std::string_view utf8) { return AsciiPrefix(utf8) == utf8.size(); }

bool IsValidUtf8(std::string_view utf8) {
  const unsigned char* p = Bytes(utf8) + AsciiPrefix(utf8);
  const unsigned char* const end = Bytes(utf8) + utf8.size();
  while (p < end) {
    const Decoded d = DecodeOne(p, end);
    if (!d.valid) return false;
    p += d.length;
  }
  return true;
}

}  // namespace eng::text
