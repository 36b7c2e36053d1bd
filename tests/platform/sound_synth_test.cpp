// The generated sounds: each is written to a WAV under the build folder and read back, and must be
// audible, unclipped, free of offset, silent at the edges of a one-shot and seamless round a
// loop; recipes take their parameters; sound resources resolve to recipes or content files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/reflect_codec.h"
#include "engine/sound_synth.h"
#include "platform/platform_fixture.h"

namespace {

using platformtest::PrintTo;
namespace synth = eng::synth;
using eng::PcmBuffer;

/// Reads back a 16-bit PCM WAV as WriteWav writes it.
std::optional<PcmBuffer> ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Puts the bytes together lowest first, as WAV stores them, whatever the machine's own order.
  // The unsigned char casts stop a byte of 0x80 or more from spreading its sign into the higher
  // bits.
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) | static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 | static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
  };
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(u32(at) & 0xffff); };
  // The size test stands first, so the fixed header offsets are read only when 44 bytes are there.
  // A file that could not be opened gives no bytes and ends here too.
  if (bytes.size() < 44 || std::string(bytes.data(), 4) != "RIFF" || std::string(bytes.data() + 8, 8) != "WAVEfmt ") return std::nullopt;
  if (u16(20) != 1 || u16(34) != 16 || std::string(bytes.data() + 36, 4) != "data") return std::nullopt;
  // Counts samples over all channels, at two bytes each; a stereo frame takes two of them.
  const size_t count = u32(40) / 2;
  // The RIFF size leaves out its own first 8 bytes, so with a 44-byte header it must be 36 plus
  // the data size.
  if (bytes.size() < 44 + count * 2 || u32(4) != 36 + u32(40)) return std::nullopt;
  PcmBuffer b;
  b.channels = u16(22);
  b.sampleRate = static_cast<int>(u32(24));
  b.samples.resize(count);
  for (size_t i = 0; i < count; ++i) b.samples[i] = static_cast<int16_t>(u16(44 + i * 2)) / 32767.0f;
  return b;
}

// Samples are interleaved by frame, so a channel is every b.channels-th sample starting at c:
// channel 1 of a stereo buffer takes samples 1, 3, 5 and so on.
std::vector<float> Channel(const PcmBuffer& b, int c) {
  std::vector<float> out;
  for (size_t i = static_cast<size_t>(c); i < b.samples.size(); i += static_cast<size_t>(b.channels)) out.push_back(b.samples[i]);
  return out;
}

struct SoundCase {
  const char* name;
  bool loops;
  int channels;
  double minSeconds, maxSeconds;
};

class GeneratedSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(GeneratedSound, IsAudibleUnclippedAndSeamless) {
  const SoundCase& c = GetParam();
  const synth::Recipe* recipe = synth::Find(c.name);
  ASSERT_NE(recipe, nullptr);
  EXPECT_EQ(recipe->loops, c.loops);
  const PcmBuffer made = synth::Render(*recipe);
  // Has to be checked on the rendered floats, because a NaN or infinity cannot be seen any more
  // once the sound is stored as 16-bit integers.
  for (float s : made.samples) ASSERT_TRUE(std::isfinite(s));

  // The files go to a folder that this test does not clear, one per sound, so they can be listened
  // to after a run.
  const std::filesystem::path dir = std::filesystem::path(ZEV_TEST_BINARY_DIR) / "sounds";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / (std::string(c.name) + ".wav")).string();
  ASSERT_TRUE(synth::WriteWav(made, file));
  const std::optional<PcmBuffer> heard = ReadWav(file);
  ASSERT_TRUE(heard) << file << " is not the WAV that was written";
  EXPECT_EQ(heard->sampleRate, made.sampleRate);
  ASSERT_EQ(heard->channels, c.channels);
  EXPECT_EQ(heard->Frames(), made.Frames());
  EXPECT_GE(heard->Seconds(), c.minSeconds);
  EXPECT_LE(heard->Seconds(), c.maxSeconds);

  for (int ch = 0; ch < heard->channels; ++ch) {
    SCOPED_TRACE("channel " + std::to_string(ch));
    const std::vector<float> x = Channel(*heard, ch);
    // Sums in double so that rounding over many thousands of samples does not disturb the mean and
    // the RMS level, which are held against small limits.
    double sum = 0, squares = 0;
    float peak = 0;
    for (float v : x) {
      sum += v;
      squares += static_cast<double>(v) * v;
      peak = std::max(peak, std::fabs(v));
    }
    const double n = static_cast<double>(x.size());
    EXPECT_LT(peak, 0.99f) << "clips";
    EXPECT_GT(peak, 0.3f) << "too quiet to use";
    EXPECT_GT(std::sqrt(squares / n), 0.02) << "next to silent";
    EXPECT_LT(std::fabs(sum / n), 0.01) << "offset from zero: it would thump when it starts and stops";
    if (c.loops) {
      // Round the loop, last sample to first must be no bigger a step than those around it, and
      // bend no more than the sound bends anywhere (a slope that flips at the seam buzzes even
      // when both ends are at zero).
      const size_t last = x.size() - 1;
      float bend = 0;
      // The second difference measures how sharply the curve turns: -0.1, 0, 0.1 is a straight
      // line and gives 0, while 0.1, 0, 0.1 gives 0.2. The largest value inside the sound becomes
      // the allowance for the seam.
      for (size_t i = 1; i < last; ++i) bend = std::max(bend, std::fabs(x[i - 1] - 2 * x[i] + x[i + 1]));
      // Takes the two triples that cross the seam, with the last sample and the first treated as
      // neighbours.
      const float seamBend = std::max(std::fabs(x[last - 1] - 2 * x[last] + x[0]), std::fabs(x[last] - 2 * x[0] + x[1]));
      // The floor of 0.005 keeps a very smooth sound from failing over tiny steps such as those of
      // 16-bit rounding.
      EXPECT_LE(seamBend, std::max(0.005f, bend)) << "the loop's slope breaks where it comes round";
      float nearby = 0;  // the largest step within 32 samples either side of the seam
      // Reads 33 samples from each end, so a looping sound must be at least that long. Comparing
      // with nearby steps lets a noisy loop have a larger jump at its seam than a smooth one.
      for (size_t i = 1; i <= 32; ++i) nearby = std::max({nearby, std::fabs(x[i] - x[i - 1]), std::fabs(x[last - i + 1] - x[last - i])});
      EXPECT_LE(std::fabs(x.front() - x.back()), std::max(0.005f, nearby)) << "a click where the loop comes round";
    } else {
      // A one-shot starts from silence and returns to it, so a first or last sample away from zero
      // would be heard as a jump.
      EXPECT_LT(std::fabs(x.front()), 0.01f) << "starts with a click";
      EXPECT_LT(std::fabs(x.back()), 0.01f) << "ends with a click";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Synth, GeneratedSound,
                         ::testing::Values(SoundCase{"horn", false, 1, 0.3, 1.5}, SoundCase{"siren", true, 1, 1.0, 6},
                                           SoundCase{"coin", false, 1, 0.2, 1.0}, SoundCase{"engine", true, 1, 0.25, 3},
                                           SoundCase{"tyre_squeal", true, 1, 0.25, 3}, SoundCase{"crash", false, 1, 0.8, 3},
                                           SoundCase{"wall_scrape", true, 1, 0.25, 3}, SoundCase{"music", true, 2, 6, 30},
                                           SoundCase{"click", false, 1, 0.01, 0.1}),
                         platformtest::CaseName());

TEST(Synth, TheSameParametersGiveTheSameSoundAndTheSeedVariesIt) {
  const synth::Recipe& engine = *synth::Find("engine");
  const PcmBuffer a = synth::Render(engine), b = synth::Render(engine);
  // Compares for exact equality, so any randomness in a recipe must come from its seed and not
  // from the clock or a shared generator.
  EXPECT_EQ(a.samples, b.samples);
  EXPECT_NE(synth::Render(engine, {{"seed", 7}}).samples, a.samples);
}

TEST(Synth, OverridesApplyAndUnknownNamesAreReported) {
  std::vector<std::string> unknown;
  // The second name is misspelt on purpose. It must be listed as unknown and leave the length
  // alone: 1.0 held plus 0.07 of release gives 1.07.
  const PcmBuffer longer = synth::Render(*synth::Find("horn"), {{"seconds", 1.0f}, {"sekonds", 2.0f}}, &unknown);
  EXPECT_NEAR(longer.Seconds(), 1.07, 0.01);  // held a second, then its release
  EXPECT_EQ(unknown, std::vector<std::string>{"sekonds"});
  // Half the tempo must double the length. The expected value is worked out from the default
  // rendering, so it follows a change in the length of the music, but 56 has to stay half the
  // default tempo.
  const PcmBuffer slower = synth::Render(*synth::Find("music"), {{"tempo", 56}});
  EXPECT_NEAR(slower.Seconds(), 2 * synth::Render(*synth::Find("music")).Seconds(), 0.01);
}

struct ResourceCase {
  const char* name;
  const char* path;
  const char* file;       // resources/<path>.json; empty: none
  double seconds;         // 0: no sound
  const char* complaint;  // a part of what is logged, as error or warning; empty: nothing
};

// Each case gets its own runtime and content folder, so no file or loaded sound passes from one
// case to the next.
class SoundResource : public platformtest::RuntimeTest, public ::testing::WithParamInterface<ResourceCase> {};

TEST_P(SoundResource, ResolvesToARecipeOrAContentFile) {
  const ResourceCase& c = GetParam();
  // The file must be there before the first LoadSound, since that call's result is what later
  // calls return.
  if (*c.file) content.Write(std::string("resources/") + c.path + ".json", c.file);
  eng::Sound* sound = eng::audio::LoadSound(rt(), c.path);
  if (c.seconds > 0) {
    ASSERT_NE(sound, nullptr);
    EXPECT_NEAR(sound->Length(), c.seconds, 0.01);
    // Compares pointers: the second call must return the same object, not an equal sound rendered
    // again.
    EXPECT_EQ(eng::audio::LoadSound(rt(), c.path), sound) << "made once, then kept";
  } else {
    EXPECT_EQ(sound, nullptr);
    // Asks a second time for a sound that failed, so that the count below can show the complaint
    // is not repeated.
    EXPECT_EQ(eng::audio::LoadSound(rt(), c.path), nullptr);
  }
  if (*c.complaint) {
    size_t hits = 0;
    // Info lines are skipped, so a message that merely mentions the name does not count as a
    // complaint.
    for (const eng::LogLine& l : log.Lines())
      if (l.level != eng::LogLevel::Info && l.message.find(c.complaint) != std::string::npos) ++hits;
    EXPECT_EQ(hits, 1u) << "said once, even when asked twice";
  } else {
    EXPECT_EQ(log.Count(eng::LogLevel::Error) + log.Count(eng::LogLevel::Warning), 0u);
  }
}

// A complaint does not always mean there is no sound: the misspelt parameter is reported, yet the
// click is still made at 0.035 seconds. An unknown recipe gives none. The siren file names no
// recipe and falls back on the last part of its path.
INSTANTIATE_TEST_SUITE_P(
    Audio, SoundResource,
    ::testing::Values(
        ResourceCase{"RecipeByFolderPath", "Sounds/horn", "", 0.57, ""},
        ResourceCase{"RecipeByTheGamesOwnName", "coin_bay", "", 0.5, ""},
        ResourceCase{"FileChoosesRecipeAndParameters", "Sounds/long_horn",
                     R"({"asset": "Sound", "fields": {"recipe": "horn", "params": {"seconds": 1.0}}})", 1.07, ""},
        ResourceCase{"FileWithoutRecipeUsesItsName", "Sounds/siren", R"({"asset": "Sound", "fields": {"params": {"toneSeconds": 0.3}}})", 1.2,
                     ""},
        ResourceCase{"MisspeltParameterWarned", "Sounds/typo",
                     R"({"asset": "Sound", "fields": {"recipe": "click", "params": {"secnds": 1}}})", 0.035, "secnds"},
        ResourceCase{"UnknownRecipeInFile", "Sounds/odd", R"({"asset": "Sound", "fields": {"recipe": "kazoo"}})", 0, "kazoo"},
        ResourceCase{"NeitherFileNorRecipe", "Sounds/kazoo", "", 0, "kazoo"}),
    platformtest::CaseName());

}  // namespace
