// The hashed-key rule; its values are stored keys, so they must never change.
#include <gtest/gtest.h>

#include <string>

#include "core/HashedKey.h"

namespace {

TEST(HashedKeyTest, HashesUtf16CodeUnits) {
  struct Case {
    std::string text;
    int32_t hash;
  };
  const Case cases[] = {
      {"", 371857150},
      {"abc", 1099313834},
      {"all_inclusive", -757041392},
      {"x", 372029398},
      {"\xC3\xA9", 372029253},                // one code unit, 0xE9
      {"\xF0\x9F\x98\x80", 1126268081},       // a surrogate pair: two code units
      {"a\xF0\x9F\x98\x80" "b", -909217562},  // the pair splits across the two chains
      {std::string("ab\0cd", 5), 1093630535}, // a code unit 0 ends the text
      {"ab", 1093630535},
      {std::string("\xC3\xA9\0x", 4), 372029253},  // ... after a non-ASCII character too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HashText(c.text), c.hash);
  }
}

TEST(HashedKeyTest, KeyIsPlainSignedDecimal) {
  EXPECT_EQ(HashedKey(""), "371857150");
  EXPECT_EQ(HashedKey("all_inclusive"), "-757041392");
}

}  // namespace
