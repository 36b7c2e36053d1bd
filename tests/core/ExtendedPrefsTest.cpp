// Typed values and arrays in the settings store: stored layouts, read-back, and unreadable values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "core/ExtendedPrefs.h"

namespace {

using eng::Color;
using eng::Quat;
using eng::Vec2;
using eng::Vec3;

// Drives the static ExtendedPrefs functions against the memory store that CoreFixture binds, and
// checks results from three sides: the raw stored text, the value read back, and the messages
// logged. Some tests write through ExtendedPrefs and inspect the store; others plant raw text with
// SetText and read it through ExtendedPrefs, which reaches layouts no setter would produce. Table
// tests reuse one key for their rows, so a row clears or overwrites the previous value. Where the
// log is not cleared between rows, the closing check on Errors covers the whole table.
class ExtendedPrefsTest : public CoreFixture {};

// The stored texts are read by every later version, byte for byte.
TEST_F(ExtendedPrefsTest, StoredLayouts) {
  // The setters take different parameter types, so each row wraps its call in a function that
  // hands back only the setter's result.
  struct Case {
    const char* name;
    std::function<bool()> write;
    const char* text;
  };
  // Single values share the float array layout, while a Vector3 array has a layout of its own;
  // GetVector3 depends on that difference. In text rows the first bar ends the Base64 header and
  // raw characters follow, so "ab", "|" and "" appear as ab| after it, the empty element adding
  // nothing. Lengths count UTF-16 units: é is 1 unit in 2 bytes, the emoji 2 units in 4 bytes.
  const Case cases[] = {
      {"int array", [] { return ExtendedPrefs::SetIntArray("k", {1, -1, 256}); }, "AQEAAAD/////AAEAAA=="},
      {"empty int array", [] { return ExtendedPrefs::SetIntArray("k", {}); }, "AQ=="},
      {"float array", [] { return ExtendedPrefs::SetFloatArray("k", {1.0f, -2.5f}); }, "AAAAgD8AACDA"},
      {"vector2 array", [] { return ExtendedPrefs::SetVector2Array("k", {Vec2(1, 2)}); }, "BAAAgD8AAABA"},
      {"vector3 array", [] { return ExtendedPrefs::SetVector3Array("k", {Vec3(1, 2, 3), Vec3(-1, 0, 0.5f)}); },
       "BQAAgD8AAABAAABAQAAAgL8AAAAAAAAAPw=="},
      {"quaternion array", [] { return ExtendedPrefs::SetQuaternionArray("k", {Quat::Identity()}); },
       "BgAAAAAAAAAAAAAAAAAAgD8="},
      {"color array", [] { return ExtendedPrefs::SetColorArray("k", {Color(1, 0.5f, 0, 1)}); },
       "BwAAgD8AAAA/AAAAAAAAgD8="},
      {"vector3 is a float array", [] { return ExtendedPrefs::SetVector3("k", Vec3(1, 2, 3)); },
       "AAAAgD8AAABAAABAQA=="},
      {"color is a float array", [] { return ExtendedPrefs::SetColor("k", Color(0.25f, 0.5f, 0.75f, 1)); },
       "AAAAgD4AAAA/AABAPwAAgD8="},
      {"9 bools take 7 bytes",
       [] { return ExtendedPrefs::SetBoolArray("k", {true, false, true, true, false, false, false, false, true}); },
       "AgkAAAANAQ=="},
      {"text array", [] { return ExtendedPrefs::SetStringArray("k", std::vector<std::string>{"ab", "|", ""}); },
       "AwIBAA==|ab|"},
      {"text lengths count UTF-16 units",
       [] { return ExtendedPrefs::SetStringArray("k", std::vector<std::string>{"\xC3\xA9", "\xF0\x9F\x98\x80"}); },
       "AwEC|\xC3\xA9\xF0\x9F\x98\x80"},
      {"empty text array", [] { return ExtendedPrefs::SetStringArray("k", std::vector<std::string>{}); }, "Aw==|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a setter that returned true but stored nothing would be compared with the text
    // of the row before.
    store.Clear();
    EXPECT_TRUE(c.write());
    EXPECT_EQ(store.GetText("k"), c.text);
  }
  EXPECT_TRUE(Errors().empty());
}

// The parameter types pick the getter overload that takes only a key. Default arguments would not
// do here, because they are not part of a function pointer's type.
template <class T>
void ExpectRoundTrip(bool (*set)(std::string_view, const std::vector<T>&), std::vector<T> (*get)(std::string_view),
                     const std::vector<T>& values) {
  SCOPED_TRACE(::testing::Message() << values.size() << " elements");
  // A failed ASSERT leaves only this helper, so the calling loop still goes on to the other
  // element types.
  ASSERT_TRUE(set("k", values));
  EXPECT_EQ(get("k"), values);
}

// Sizes 0 to 3 end the layout at every offset of a Base64 group.
TEST_F(ExtendedPrefsTest, ArraysReadBackWhatWasWritten) {
  // The size 1000 adds bulk: its bools alone need 125 packed bytes.
  for (std::size_t n : {0u, 1u, 2u, 3u, 1000u}) {
    std::vector<int32_t> ints(n);
    std::vector<Vec2> v2(n);
    std::vector<Vec3> v3(n);
    std::vector<Quat> quats(n);
    std::vector<Color> colors(n);
    std::vector<bool> bools(n);
    for (std::size_t i = 0; i < n; ++i) {
      const auto f = static_cast<float>(i);
      // The cast keeps the low 32 bits, which spreads the values over the whole range and both
      // signs: i = 1 gives -1640531535 and i = 2 gives 1013904226.
      ints[i] = static_cast<int32_t>(i * 2654435761u);
      v2[i] = {f, -f};
      v3[i] = {f, f * 0.5f, -1e30f};
      quats[i] = {f, 1, 2, 3};
      colors[i] = {0.1f, 0.2f, f, 1};
      // A period of 3 does not line up with 8-bit groups: the first group has positions 0, 3 and 6
      // set, the second 1, 4 and 7. Swapped bytes or reversed bits would therefore show.
      bools[i] = i % 3 == 0;
    }
    ExpectRoundTrip(&ExtendedPrefs::SetIntArray, &ExtendedPrefs::GetIntArray, ints);
    ExpectRoundTrip(&ExtendedPrefs::SetVector2Array, &ExtendedPrefs::GetVector2Array, v2);
    ExpectRoundTrip(&ExtendedPrefs::SetVector3Array, &ExtendedPrefs::GetVector3Array, v3);
    ExpectRoundTrip(&ExtendedPrefs::SetQuaternionArray, &ExtendedPrefs::GetQuaternionArray, quats);
    ExpectRoundTrip(&ExtendedPrefs::SetColorArray, &ExtendedPrefs::GetColorArray, colors);
    ExpectRoundTrip(&ExtendedPrefs::SetBoolArray, &ExtendedPrefs::GetBoolArray, bools);
  }
  EXPECT_TRUE(Errors().empty());
}

// Floats travel as bit patterns: signed zero, NaN payloads and subnormals survive.
TEST_F(ExtendedPrefsTest, FloatArrayKeepsBitPatterns) {
  const std::vector<float> values = {-0.0f, std::bit_cast<float>(0x7FC01234u), std::numeric_limits<float>::denorm_min(),
                                     -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max()};
  ASSERT_TRUE(ExtendedPrefs::SetFloatArray("k", values));
  const std::vector<float> read = ExtendedPrefs::GetFloatArray("k");
  // The loop below indexes read by the size of values, so a shorter result has to stop the test
  // here.
  ASSERT_EQ(read.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Comparing the floats themselves would fail for NaN, which never equals itself, and would
    // miss a lost sign, since -0.0 equals 0.0.
    EXPECT_EQ(std::bit_cast<uint32_t>(read[i]), std::bit_cast<uint32_t>(values[i])) << i;
  }
}

TEST_F(ExtendedPrefsTest, TextArraysReadBackWhatWasWritten) {
  // The 255 z's sit exactly at the length limit. The last text needs its explicit count of 10,
  // because construction from a plain literal would stop at the embedded zero after 3 characters.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"a|b", ""},  // the separator inside an element, then an empty element
      {"", "", ""},
      {"caf\xC3\xA9", "\xF0\x9F\x98\x80|x", std::string(255, 'z')},
      {std::string("nul\0inside", 10)},
  };
  for (const auto& values : cases) {
    SCOPED_TRACE(::testing::PrintToString(values));
    // The key is not cleared between rows; after a refused write it would still hold the row
    // before, so the test stops.
    ASSERT_TRUE(ExtendedPrefs::SetStringArray("k", values));
    EXPECT_EQ(ExtendedPrefs::GetStringArray("k"), values);
  }
  EXPECT_TRUE(Errors().empty());
}

// Each ill-formed element is repaired on its own; kept raw, these two would join into one "€".
TEST_F(ExtendedPrefsTest, IllFormedTextElementsKeepTheirBoundaries) {
  // The vector type is spelled out because SetStringArray also accepts a vector of optional
  // strings, where an element can be missing.
  ASSERT_TRUE(ExtendedPrefs::SetStringArray("k", std::vector<std::string>{"\xE2\x82", "\xAC", "ok"}));
  // EF BF BD is U+FFFD, the replacement character. The truncated two-byte sequence yields one of
  // them, not one per byte.
  EXPECT_EQ(ExtendedPrefs::GetStringArray("k"), (std::vector<std::string>{"\xEF\xBF\xBD", "\xEF\xBF\xBD", "ok"}));
}

TEST_F(ExtendedPrefsTest, RefusedTextArrayKeepsPreviousValue) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // 2 UTF-16 code units
  // 127 emoji make 254 UTF-16 units in 508 bytes. Adding "a" gives 255 units, which is accepted
  // although it takes 509 bytes; adding one more emoji gives 256, which is refused.
  std::string emoji127;
  for (int i = 0; i < 127; ++i) emoji127 += emoji;
  const std::string tooLong = "Strings cannot be longer than 255 characters when setting k";
  const std::string missing = "Can't save null entries in the string array when setting k";
  struct Case {
    const char* name;
    // An element without a value stands for a null entry, which a vector of plain strings cannot
    // express.
    std::vector<std::optional<std::string>> values;
    std::optional<std::string> error;  // nullopt: accepted
  };
  // The row with two faults has the missing entry first and the long text second, so it expects
  // the message for the missing entry alone. In the plain missing row a valid element comes first,
  // and still nothing of the new array may be stored.
  const Case cases[] = {
      {"255 units of 4-byte characters", {emoji127 + "a"}, std::nullopt},
      {"256 units", {std::string(256, 'z')}, tooLong},
      {"256 units of 4-byte characters", {emoji127 + emoji}, tooLong},
      {"missing element", {"a", std::nullopt}, missing},
      {"first fault wins", {std::nullopt, std::string(300, 'z')}, missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This is ordinary text that no array setter here produces, so finding it again proves the
    // refused call did not touch the key.
    store.SetText("k", "previous");
    log.Clear();
    EXPECT_EQ(ExtendedPrefs::SetStringArray("k", c.values), !c.error);
    if (c.error) {
      EXPECT_EQ(store.GetText("k"), "previous");
      // Comparing the whole list also proves that one refusal logs exactly one error.
      EXPECT_EQ(Errors(), std::vector<std::string>{*c.error});
    } else {
      // Only the first element is compared, so an accepted row must hold exactly one element, and
      // it must have a value.
      EXPECT_EQ(ExtendedPrefs::GetStringArray("k"), std::vector<std::string>{*c.values[0]});
      EXPECT_TRUE(Errors().empty());
    }
  }
}

// An unreadable value gives an empty array with one error naming the key; the value stays.
TEST_F(ExtendedPrefsTest, UnreadableArrays) {
  using Read = std::function<std::size_t()>;
  // The getters return vectors of different types; reducing each result to its size lets one table
  // hold them all.
  const Read ints = [] { return ExtendedPrefs::GetIntArray("k").size(); };
  const Read floats = [] { return ExtendedPrefs::GetFloatArray("k").size(); };
  const Read vector2s = [] { return ExtendedPrefs::GetVector2Array("k").size(); };
  const Read vector3s = [] { return ExtendedPrefs::GetVector3Array("k").size(); };
  const Read bools = [] { return ExtendedPrefs::GetBoolArray("k").size(); };
  const Read texts = [] { return ExtendedPrefs::GetStringArray("k").size(); };
  // Two outcomes are kept apart: this message for data that cannot be parsed, and "is not a ...
  // array" for data that carries another type code.
  const std::string corrupt = "Corrupt preference file for k";
  struct Case {
    const char* name;
    std::string stored;
    Read read;
    std::string error;
  };
  // Three ints fill 12 bytes just as one Vector3 does, so only the type code separates them. Ten
  // bools need 2 bytes, so a count of 10 over 8 bits is refused. The rows counting 2^31-1 guard
  // the size calculation: rounding up to bytes by adding 7 would overflow a signed 32-bit int and
  // could let the count through. Text lengths are checked element by element, so a good first
  // element does not save a second one that runs past the end.
  const Case cases[] = {
      {"decodes to nothing", "", vector2s, corrupt},
      {"6 bytes for Vector2", "BAAAAAAA", vector2s, corrupt},
      {"not Base64", "AQ=A", ints, corrupt},
      {"not Base64 past the first group", "AQEAAAD/////AAE!AA==", ints, corrupt},
      {"padding in the first group", "AQ==AAAAAAAA", ints, corrupt},
      {"floats read as ints", "AAAAgD8AACDA", ints, "k is not a Int32 array"},
      {"3 ints read as 1 Vector3", "AQEAAAD/////AAEAAA==", vector3s, "k is not a Vector3 array"},
      {"bools under 5 bytes", "AgEAAA==", bools, corrupt},
      {"bools with another code", "AQEAAAAB", bools, "k is not a boolean array"},
      {"bools with a negative count", "Av////8=", bools, corrupt},
      {"bools counting 10 in 8 bits", "AgoAAAD/", bools, corrupt},
      {"bools counting 2^31-1 in 8 bits", "Av///38A", bools, corrupt},
      {"bools counting 2^31-1 with no bits", "Av///38=", bools, corrupt},
      {"bools not Base64", "Ag#AAAAB", bools, corrupt},
      {"text without separator", "AwIBAA==", texts, corrupt},
      {"separator before position 4", "Aw=|", texts, corrupt},
      {"text header not Base64", "Aw!=|", texts, corrupt},
      {"text header of another code", "AQA=|x", texts, "k is not a string array"},
      {"text element past the end", "AwU=|abc", texts, corrupt},
      {"second element past the end", "AwID|abcd", texts, corrupt},
      {"text read as floats", "Aw==|", floats, corrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.SetText("k", c.stored);
    log.Clear();
    EXPECT_EQ(c.read(), 0u);
    EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
    // Reading must not repair, clear or overwrite what it cannot understand.
    EXPECT_EQ(store.GetText("k"), c.stored);
  }
}

TEST_F(ExtendedPrefsTest, NumberUnderArrayKeyIsUnreadable) {
  store.SetInt("k", 7);
  // The default would give three ones if the key were taken for absent. An empty result shows that
  // a number counts as present but unreadable.
  EXPECT_TRUE(ExtendedPrefs::GetIntArray("k", 1, 3).empty());
  EXPECT_EQ(Errors(), std::vector<std::string>{"Corrupt preference file for k"});
}

TEST_F(ExtendedPrefsTest, TextArrayReading) {
  struct Case {
    const char* name;
    std::string stored;
    std::vector<std::string> expected;
  };
  // A length of 1 cuts the emoji between its two surrogates, and each lone half becomes its own
  // U+FFFD. In the last row lengths 1 and 2 give é and "xy"; counted in bytes, the first element
  // would end inside é.
  const Case cases[] = {
      {"characters after the last element are ignored", "AwE=|abc", {"a"}},
      {"a length that splits a surrogate pair", "AwEB|\xF0\x9F\x98\x80", {"\xEF\xBF\xBD", "\xEF\xBF\xBD"}},
      {"non-ASCII before ASCII", "AwEC|\xC3\xA9xy", {"\xC3\xA9", "xy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.SetText("k", c.stored);
    EXPECT_EQ(ExtendedPrefs::GetStringArray("k"), c.expected);
  }
  EXPECT_TRUE(Errors().empty());
}

// The stored count wins over spare packed bits; a count the stored bits cannot hold is corrupt.
TEST_F(ExtendedPrefsTest, BoolArrayLengthIsTheStoredCount) {
  // Five of the eight stored bits lie past the count and must not turn into elements.
  store.SetText("k", "AgMAAAD/");  // count 3, 8 bits set
  EXPECT_EQ(ExtendedPrefs::GetBoolArray("k"), (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ExtendedPrefsTest, ArrayDefaultsOnlyForAbsentKeys) {
  // The arguments after the key are the fill value and then the number of elements.
  EXPECT_EQ(ExtendedPrefs::GetIntArray("absent", 7, 3), (std::vector<int32_t>{7, 7, 7}));
  EXPECT_EQ(ExtendedPrefs::GetVector3Array("absent", Vec3(1, 2, 3), 2), (std::vector<Vec3>{{1, 2, 3}, {1, 2, 3}}));
  EXPECT_EQ(ExtendedPrefs::GetBoolArray("absent", true, 2), (std::vector<bool>{true, true}));
  EXPECT_EQ(ExtendedPrefs::GetStringArray("absent", "x", 2), (std::vector<std::string>{"x", "x"}));
  // A negative default size gives an empty array and logs nothing.
  EXPECT_TRUE(ExtendedPrefs::GetFloatArray("absent", 1, -4).empty());
  // This check has to come before the corrupt value below, whose reading is an error.
  EXPECT_TRUE(Errors().empty());

  // A stored empty array still has its type header, so the key is present and the default of three
  // sevens must not appear.
  ExtendedPrefs::SetIntArray("empty", {});
  EXPECT_TRUE(ExtendedPrefs::GetIntArray("empty", 7, 3).empty());
  store.SetText("bad", "AgEAAA==");
  // Corrupt data does not bring the default back either: a present key gives its own contents or
  // nothing.
  EXPECT_TRUE(ExtendedPrefs::GetBoolArray("bad", true, 2).empty());
}

TEST_F(ExtendedPrefsTest, SingleValuesFallBackWhenTheFloatArrayIsShort) {
  ExtendedPrefs::SetFloatArray("two", {1, 2});
  EXPECT_EQ(ExtendedPrefs::GetVector2("two"), Vec2(1, 2));
  // Two floats are too few for three components. The whole value falls back, rather than being
  // filled from the two that exist.
  EXPECT_EQ(ExtendedPrefs::GetVector3("two"), Vec3());
  EXPECT_EQ(ExtendedPrefs::GetVector3("two", Vec3(7, 7, 7)), Vec3());  // present, so no default
  EXPECT_EQ(ExtendedPrefs::GetQuaternion("two"), Quat::Identity());
  EXPECT_EQ(ExtendedPrefs::GetColor("two"), Color(0, 0, 0, 0));

  // Surplus floats are ignored: the four-component getters take the first four of the five.
  ExtendedPrefs::SetFloatArray("five", {1, 2, 3, 4, 5});
  EXPECT_EQ(ExtendedPrefs::GetQuaternion("five"), Quat(1, 2, 3, 4));
  EXPECT_EQ(ExtendedPrefs::GetColor("five"), Color(1, 2, 3, 4));

  EXPECT_EQ(ExtendedPrefs::GetVector3("absent", Vec3(7, 7, 7)), Vec3(7, 7, 7));
  EXPECT_EQ(ExtendedPrefs::GetQuaternion("absent", Quat(1, 0, 0, 0)), Quat(1, 0, 0, 0));
  // A float array of the wrong length is not an error, unlike the wrong array type below, so the
  // log must still be empty here.
  EXPECT_TRUE(Errors().empty());

  // A vector array is not a float array, even with the right number of components.
  ExtendedPrefs::SetVector3Array("v3", {Vec3(1, 2, 3)});
  // The single getter reads through the float array type, which is why the error names Float and
  // not Vector3.
  EXPECT_EQ(ExtendedPrefs::GetVector3("v3"), Vec3());
  EXPECT_EQ(Errors(), std::vector<std::string>{"v3 is not a Float array"});
}

// All four keys are written before the first read, so a write that disturbed another key would
// show.
TEST_F(ExtendedPrefsTest, SingleValuesReadBack) {
  ASSERT_TRUE(ExtendedPrefs::SetVector2("a", Vec2(1.5f, -2)));
  ASSERT_TRUE(ExtendedPrefs::SetVector3("b", Vec3(1, 2, 3)));
  ASSERT_TRUE(ExtendedPrefs::SetQuaternion("c", Quat(0.5f, 0.5f, 0.5f, 0.5f)));
  ASSERT_TRUE(ExtendedPrefs::SetColor("d", Color(0.25f, 0.5f, 0.75f, 1)));
  EXPECT_EQ(ExtendedPrefs::GetVector2("a"), Vec2(1.5f, -2));
  EXPECT_EQ(ExtendedPrefs::GetVector3("b"), Vec3(1, 2, 3));
  EXPECT_EQ(ExtendedPrefs::GetQuaternion("c"), Quat(0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_EQ(ExtendedPrefs::GetColor("d"), Color(0.25f, 0.5f, 0.75f, 1));
}

TEST_F(ExtendedPrefsTest, Bools) {
  struct Case {
    std::optional<int32_t> stored;
    std::optional<bool> defaultValue;
    bool expected;
  };
  // Only an absent key uses the default. Of the stored integers only 1 is true: 2 and -1 read as
  // false, even when the default is true.
  const Case cases[] = {
      {std::nullopt, std::nullopt, false}, {std::nullopt, true, true}, {std::nullopt, false, false},
      {1, std::nullopt, true},             {0, true, false},           {2, std::nullopt, false},
      {2, true, false},                    {-1, std::nullopt, false},
  };
  for (const Case& c : cases) {
    // The numbers -99 and -1 only mark an absent value in the failure message.
    SCOPED_TRACE(::testing::Message() << "stored " << c.stored.value_or(-99) << " default "
                                      << (c.defaultValue ? int{*c.defaultValue} : -1));
    store.Clear();
    if (c.stored) store.SetInt("b", *c.stored);
    // A row without a default uses the shorter call, which must answer false for an absent key.
    const bool read = c.defaultValue ? ExtendedPrefs::GetBool("b", *c.defaultValue) : ExtendedPrefs::GetBool("b");
    EXPECT_EQ(read, c.expected);
  }
  ASSERT_TRUE(ExtendedPrefs::SetBool("b", true));
  EXPECT_EQ(store.GetInt("b"), 1);
  ASSERT_TRUE(ExtendedPrefs::SetBool("b", false));
  EXPECT_EQ(store.GetInt("b"), 0);
}

// With -1 both halves are -1. The low half has to be widened without its sign when the halves are
// joined: adding a sign-extended -1 to the shifted high half would give -4294967297.
TEST_F(ExtendedPrefsTest, LongsAreTwoSignedHalves) {
  ExtendedPrefs::SetLong("t", -1);
  EXPECT_EQ(store.GetInt("t_lowBits", 0), -1);
  EXPECT_EQ(store.GetInt("t_highBits", 0), -1);
  EXPECT_EQ(ExtendedPrefs::GetLong("t"), -1);

  // The values put the sign bit in different halves: 0xFFFFFFFF splits into low -1 and high 0,
  // 0x7FFFFFFF80000000 into the lowest and the highest 32-bit integer, and the 64-bit minimum into
  // low 0 and a negative high half.
  for (int64_t v : {int64_t{0}, int64_t{1} << 32, int64_t{0xFFFFFFFF}, int64_t{0x7FFFFFFF80000000},
                    std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                    int64_t{638'000'000'000'000'000}}) {
    SCOPED_TRACE(v);
    ExtendedPrefs::SetLong("t", v);
    EXPECT_EQ(ExtendedPrefs::GetLong("t"), v);
  }

  int32_t low = 0;
  int32_t high = 0;
  ExtendedPrefs::SplitLong(int64_t{0x12345678'9ABCDEF0}, low, high);
  // The low half has its top bit set, so it comes out negative, as -1698898192; the cast gives the
  // expected constant the same form.
  EXPECT_EQ(low, static_cast<int32_t>(0x9ABCDEF0u));
  EXPECT_EQ(high, 0x12345678);
}

TEST_F(ExtendedPrefsTest, LongHalvesDefaultSeparately) {
  // The fallback splits into high half 1 and low half 5, so the result tells which half came from
  // where.
  const int64_t fallback = (int64_t{1} << 32) + 5;
  EXPECT_EQ(ExtendedPrefs::GetLong("absent", fallback), fallback);
  EXPECT_EQ(ExtendedPrefs::GetLong("absent"), 0);
  store.SetInt("half_lowBits", 9);
  // Only the low half is stored, so 9 replaces the 5 while the missing high half is taken from the
  // fallback: 4294967305.
  EXPECT_EQ(ExtendedPrefs::GetLong("half", fallback), (int64_t{1} << 32) + 9);
}

// A write refused by the store is reported by the false result alone: no error is logged and no
// key is left behind.
TEST_F(ExtendedPrefsTest, RejectedWritesReturnFalse) {
  store.FailWrites(true);
  EXPECT_FALSE(ExtendedPrefs::SetBool("k", true));
  EXPECT_FALSE(ExtendedPrefs::SetIntArray("k", {1}));
  EXPECT_FALSE(ExtendedPrefs::SetColor("k", Color::White()));
  EXPECT_FALSE(ExtendedPrefs::SetBoolArray("k", {true}));
  EXPECT_FALSE(ExtendedPrefs::SetStringArray("k", std::vector<std::string>{"a"}));
  store.FailWrites(false);
  EXPECT_FALSE(store.Has("k"));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ExtendedPrefsTest, ShowArrayType) {
  struct Case {
    std::optional<std::string> stored;
    std::vector<std::string> info;
  };
  // An unknown type code is shown as its number. Empty text and an absent key give no message at
  // all, although reading empty text as an array is an error. The type names are spelled String
  // and Bool here, unlike "string" and "boolean" in the read errors.
  const Case cases[] = {
      {"BQAAgD8AAABAAABAQA==", {"k is a Vector3 array"}},
      {"AwIBAA==|ab|", {"k is a String array"}},
      {"AgkAAAANAQ==", {"k is a Bool array"}},
      {"CQ==", {"k is a 9 array"}},
      {"", {}},
      {std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(absent)"));
    // Rows without a stored value need the key to be really absent, not left over from the row
    // before.
    store.Clear();
    log.Clear();
    if (c.stored) store.SetText("k", *c.stored);
    ExtendedPrefs::ShowArrayType("k");
    EXPECT_EQ(Logged(eng::LogLevel::Info), c.info);
    EXPECT_TRUE(Errors().empty());
  }
}

}  // namespace
