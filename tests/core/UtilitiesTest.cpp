// The wallet digest, the layer-mask test and the Base64 codec.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/Utilities.h"

namespace {

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

class SaltTest : public ::testing::Test {
protected:
  ~SaltTest() override { Utilities::randomString = savedSalt_; }

private:
  std::string savedSalt_ = Utilities::randomString;
};

TEST_F(SaltTest, DigestIsMd5OfTextThenSalt) {
  Utilities::randomString = "";
  EXPECT_EQ(Utilities::Md5Sum(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Utilities::Md5Sum("abc"), "900150983cd24fb0d6963f7d28e17f72");
  Utilities::randomString = "c";
  EXPECT_EQ(Utilities::Md5Sum("ab"), "900150983cd24fb0d6963f7d28e17f72");
}

// Every stored balance is signed with the default salt; changing it would reset them all.
TEST_F(SaltTest, DefaultSaltNeverChanges) {
  EXPECT_EQ(Utilities::Md5Sum("0"), "7c0931ae76985aeb339144580edfe8fb");
  EXPECT_EQ(Utilities::moneyVerifyField, "mV7pX3nQ9d");
}

TEST(UtilitiesTest, MaskContainsLayerModulo32) {
  struct Case {
    int32_t mask;
    int32_t layer;
    bool expected;
  };
  const Case cases[] = {
      {1 << 8, 8, true},   {1 << 8, 9, false},     {0, 0, false},          {-1, 17, true},
      {INT32_MIN, 31, true}, {INT32_MIN, -1, true}, {1 << 1, 33, true},    {1, 32, true},
      {1 << 30, -2, true}, {1 << 30, -3, false},   {INT32_MAX, INT32_MIN, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mask " << c.mask << " layer " << c.layer);
    EXPECT_EQ(Utilities::IsMaskContainsLayer(c.mask, c.layer), c.expected);
  }
}

TEST(Base64Test, KnownTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "+/8="},
  };
  for (const auto& [plain, encoded] : cases) {
    SCOPED_TRACE(encoded);
    EXPECT_EQ(Utilities::Base64Encode(Bytes(plain)), encoded);
    EXPECT_EQ(Utilities::Base64Decode(encoded), std::optional(Bytes(plain)));
  }
}

// Every character in every position of a group: the alphabet, rotated by 0 to 3 places, decodes
// to the bits of its character indices, and encodes back.
TEST(Base64Test, EveryCharacterInEveryPosition) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int shift = 0; shift < 4; ++shift) {
    const std::string text = alphabet.substr(shift) + alphabet.substr(0, shift);
    std::vector<uint8_t> expected(48, 0);
    for (int bit = 0; bit < 384; ++bit) {
      const auto index = static_cast<int>(alphabet.find(text[bit / 6]));
      if ((index >> (5 - bit % 6)) & 1) {
        expected[bit / 8] = static_cast<uint8_t>(expected[bit / 8] | (0x80 >> (bit % 8)));
      }
    }
    SCOPED_TRACE(text);
    EXPECT_EQ(Utilities::Base64Decode(text), std::optional(expected));
    EXPECT_EQ(Utilities::Base64Encode(expected), text);
  }
}

TEST(Base64Test, DecodingRejectsWhatNoEncodingGives) {
  const char* cases[] = {
      "Zg=",       // length not a multiple of 4
      "Zm9vY",     // likewise
      "Z!9vYg==",  // outside the alphabet, in a full group
      "Zm9v!A==",  // and in the last one
      "Zm9v\nYg=",
      "Zm9-",      // the URL-safe alphabet
      "Zg==Zg==",  // padding before the end
      "Z===",      // too much padding
      "====",
      "Zm=v",      // padding inside the last group
      "Aw==|",     // a text array is not Base64 as a whole
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Utilities::Base64Decode(text), std::nullopt);
  }
}

}  // namespace
