// UTF-8 <-> UTF-16 conversion, including every kind of ill-formed input.
#include <gtest/gtest.h>

#include <string>

#include "engine/text.h"

namespace {

// One row of a conversion table, shared by both tests. The first feeds utf8 in and expects utf16,
// the second goes the other way, so the ill-formed text stands on the input side and U+FFFD on the
// expected side.
struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

TEST(TextTest, Utf8ToUtf16) {
  // The number of U+FFFD fixes how much one error consumes. A sequence cut short gives a single
  // mark (E2 82 before z), while bytes that cannot start or continue a valid one give a mark each
  // (ED A0 80 gives three).
  const Utf8Case cases[] = {
      {"empty", "", u""},
      {"ascii with nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"two-byte", "\xC3\xA9", u"\u00E9"},
      {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
      {"four-byte becomes a pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"stray continuation", "a\x80z", u"a\uFFFDz"},
      {"truncated at end", "a\xE2\x82", u"a\uFFFD"},
      {"truncated before ascii", "\xE2\x82z", u"\uFFFDz"},
      {"overlong two-byte", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead", "\xFF", u"\uFFFD"},
      {"truncated four-byte then lead", "\xF0\x9F\x98\xC3\xA9", u"\uFFFD\u00E9"},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(eng::text::ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(eng::text::Utf16Length(c.utf8), c.utf16.size());
    // Validity is derived from the expected text. This works because no row has a genuine U+FFFD
    // in its input; such a row would be valid UTF-8 and still count as replaced.
    const bool replaced = c.utf16.find(u'\uFFFD') != std::u16string::npos;
    EXPECT_EQ(eng::text::IsValidUtf8(c.utf8), !replaced);
  }
}

TEST(TextTest, Utf16ToUtf8) {
  const Utf8Case cases[] = {
      {"empty", "", u""},
      {"mixed widths", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"a\u00E9\u20AC\U0001F600"},
      {"lone high surrogate", "\xEF\xBF\xBD" "a", std::u16string{char16_t{0xD83D}, u'a'}},
      {"lone low surrogate", "a\xEF\xBF\xBD", std::u16string{u'a', char16_t{0xDE00}}},
      {"high surrogate at end", "\xEF\xBF\xBD", std::u16string{char16_t{0xD83D}}},
      {"pair in wrong order", "\xEF\xBF\xBD\xEF\xBF\xBD", std::u16string{char16_t{0xDE00}, char16_t{0xD83D}}},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(eng::text::ToUtf8(c.utf16), c.utf8);
  }
}

}  // namespace
