// Field reflection: every field kind round-trips through JSON, and values that do not fit are refused.
#include <cstdint>
#include <limits>
#include <optional>

#include "engine_fixture.h"
#include "engine/reflect_codec.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;
using eng::Color;
using eng::Color32;
using eng::Json;
using eng::Quat;
using eng::Ref;
using eng::SceneObject;
using eng::Vec2;
using eng::Vec3;

// The one-byte underlying type sets the bound for reads: 2 is taken, 300 is refused.
enum class Gear : uint8_t { Reverse, Neutral, First, Second };
enum Mode { kArcade, kSimulation };  // no fixed type: the compiler picks an unsigned one

// A struct nested in a component, read and written as a JSON object keyed by the names given in
// Describe. Keys may be missing, but an unknown one is refused.
struct Tuning {
  ENG_STRUCT(Tuning)
  float grip = 1;
  std::vector<Vec3> points;
  Ref<SceneObject> anchor;
  static void Describe(eng::TypeBuilder<Tuning>& t) {
    t.Field("grip", &Tuning::grip).Field("points", &Tuning::points).Field("anchor", &Tuning::anchor);
  }
};

// Holds a member for each kind of value under test. A new kind needs the member, its line in
// Describe, a value in the round trip and a comparison there; WriteAll goes by the described
// fields, so a member left out of Describe is never written.
class AllKinds : public eng::Component {
  ENG_TYPE(AllKinds, eng::Component)
  bool flag = false;
  int8_t i8 = 0;
  uint8_t u8 = 0;
  int32_t i32 = 0;
  uint32_t u32 = 0;
  int64_t i64 = 0;
  uint64_t u64 = 0;
  float f = 0;
  double d = 0;
  Gear gear = Gear::Neutral;
  Mode mode = kArcade;
  std::string text;
  Vec2 v2;
  Vec3 v3;
  Quat q;
  Color color;
  Color32 color32;
  std::vector<int> ints;
  std::vector<std::string> names;
  std::optional<int> some;
  // Starts engaged so that reading null has something to clear; had it started empty, a reader
  // that ignores null would pass unnoticed.
  std::optional<int> none = 3;
  Ref<SceneObject> object;
  Ref<Recorder> recorder;
  Ref<TestAsset> asset;
  Tuning tuning;
  std::vector<Tuning> tunings;

  static void Describe(eng::TypeBuilder<AllKinds>& t) {
    t.Field("flag", &AllKinds::flag).Field("i8", &AllKinds::i8).Field("u8", &AllKinds::u8).Field("i32", &AllKinds::i32);
    t.Field("u32", &AllKinds::u32).Field("i64", &AllKinds::i64).Field("u64", &AllKinds::u64).Field("f", &AllKinds::f);
    t.Field("d", &AllKinds::d).Field("gear", &AllKinds::gear).Field("mode", &AllKinds::mode).Field("text", &AllKinds::text);
    t.Field("v2", &AllKinds::v2).Field("v3", &AllKinds::v3).Field("q", &AllKinds::q).Field("color", &AllKinds::color);
    t.Field("color32", &AllKinds::color32).Field("ints", &AllKinds::ints).Field("names", &AllKinds::names);
    t.Field("some", &AllKinds::some).Field("none", &AllKinds::none).Field("object", &AllKinds::object);
    t.Field("recorder", &AllKinds::recorder).Field("asset", &AllKinds::asset).Field("tuning", &AllKinds::tuning);
    t.Field("tunings", &AllKinds::tunings);
  }
};

/// A scene to point references at: /Track with a Recorder and a child /Track/Anchor, and two assets.
class Reflection : public EngineTest {
public:
  // Builds the scene anew for each test. The asset files lie under resources/ with a .json ending,
  // while references name them without either, as in "Data/Engine". Other.json holds a different
  // asset type, so a reference to it finds a file and must still be refused by a TestAsset field.
  Reflection() {
    content.Write("resources/Data/Engine.json", R"({"asset": "TestAsset", "fields": {"title": "V8"}})");
    content.Write("resources/Data/Other.json", R"({"asset": "OtherAsset"})");
    recorder = &Recorded("Track");
    anchor = &rt().CreateObject("Anchor", &recorder->Owner());
    holder = &rt().CreateObject("Holder").Add<AllKinds>();
  }

  // Collects the fields into one object keyed by name. It serves both as the data for a round trip
  // and as a snapshot to compare before and after a refused read.
  Json WriteAll(const AllKinds& a) const {
    Json out = Json::object();
    for (const eng::FieldInfo& fi : eng::TypeOf<AllKinds>().fields) out[fi.name] = fi.write(&a);
    return out;
  }
  // Reads one field by name and returns false with a reason in err, also for an unknown name.
  // FindField reports the type that declares the field, and fromObject turns the component into
  // the pointer that type's reader expects. The context hands over the runtime, in which paths to
  // objects, components and assets are looked up.
  bool Read(AllKinds& a, const std::string& field, const Json& value, std::string& err) {
    const eng::TypeInfo* owner = nullptr;
    const eng::FieldInfo* fi = eng::TypeOf<AllKinds>().FindField(field, &owner);
    if (!fi) {
      err = "no field " + field;
      return false;
    }
    return fi->read(owner->fromObject(&a), value, eng::ReadContext{&rt()}, err);
  }

  // These three point into the runtime's scene and do not own anything; they are valid only while
  // that runtime lives.
  Recorder* recorder = nullptr;
  SceneObject* anchor = nullptr;
  AllKinds* holder = nullptr;
};

class FieldRoundTrip : public Reflection, public ::testing::WithParamInterface<bool> {};

// Fills one component, writes it out and reads it into a fresh one. Integers sit at or near the
// ends of their ranges so that a detour through a narrower or signed type shows.
TEST_P(FieldRoundTrip, KeepsEveryKindOfValue) {
  AllKinds& a = *holder;
  a.flag = true;
  a.i8 = -128;
  a.u8 = 255;
  a.i32 = -2'000'000'000;
  // Above the int32 maximum of 2,147,483,647, so it survives only if handled as unsigned or in 64
  // bits.
  a.u32 = 4'000'000'000u;
  a.i64 = std::numeric_limits<int64_t>::min();
  // Needs all 64 bits; passing through a double, which holds 53 bits exactly, would change it.
  a.u64 = std::numeric_limits<uint64_t>::max();
  // Not exactly representable in binary, so the written text needs enough digits to give back the
  // very same float; the comparison below allows no tolerance.
  a.f = 0.1f;
  a.d = 1.0 / 3.0;
  a.gear = Gear::Second;
  a.mode = kSimulation;
  a.text = "Grand \"prix\" ü";
  a.v2 = {1.5f, -2};
  a.v3 = {1, 2, 3};
  a.q = Quat::FromEuler({10, 20, 30});
  a.color = {0.25f, 0.5f, 0.75f, 1};
  a.color32 = {1, 2, 254, 255};
  a.ints = {3, -1, 4};
  a.names = {"a", ""};
  // An engaged zero, which must come back as a value and not as an empty optional.
  a.some = 0;
  a.none.reset();
  a.object = anchor;
  a.recorder = recorder;
  a.asset = rt().Load<TestAsset>("Data/Engine");
  // Without this stop a failed load would leave both sides null, and the pointer comparison
  // further down would pass.
  ASSERT_TRUE(a.asset);
  a.tuning.grip = 0.8f;
  a.tuning.points = {{1, 0, 0}, {0, 1, 0}};
  a.tuning.anchor = anchor;
  // The second element keeps its defaults, so its unset anchor also checks that a null reference
  // survives inside a list of structs.
  a.tunings = {a.tuning, Tuning{}};

  // In memory, as the console hands values over, or through text, as a scene file does.
  Json written = WriteAll(a);
  if (GetParam()) written = Json::parse(written.dump());

  // Starts from the defaults, so whatever matches a non-default value below can only have come
  // through the reads.
  AllKinds& b = rt().CreateObject("Copy").Add<AllKinds>();
  for (auto it = written.begin(); it != written.end(); ++it) {
    std::string err;
    EXPECT_TRUE(Read(b, it.key(), it.value(), err)) << it.key() << ": " << err;
  }
  EXPECT_EQ(b.flag, a.flag);
  EXPECT_EQ(b.i8, a.i8);
  EXPECT_EQ(b.u8, a.u8);
  EXPECT_EQ(b.i32, a.i32);
  EXPECT_EQ(b.u32, a.u32);
  EXPECT_EQ(b.i64, a.i64);
  EXPECT_EQ(b.u64, a.u64);
  EXPECT_EQ(b.f, a.f);
  EXPECT_EQ(b.d, a.d);
  EXPECT_EQ(b.gear, a.gear);
  EXPECT_EQ(b.mode, a.mode);
  EXPECT_EQ(b.text, a.text);
  EXPECT_EQ(b.v2, a.v2);
  EXPECT_EQ(b.v3, a.v3);
  EXPECT_EQ(b.q, a.q);
  EXPECT_EQ(b.color, a.color);
  EXPECT_EQ(b.color32, a.color32);
  EXPECT_EQ(b.ints, a.ints);
  EXPECT_EQ(b.names, a.names);
  EXPECT_EQ(b.some, a.some);
  EXPECT_EQ(b.none, std::nullopt);
  // References are compared by address: the path has to resolve to the same object in the scene,
  // not to an equal one.
  EXPECT_EQ(b.object.get(), anchor);
  EXPECT_EQ(b.recorder.get(), recorder);
  EXPECT_EQ(b.asset.get(), a.asset.get());
  EXPECT_EQ(b.tuning.grip, a.tuning.grip);
  EXPECT_EQ(b.tuning.points, a.tuning.points);
  EXPECT_EQ(b.tuning.anchor.get(), anchor);
  ASSERT_EQ(b.tunings.size(), 2u);
  EXPECT_EQ(b.tunings[0].points, a.tuning.points);
  EXPECT_EQ(b.tunings[1].anchor.get(), nullptr);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

INSTANTIATE_TEST_SUITE_P(Ways, FieldRoundTrip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "ThroughText" : "InMemory"; });

struct FitCase {
  std::string name;
  std::string field;
  Json value;
  bool fits;
};

class FieldFit : public Reflection, public ::testing::WithParamInterface<FitCase> {};

// The snapshot covers every described field, so it catches a half-done read as well as a change to
// a neighbour. [0, 0, 0, 256], for example, fails only at its last number, and the three good ones
// before it must not have been stored.
TEST_P(FieldFit, RefusesWhatDoesNotFitAndKeepsTheValue) {
  const FitCase& c = GetParam();
  const Json before = WriteAll(*holder);
  std::string err;
  EXPECT_EQ(Read(*holder, c.field, c.value, err), c.fits) << err;
  if (c.fits) {
    // For these values success also means silence; lists are different and may succeed with a
    // message, as the last test shows.
    EXPECT_TRUE(err.empty()) << err;
  } else {
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(WriteAll(*holder), before);
  }
}

// One above the int64 maximum, 2^63 - 1. Parsed from text because the number does not fit a signed
// 64-bit integer.
const Json kTooBigForInt64 = Json::parse("9223372036854775808");

// Many refused numbers would otherwise wrap into plausible values: 256 into a uint8_t becomes 0,
// 300 becomes 44, and -1 into a uint64_t becomes its maximum. Small positive numbers come both
// from code and from parsed text, since a Json built from an int is signed and a parsed one
// unsigned, and readers have to take both. For references, an empty string means null, while a
// path that leads nowhere or to the wrong type is an error.
INSTANTIATE_TEST_SUITE_P(
    Values, FieldFit,
    ::testing::Values(FitCase{"BoolFromTrue", "flag", Json(true), true},
                      FitCase{"BoolFromOne", "flag", Json(1), true},
                      FitCase{"BoolFromTwo", "flag", Json(2), false},
                      FitCase{"Int8Top", "i8", Json::parse("127"), true},
                      FitCase{"Int8PastTop", "i8", Json::parse("128"), false},
                      FitCase{"Int8PastBottom", "i8", Json(-129), false},
                      FitCase{"UInt8Top", "u8", Json::parse("255"), true},
                      FitCase{"UInt8FromACodeBuiltInteger", "u8", Json(200), true},
                      FitCase{"UInt8PastTop", "u8", Json(256), false},
                      FitCase{"UInt8Negative", "u8", Json(-1), false},
                      FitCase{"UInt32PastTop", "u32", Json::parse("4294967296"), false},
                      FitCase{"Int64PastTop", "i64", kTooBigForInt64, false},
                      FitCase{"UInt64Negative", "u64", Json(-1), false},
                      FitCase{"IntFromFraction", "i32", Json(1.5), false},
                      FitCase{"IntFromText", "i32", Json("3"), false},
                      FitCase{"FloatFromInteger", "f", Json(2), true},
                      FitCase{"FloatFromText", "f", Json("2"), false},
                      FitCase{"EnumFromACodeBuiltInteger", "gear", Json(2), true},
                      FitCase{"EnumPastItsType", "gear", Json(300), false},
                      FitCase{"TextFromNumber", "text", Json(5), false},
                      FitCase{"Vec3ShortList", "v3", Json::parse("[1, 2]"), false},
                      FitCase{"QuatFromText", "q", Json("identity"), false},
                      FitCase{"Color32PastByte", "color32", Json::parse("[0, 0, 0, 256]"), false},
                      FitCase{"ListThatIsNoList", "ints", Json(1), false},
                      FitCase{"OptionalNull", "some", Json(nullptr), true},
                      FitCase{"StructPartial", "tuning", Json::parse(R"({"grip": 2})"), true},
                      FitCase{"StructUnknownField", "tuning", Json::parse(R"({"grap": 2})"), false},
                      FitCase{"ObjectPathMissing", "object", Json("/Track/Nope"), false},
                      FitCase{"ComponentNotOnThatObject", "recorder", Json("/Track/Anchor"), false},
                      FitCase{"AssetOfAnotherType", "asset", Json("Data/Other"), false},
                      FitCase{"ReferenceEmptyIsNull", "object", Json(""), true}),
    CaseName());

// One bad element does not lose a list: it is left out, and the read succeeds with an error naming
// each bad element by its place (the scene builder logs it), nested lists too.
TEST_F(Reflection, AListKeepsItsGoodElementsAndNamesTheBadOnes) {
  std::string err;
  // "x" is no number and 2.5 has a fraction, so 1 and 3 remain. Places are counted in the JSON
  // list, not in the result: 2.5 is element 3 although just two elements are kept.
  ASSERT_TRUE(Read(*holder, "ints", Json::parse(R"([1, "x", 3, 2.5])"), err));
  EXPECT_EQ(holder->ints, (std::vector<int>{1, 3}));
  // Finding the text at position 0 means the message begins with it.
  EXPECT_EQ(err.rfind("element 1: ", 0), 0u) << err;
  EXPECT_NE(err.find("; element 3: "), std::string::npos) << err;
  EXPECT_NE(err.find("(left out)"), std::string::npos) << err;

  err.clear();
  // The bad "up" costs just its own place in points: the struct around it and the second struct
  // are both kept. The message gives the way down to it, from the outer element through the field
  // to the inner element.
  ASSERT_TRUE(Read(*holder, "tunings", Json::parse(R"([{"points": [[1, 0, 0], "up"]}, {"grip": 2}])"), err));
  ASSERT_EQ(holder->tunings.size(), 2u);
  EXPECT_EQ(holder->tunings[0].points.size(), 1u);
  EXPECT_FLOAT_EQ(holder->tunings[1].grip, 2);
  EXPECT_EQ(err.rfind("element 0: points: element 1: ", 0), 0u) << err;
}

}  // namespace
}  // namespace enginetest
