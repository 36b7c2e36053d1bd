// The tuning's stored text, its load / commit / revert cycle, broken stored texts, and the colour locks.
#include <limits>

#include "tuning_fixture.h"
#include "core/HashedKey.h"
#include "core/Utilities.h"
#include "garage/TextureSerializer.h"

namespace tuningtest {
namespace {

std::shared_ptr<eng::Texture> Picture(int w, int h, eng::Color32 c) {
  auto t = std::make_shared<eng::Texture>(w, h);
  t->Fill(c);
  t->SetPixel32(1, 0, {1, 2, 3, 4});  // not flat, so a row flip shows
  return t;
}

// The stored text is colour index, plate text, wheel colour index, tone and a bracketed decal
// piece, joined by `|`. With nothing stored, the first showing logs the failed read and keeps the
// template's defaults, which Apply() then writes out.
TEST_F(TuningTest, ANeverTunedCarCommitsItsDefaultsAsTheKnownText) {
  CarTuningController& car = Car();
  EXPECT_TRUE(LoggedContaining("Tuned : Cannot deserrialize tuning state "));
  car.Apply();
  EXPECT_EQ(Stored(), "0|PLAYER|0|0.5|[False-]");
  EXPECT_EQ(CarTuningController::TuningPrefsTagOf(kCarId), HashedKey("tuned_tuningstate"));
  EXPECT_EQ(CarTuningController::TuningStateOf(kCarId), Stored());
  EXPECT_TRUE(LoggedContaining("Tuned : Serialized tuning state : 0|PLAYER|0|0.5|[False-]"));
}

TEST_F(TuningTest, ACommitComesBackOnTheNextShowingAndARevertShowsWhatWasLoaded) {
  CarTuningController& car = Car();
  car.SetCarColor(1);
  car.SetNumber("ZX 42");
  car.SetWheelColor(1);
  car.SetTone(0.25f);
  car.SetWheelIndex(1);
  car.SetSpoiler(2);
  car.Apply();
  EXPECT_EQ(Stored(), "1|ZX 42|1|0.25|[False-]");
  // Apply() moves the baseline GetChanges() compares with, so the wheel set and spoiler count as
  // committed here even though the text leaves them out.
  EXPECT_TRUE(car.GetChanges().empty());

  CarTuningController& again = Car();
  EXPECT_EQ(again.ColorIndex(), 1);
  EXPECT_EQ(again.Number(), "ZX 42");
  EXPECT_EQ(Child(again, "Plate/Text").Get<eng::SurfaceText>()->text, "ZX 42");
  EXPECT_EQ(again.WheelColor(), 1);
  EXPECT_FLOAT_EQ(again.ToneValue(), 0.25f);
  // Wheel set, spoiler, hood and clearance are not stored: the template's defaults show.
  EXPECT_EQ(again.WheelIndex(), 0);
  EXPECT_EQ(again.SpoilerIndex(), 0);
  EXPECT_TRUE(Child(again, "Wheels/Set0").ActiveSelf());
  EXPECT_FALSE(Child(again, "Spoilers/Wing").ActiveSelf());
  // A revert before the next commit goes back to what was loaded, not to the template's
  // defaults (which the next commit would then store).
  again.SetCarColor(2);
  again.SetNumber("OTHER");
  again.Reset();
  EXPECT_EQ(again.ColorIndex(), 1);
  EXPECT_EQ(again.Number(), "ZX 42");
  EXPECT_TRUE(again.GetChanges().empty());
}

TEST_F(TuningTest, GetChangesNamesWhatDiffersFromTheLastCommit) {
  CarTuningController& car = Car();
  car.Apply();
  car.SetCarColor(1);
  EXPECT_EQ(car.GetChanges(), std::vector<TuningOptions>{TuningOptions::PAINT});
  car.SetWheelColor(1);  // not a reported change
  car.SetHood(1);
  car.SetNumber("Q");
  car.SetWheelsClirrens(0.9f);
  car.SetTone(0.1f);
  car.SetWheelIndex(1);
  car.SetSpoiler(1);
  // The order is fixed by GetChanges(), not by the calls: the wheel set was changed near the end
  // but is listed first.
  EXPECT_EQ(car.GetChanges(), (std::vector<TuningOptions>{TuningOptions::WHEEL, TuningOptions::SPOILER, TuningOptions::HOOD,
                                                           TuningOptions::PAINT, TuningOptions::NUMBER, TuningOptions::CLIRRENS,
                                                           TuningOptions::TONE}));
}

TEST_F(TuningTest, TwoDecalTexturesTravelThroughTheStoredText) {
  // The names are set before the car is enabled because the load pairs them with the textures by
  // position: picture 0 goes to `_DecalTex`, picture 1 to `_Illum`.
  CarTuningController& car = Car([](CarTuningController& c) { c.decalTextureNames = {"_DecalTex", "_Illum"}; });
  car.decalState.hasDecals = true;
  // Different, non-square sizes and a half-transparent second picture make a swapped order,
  // swapped sides or lost alpha visible.
  car.decalState.textures = {Picture(8, 4, {200, 10, 10, 255}), Picture(3, 5, {0, 0, 250, 128})};
  car.Apply();
  const std::string stored = Stored();
  ASSERT_EQ(stored.rfind("0|PLAYER|0|0.5|[True-", 0), 0u) << stored;
  EXPECT_EQ(stored.back(), ']');
  // `_` separates the two textures and is absent from standard Base64, so a single underscore
  // means two textures were written.
  EXPECT_EQ(std::count(stored.begin(), stored.end(), '_'), 1);

  CarTuningController& again = Car([](CarTuningController& c) { c.decalTextureNames = {"_DecalTex", "_Illum"}; });
  ASSERT_TRUE(again.decalState.hasDecals);
  ASSERT_EQ(again.decalState.textures.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(again.decalState.textures[i]->Pixels(), car.decalState.textures[i]->Pixels()) << i;
    EXPECT_EQ(again.decalState.textures[i]->filterMode, eng::FilterMode::Point);
  }
  // Both body slots show them.
  for (const char* part : {"Body", "Roof"}) {
    EXPECT_EQ(SlotMaterial(again, part).GetTexture("_DecalTex"), again.decalState.textures[0].get()) << part;
    EXPECT_EQ(SlotMaterial(again, part).GetTexture("_Illum"), again.decalState.textures[1].get()) << part;
  }
  // Writing the loaded state again gives the same text, so a load followed by a commit does not
  // alter the decals.
  EXPECT_EQ(again.CreateTuningState(), stored);
}

TEST_F(TuningTest, ClearedDecalsAreStoredAsNoneAndTheSlotsShowTheirOwnTexturesAgain) {
  CarTuningController& car = Car();
  car.decalState.hasDecals = true;
  car.decalState.textures = {Picture(4, 4, {9, 9, 9, 255})};
  car.Apply();
  ASSERT_NE(SlotMaterial(car, "Body").GetTexture("_DecalTex"), nullptr);
  // ClearDecals() stores its result itself; no Apply() follows before the text is checked.
  car.ClearDecals();
  EXPECT_EQ(Stored(), "0|PLAYER|0|0.5|[False-]");
  CarTuningController& again = Car();
  EXPECT_FALSE(again.decalState.hasDecals);
  EXPECT_EQ(SlotMaterial(again, "Body").GetTexture("_DecalTex"), nullptr);
}

TEST_F(TuningTest, ACommitWhoseDecalsCannotBeEncodedKeepsTheStoredText) {
  CarTuningController& car = Car();
  car.decalState.hasDecals = true;
  car.decalState.textures = {Picture(4, 4, {9, 9, 9, 255})};
  car.Apply();
  const std::string stored = Stored();
  car.decalState.textures = {std::make_shared<eng::Texture>(0, 0)};  // nothing to encode
  car.SetCarColor(1);
  car.Apply();
  // The refusal covers the whole commit: colour 1 was set as well, yet the text still starts with
  // the earlier colour 0.
  EXPECT_EQ(Stored(), stored);
  EXPECT_TRUE(LoggedContaining("the stored tuning is kept as it was"));
}

// Stored texts a player's profile may hold, and what the car shows after reading each.
struct StoredCase {
  const char* why;
  std::string text;
  bool loads;          // read as a whole (else logged and reverted to the template's defaults)
  int32_t color;       // ColorIndex shown after the load
  const char* number;  // Number shown after the load
  bool decals;
};

class StoredTexts : public TuningTest, public ::testing::WithParamInterface<StoredCase> {};

// The text has to be stored before Car(), which reads it on enabling. The log check works both
// ways: the failure message must appear for a rejected text and be missing for an accepted one.
TEST_P(StoredTexts, ReadAsTheyShould) {
  const StoredCase& c = GetParam();
  Store(c.text);
  CarTuningController& car = Car();
  EXPECT_EQ(LoggedContaining("Cannot deserrialize tuning state"), !c.loads) << c.why;
  EXPECT_EQ(car.ColorIndex(), c.color) << c.why;
  EXPECT_EQ(car.Number(), std::optional<std::string>(c.number)) << c.why;
  EXPECT_EQ(car.decalState.hasDecals, c.decals) << c.why;
  EXPECT_EQ(Stored(), c.text) << "a load never rewrites the stored text: " << c.why;
}

std::string Png(uint32_t w, uint32_t h) {
  // A PNG signature and header only: enough for the size check, which must refuse before decoding.
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // PNG stores its sizes with the high byte first: a width of 65552 becomes 00 01 00 10, whose low
  // 16 bits alone would read as 16.
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
  // Bit depth 8, colour type 6 (RGBA) and three zero method bytes complete the 13 header bytes;
  // the last four zeros fill the checksum's place.
  for (uint8_t x : {8, 6, 0, 0, 0, 0, 0, 0, 0}) b.push_back(x);
  return Utilities::Base64Encode(b);
}

// Bad fields differ in reach. A colour that is not a number rejects the whole text, so "x|AB|..."
// shows PLAYER and not AB. Body colour 9 is merely skipped, while wheel colour 7 rejects
// everything, its list having entries 0 and 1. A broken decal piece costs the decals alone. The
// 65535 x 65535 header declares about 17 GB of pixels at four bytes each, hence the need to refuse
// before decoding.
INSTANTIATE_TEST_SUITE_P(
    Tuning, StoredTexts,
    ::testing::Values(
        StoredCase{"the normal text of a tuned car", "2|AB 12|1|0.75|[False-]", true, 2, "AB 12", false},
        StoredCase{"a sixth piece (a later version's) is ignored", "1|AB|0|0.5|[False-]|extra", true, 1, "AB", false},
        StoredCase{"a colour the car no longer has is skipped, the rest loads", "9|AB|0|0.5|[False-]", true, 0, "AB", false},
        StoredCase{"written under a decimal-comma culture", "1|AB|0|0,25|[False-]", true, 1, "AB", false},
        StoredCase{"nothing stored: the car's first showing", "", false, 0, "PLAYER", false},
        StoredCase{"a body colour that is not a number", "x|AB|0|0.5|[False-]", false, 0, "PLAYER", false},
        StoredCase{"a wheel colour that is not a number", "1|AB|x|0.5|[False-]", false, 0, "PLAYER", false},
        StoredCase{"a wheel colour outside the list", "1|AB|7|0.5|[False-]", false, 0, "PLAYER", false},
        StoredCase{"a tone that is not a number", "1|AB|0|half|[False-]", false, 0, "PLAYER", false},
        StoredCase{"no decal piece", "1|AB|0|0.5", false, 0, "PLAYER", false},
        // Decal pieces that cannot be read cost the decals only.
        StoredCase{"decals flagged with no texture", "1|AB|0|0.5|[True-]", true, 1, "AB", false},
        StoredCase{"decals flagged without the separator", "1|AB|0|0.5|[True]", true, 1, "AB", false},
        StoredCase{"a decal texture that is not Base64", "1|AB|0|0.5|[True-%%%%]", true, 1, "AB", false},
        StoredCase{"a PNG header declaring 65535 x 65535 pixels", "1|AB|0|0.5|[True-" + Png(65535, 65535) + "]", true, 1, "AB", false},
        StoredCase{"a width whose low 16 bits look small", "1|AB|0|0.5|[True-" + Png(65536 + 16, 16) + "]", true, 1, "AB", false},
        StoredCase{"a header with no picture after it", "1|AB|0|0.5|[True-" + Png(16, 16) + "]", true, 1, "AB", false}),
    [](const auto& p) { return "Case" + std::to_string(p.index); });

// Tone is written with the given decimal mark and parsed with either. A comma counts as a decimal
// mark, not as a thousands separator, so "1,000.5" has two marks and gives no value.
TEST(TuningTone, IsWrittenInTheCultureAndReadInEither) {
  EXPECT_EQ(CarTuningController::FormatTone(0.5f, '.'), "0.5");
  EXPECT_EQ(CarTuningController::FormatTone(0.5f, ','), "0,5");
  EXPECT_EQ(CarTuningController::FormatTone(1.0f, ','), "1");
  // A tone with no short decimal form: enough digits must be written for the same float to come
  // back exactly.
  const float odd = 0.73333335f;
  EXPECT_EQ(CarTuningController::ParseTone(CarTuningController::FormatTone(odd, ',')), odd);
  struct {
    const char* text;
    std::optional<float> value;
  } cases[] = {{"0.5", 0.5f}, {"0,5", 0.5f}, {" 0.25 ", 0.25f}, {"1E-05", 1e-5f}, {"+1", 1.0f},
               {"", std::nullopt}, {"0.5.1", std::nullopt}, {"1,000.5", std::nullopt}, {"nan", std::nullopt},
               {"inf", std::nullopt}, {"0.5x", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(CarTuningController::ParseTone(c.text), c.value) << c.text;
}

// `|` separates the stored fields, so a raw "AB|12" would put 12 where the wheel colour belongs
// and shift the decal piece. SetNumber() turns `|`, the newline and the control character into one
// space each, which leaves two trailing spaces that also have to survive the load.
TEST_F(TuningTest, APlateTextCannotShiftTheStoredFields) {
  CarTuningController& car = Car();
  car.decalState.hasDecals = true;
  car.decalState.textures = {Picture(2, 2, {1, 1, 1, 255})};
  car.SetNumber("AB|12\n\x01");
  EXPECT_EQ(car.Number(), "AB 12  ");
  EXPECT_EQ(Child(car, "Plate/Text").Get<eng::SurfaceText>()->text, "AB 12  ");
  car.Apply();
  CarTuningController& again = Car();
  EXPECT_EQ(again.Number(), "AB 12  ");
  EXPECT_TRUE(again.decalState.hasDecals);
}

TEST(TextureSerializer, RoundTripsAPictureAndReadsTheHeaderSize) {
  eng::Texture t(5, 3);
  t.SetPixel32(4, 2, {10, 20, 30, 40});
  const std::string text = TextureSerializer::Texture2DToBase64(t);
  // These characters structure the stored text, so a picture containing one would break its
  // parsing.
  EXPECT_EQ(text.find_first_of("|-_"), std::string::npos);
  const auto bytes = Utilities::Base64Decode(text);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(TextureSerializer::GetImageSize(*bytes), std::make_pair(5, 3));
  // Ten bytes are too few for the size fields, which end at byte 24 of a PNG; the answer is then 0
  // x 0.
  EXPECT_EQ(TextureSerializer::GetImageSize(std::vector<uint8_t>(10)), std::make_pair(0, 0));
  std::string error;
  const auto back = TextureSerializer::Base64ToTexture2D(text, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->Pixels(), t.Pixels());
  EXPECT_FALSE(back->mipmaps);
  // Png() writes no picture data, so the error text checked next shows that the size was refused,
  // not that decoding failed.
  EXPECT_FALSE(TextureSerializer::Base64ToTexture2D(Png(4097, 1), &error));
  EXPECT_NE(error.find("over the cap"), std::string::npos) << error;
}

// ---- colour locks ----

struct LockCase {
  const char* why;
  CarTuningController::LockType lock;
  float hours, minutes;
  int64_t rewardAt;  // lastRewardTime, relative to now (kNever: never)
  bool rewarded;
  int64_t nowAfterLaunch;  // ticks after the first launch
  bool open;
};
// A separate value is needed because an offset of 0 already means watched right now; the test
// turns it into a `lastRewardTime` of 0.
constexpr int64_t kNever = std::numeric_limits<int64_t>::min();
using L = CarTuningController::LockType;
constexpr int64_t kMinute = eng::kTicksPerMinute;

class ColourLocks : public TuningTest, public ::testing::WithParamInterface<LockCase> {};

// Needs no car: a bare ColorState is judged against the bound clock and the profile's first
// launch. The clock is set first because `rewardAt` is counted from the new now.
TEST_P(ColourLocks, OpenExactlyWhenTheyShould) {
  const LockCase& c = GetParam();
  clock.Set(kFirstLaunch + c.nowAfterLaunch);
  CarTuningController::ColorState s;
  s.lockType = c.lock;
  s.lockHours = c.hours;
  s.unlockedMinutes = c.minutes;
  s.lastRewardTime = c.rewardAt == kNever ? 0 : clock.UtcNowTicks() + c.rewardAt;
  s.isRewardRecieved = c.rewarded;
  EXPECT_EQ(s.IsAvailable(), c.open) << c.why;
}

// The boundaries differ. ByTime opens strictly after its hours: at exactly two hours it is closed,
// one tick later open. Timed is open from its stamp up to but excluding the end: one tick short of
// ten minutes is open, ten minutes is closed. The 1e30 cases exceed what 64-bit ticks can hold and
// must come out closed for ByTime and open for Timed.
INSTANTIATE_TEST_SUITE_P(
    Tuning, ColourLocks,
    ::testing::Values(LockCase{"open colour", L::None, 0, 0, kNever, false, 0, true},
                      LockCase{"money colours never open here", L::Money, 0, 0, kNever, true, 0, false},
                      LockCase{"advert not watched", L::ByAd, 0, 0, kNever, false, 0, false},
                      LockCase{"advert watched", L::ByAd, 0, 0, kNever, true, 0, true},
                      LockCase{"no hours: not at the launch itself", L::ByTime, 0, 0, kNever, false, 0, false},
                      LockCase{"no hours: one tick after the launch", L::ByTime, 0, 0, kNever, false, 1, true},
                      LockCase{"two hours: one tick early", L::ByTime, 2, 0, kNever, false, 2 * eng::kTicksPerHour, false},
                      LockCase{"two hours: one tick past", L::ByTime, 2, 0, kNever, false, 2 * eng::kTicksPerHour + 1, true},
                      LockCase{"hours beyond every clock: closed, no overflow", L::ByTime, 1e30f, 0, kNever, false, 0, false},
                      LockCase{"timed, just watched", L::Timed, 0, 10, 0, false, 0, true},
                      LockCase{"timed, one tick before it closes", L::Timed, 0, 10, -10 * kMinute + 1, false, 0, true},
                      LockCase{"timed, at its end", L::Timed, 0, 10, -10 * kMinute, false, 0, false},
                      LockCase{"timed, never watched", L::Timed, 0, 10, kNever, false, 0, false},
                      LockCase{"timed, a stamp in the future", L::Timed, 0, 10, kMinute, false, 0, false},
                      LockCase{"timed, minutes beyond every clock", L::Timed, 0, 1e30f, -1, false, 0, true}),
    [](const auto& p) { return "Case" + std::to_string(p.index); });

// Rewards are kept in the profile under car id and colour number, not in the tuning text, so the
// next car sees them without an Apply().
TEST_F(TuningTest, ColourRecordsFollowTheProfilesCurrentCar) {
  CarTuningController& car = Car();
  CarTuningController::ColorState& yellow = car.colors[3];
  CarTuningController::ColorState& timed = car.colors[4];
  // The prefab gives no number; it follows from the colour's position in the list.
  EXPECT_EQ(timed.colorNumber, 4);
  clock.Set(kFirstLaunch + 5 * kMinute);
  timed.MakeAvailable();
  EXPECT_EQ(PlayerInfo::GetLastTimedRewardTime(kCarId, 4), kFirstLaunch + 5 * kMinute);
  // The lock type is changed on this car alone. The next clone has the template's lock again, so
  // the reward flag is checked there instead of IsAvailable().
  yellow.lockType = L::ByAd;
  yellow.MakeAvailable();
  EXPECT_TRUE(PlayerInfo::IsRewardRecieved(kCarId, 3));
  // The next showing reads them back.
  CarTuningController& again = Car();
  EXPECT_TRUE(again.colors[4].IsAvailable());
  EXPECT_TRUE(again.colors[3].isRewardRecieved);
}

}  // namespace
}  // namespace tuningtest
