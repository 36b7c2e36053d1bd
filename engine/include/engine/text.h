/// Conversions between the game's UTF-8 texts and UTF-16 code units, where stored layouts count lengths.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace eng::text {

/// The UTF-16 form of a UTF-8 text. Each maximal ill-formed byte subsequence (stray continuation
/// bytes, truncated or overlong sequences, encoded surrogates, values past U+10FFFF) becomes one
/// U+FFFD, so any byte string converts and the result is always well-formed UTF-16.
std::u16string ToUtf16(std::string_view utf8);

/// The UTF-8 form of UTF-16 code units; a surrogate without its partner becomes U+FFFD.
std::string ToUtf8(std::u16string_view utf16);

/// How many UTF-16 code units ToUtf16(utf8) would give, without building it.
std::size_t Utf16Length(std::string_view utf8);

/// True when every byte is below 0x80; such a text has one UTF-16 code unit per byte.
bool IsAscii(std::string_view utf8);

/// True when the bytes are well-formed UTF-8, that is when ToUtf8(ToUtf16(utf8)) == utf8.
bool IsValidUtf8(std::string_view utf8);

}  // namespace eng::text
