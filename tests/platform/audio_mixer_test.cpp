// Sources through the mixer on the null back-end, mixed by hand: sums, gains, pausing, clips
// ending, resampling, 3-D fall-off and pan; and the SDL device on its silent dummy driver.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "engine/audio.h"
#include "engine/audio_backend.h"
#include "platform/platform_fixture.h"

namespace {

using platformtest::PrintTo;
using eng::AudioSource;
using eng::PcmBuffer;
using eng::Vec3;
namespace audio = eng::audio;

// The mixer's rate and the default for clips: at equal rates and pitch 1, one mixer frame plays
// one clip frame, so tests can count frames directly.
constexpr int kRate = 44100;

// Samples are interleaved, so their number should be a multiple of `channels`.
PcmBuffer Clip(std::vector<float> samples, int channels = 1, int rate = kRate) {
  PcmBuffer b;
  b.sampleRate = rate;
  b.channels = channels;
  b.samples = std::move(samples);
  return b;
}
PcmBuffer Constant(float value, size_t frames, int rate = kRate) { return Clip(std::vector<float>(frames, value), 1, rate); }
/// 0.5 * (i + 1) / frames at frame i: the value tells where playback is.
PcmBuffer Ramp(size_t frames, int rate = kRate, float from = 0, float to = 0.5f) {
  std::vector<float> s(frames);
  // Counting from i + 1 keeps the first frame of a ramp from 0 off zero and makes the last one
  // exactly `to`: 1000 frames run from 0.0005 to 0.5.
  for (size_t i = 0; i < frames; ++i) s[i] = from + (to - from) * static_cast<float>(i + 1) / static_cast<float>(frames);
  return Clip(std::move(s), 1, rate);
}

class AudioMixer : public platformtest::RuntimeTest {
public:
  // With the manual pull, no thread drains the mixer; time passes in the sound only when a test
  // calls Mix, which makes every frame repeatable.
  AudioMixer() : system(audio::InstallNull(rt(), audio::NullPull::Manual, kRate)) {}

  // Automatic play is turned off so that a test can set the remaining fields first and then start
  // the source itself. Nothing is heard until Play() and a Sync().
  AudioSource& Source(const std::string& clip, Vec3 position = {}, bool loop = false) {
    eng::SceneObject& o = rt().CreateObject("Source" + std::to_string(++made_));
    o.SetPosition(position);
    auto& s = o.Add<AudioSource>();
    s.playOnAwake = false;
    s.clip = clip;
    s.loop = loop;
    return s;
  }
  /// The end of a frame: what the sources asked reaches the mixer; what ended comes back.
  void Sync() { rt().Frame(0); }
  // Each call continues where the last one stopped and returns interleaved stereo, two floats per
  // frame.
  std::vector<float> Mix(size_t frames) {
    std::vector<float> out(frames * 2, -9.0f);  // the mixer must write every sample
    system.GetMixer().Mix(out.data(), frames);
    return out;
  }
  static float Left(const std::vector<float>& m, size_t frame) { return m[frame * 2]; }
  static float Right(const std::vector<float>& m, size_t frame) { return m[frame * 2 + 1]; }
  // Looks at both channels and demands exact zeros, so even the faint tail of a fade counts as
  // sound.
  static bool Silent(const std::vector<float>& m, size_t fromFrame = 0) {
    for (size_t i = fromFrame * 2; i < m.size(); ++i)
      if (m[i] != 0.0f) return false;
    return true;
  }

  audio::AudioSystem& system;

private:
  int made_ = 0;
};

TEST_F(AudioMixer, SourcesSumAndStereoClipsKeepTheirSides) {
  audio::AddSound(rt(), "Test/mono", Constant(0.25f, 4000));
  // Four stereo frames, looped to fill the 256 mixed. The two sides differ in size and sign, so
  // swapping or averaging them would show.
  audio::AddSound(rt(), "Test/stereo", Clip(std::vector<float>{0.25f, -0.125f, 0.25f, -0.125f, 0.25f, -0.125f, 0.25f, -0.125f}, 2));
  Source("Test/mono").Play();
  Source("Test/stereo", {}, true).Play();
  Sync();
  const auto m = Mix(256);
  for (size_t f = 0; f < 256; ++f) {
    // Left is 0.25 + 0.25 and right 0.25 - 0.125. Checking from frame 0 also rules out a fade-in
    // at the start.
    ASSERT_FLOAT_EQ(Left(m, f), 0.5f) << "frame " << f;
    ASSERT_FLOAT_EQ(Right(m, f), 0.125f) << "frame " << f;
  }
}

struct GainCase {
  const char* name;
  float volume, listenerVolume;
  bool mute;
  // The clip is a constant 0.5, so an expected gain of 0.25 reads as 0.125 in the mix.
  float expected;  // times the clip
};

class AudioGains : public AudioMixer, public ::testing::WithParamInterface<GainCase> {};

TEST_P(AudioGains, VolumeListenerVolumeAndMuteScale) {
  const GainCase& c = GetParam();
  audio::AddSound(rt(), "Test/dc", Constant(0.5f, 2000));
  AudioSource& s = Source("Test/dc");
  s.volume = c.volume;
  s.mute = c.mute;
  audio::SetListenerVolume(c.listenerVolume);
  s.Play();
  Sync();
  const auto m = Mix(128);
  EXPECT_FLOAT_EQ(Left(m, 100), 0.5f * c.expected);
  EXPECT_FLOAT_EQ(Right(m, 100), 0.5f * c.expected);
  EXPECT_TRUE(s.IsPlaying());  // muted still plays
}

// The two volumes multiply, 0.5 × 0.5 = 0.25, and a source volume of 3 is held at 1.
INSTANTIATE_TEST_SUITE_P(Audio, AudioGains,
                         ::testing::Values(GainCase{"Full", 1, 1, false, 1}, GainCase{"HalfVolume", 0.5f, 1, false, 0.5f},
                                           GainCase{"HalfListener", 1, 0.5f, false, 0.5f}, GainCase{"Both", 0.5f, 0.5f, false, 0.25f},
                                           GainCase{"Muted", 1, 1, true, 0}, GainCase{"VolumeAboveOneHeldAtOne", 3, 1, false, 1}),
                         platformtest::CaseName());

struct SilenceCase {
  const char* name;
  std::function<void(AudioSource&)> silence, resume;  // resume null: it does not come back
  // What IsPlaying() reports while nothing is heard: true when the whole game's audio is paused,
  // false when the source itself is paused or stopped.
  bool playingWhileSilent;
  bool continues;  // resumes where it was, rather than from the start
};

class AudioSilencing : public AudioMixer, public ::testing::WithParamInterface<SilenceCase> {};

// Each case goes through play, silence and, where it can, resume; the ramp's level tells where in
// the clip the source is.
TEST_P(AudioSilencing, SilenceFadesOutThenHoldsOrRestarts) {
  const SilenceCase& c = GetParam();
  // One second from 0.1 to 0.9. It never comes near zero, so silence in the mix can only come from
  // the mixer.
  audio::AddSound(rt(), "Test/ramp", Ramp(kRate, kRate, 0.1f, 0.9f));
  AudioSource& s = Source("Test/ramp", {}, true);
  s.Play();
  Sync();
  // The level at the last frame mixed, 0.1 + 0.8 × 8000 / 44100, about 0.245.
  const float before = Left(Mix(8000), 7999);
  // One case destroys the object, after which `s` would dangle; the reference tests false instead.
  const eng::Ref<AudioSource> ref(&s);
  c.silence(s);
  Sync();  // a destroyed object goes at the end of this frame,
  Sync();  // and its voice is stopped at the end of the next
  EXPECT_EQ(ref && ref->IsPlaying(), c.playingWhileSilent);
  const auto fade = Mix(1024);
  // 512 frames are about 12 ms at this rate.
  EXPECT_TRUE(Silent(fade, 512)) << "a fade of a few milliseconds, then nothing";
  EXPECT_NE(Left(fade, 0), 0.0f) << "no cut at full level: that clicks";
  EXPECT_TRUE(Silent(Mix(4096)));
  // In the cases without a resume, `s` may no longer exist, so it must not be touched past this
  // point.
  if (!c.resume) return;
  c.resume(s);
  Sync();
  EXPECT_TRUE(s.IsPlaying());
  const float after = Left(Mix(1024), 1023);
  // Resumed, the ramp has to be above the level it was left at. Restarted, frame 1023 is only at
  // about 0.1 + 0.8 × 1024 / 44100 = 0.119, under the 0.15 limit.
  if (c.continues) EXPECT_GT(after, before);
  else EXPECT_LT(after, 0.15f);  // near the ramp's start again
}

INSTANTIATE_TEST_SUITE_P(
    Audio, AudioSilencing,
    ::testing::Values(
        SilenceCase{"GameAudioPaused", [](AudioSource&) { audio::SetPaused(true); }, [](AudioSource&) { audio::SetPaused(false); }, true, true},
        SilenceCase{"SourcePaused", [](AudioSource& s) { s.Pause(); }, [](AudioSource& s) { s.UnPause(); }, false, true},
        SilenceCase{"StoppedThenPlayed", [](AudioSource& s) { s.Stop(); }, [](AudioSource& s) { s.Play(); }, false, false},
        SilenceCase{"ObjectDeactivated", [](AudioSource& s) { s.Owner().SetActive(false); }, nullptr, false, false},
        SilenceCase{"ObjectDestroyed", [](AudioSource& s) { s.World().Destroy(&s.Owner()); }, nullptr, false, false}),
    platformtest::CaseName());

TEST_F(AudioMixer, IgnorePauseKeepsASourceGoingWhileTheGameIsPaused) {
  audio::AddSound(rt(), "Test/dc", Constant(0.5f, 20000));
  AudioSource& click = Source("Test/dc");
  click.ignorePause = true;
  click.Play();
  // The pause comes before the sync, so the source starts while the game is already paused.
  audio::SetPaused(true);
  Sync();
  // Read at the last frame, about 46 ms in, so that a fade-out would long have finished and shown
  // up as zero.
  EXPECT_FLOAT_EQ(Left(Mix(2048), 2047), 0.5f);
}

class AudioClipEnd : public AudioMixer, public ::testing::WithParamInterface<bool> {};

// The clip's end falls inside the second mix, so the cut has to come at the exact frame and not at
// the edge of a buffer.
TEST_P(AudioClipEnd, AClipThatDoesNotLoopEndsAndStopsPlaying) {
  const bool loop = GetParam();
  audio::AddSound(rt(), "Test/short", Constant(0.25f, 1000));
  AudioSource& s = Source("Test/short", {}, loop);
  s.Play();
  Sync();
  const auto first = Mix(600);
  EXPECT_FLOAT_EQ(Left(first, 599), 0.25f);
  // 600 of 1000 frames are used up, so the source still has to report that it is playing.
  Sync();
  EXPECT_TRUE(s.IsPlaying());
  const auto second = Mix(600);
  EXPECT_FLOAT_EQ(Left(second, 399), 0.25f);  // frame 999 of the clip
  if (loop) EXPECT_FLOAT_EQ(Left(second, 400), 0.25f);
  else EXPECT_TRUE(Silent(second, 400));
  // The mixer reaches the end during Mix, but the source learns of it only at the end of a frame.
  Sync();
  EXPECT_EQ(s.IsPlaying(), loop);
}

INSTANTIATE_TEST_SUITE_P(Audio, AudioClipEnd, ::testing::Bool(), [](const auto& i) { return i.param ? "Looping" : "OneShot"; });

struct PitchCase {
  const char* name;
  int clipRate;
  float pitch;
  size_t heard;  // mixer frames until the 1000-frame clip ends
};

class AudioPitch : public AudioMixer, public ::testing::WithParamInterface<PitchCase> {};

// Checks the speed in two ways: the level along the ramp, and the exact frame where the sound
// ends.
TEST_P(AudioPitch, PitchAndTheClipsRateSetTheSpeed) {
  const PitchCase& c = GetParam();
  audio::AddSound(rt(), "Test/ramp", Ramp(1000, c.clipRate));
  AudioSource& s = Source("Test/ramp");
  s.pitch = c.pitch;
  s.Play();
  Sync();
  // Longer than the slowest case, 4000 frames, so every clip ends within it.
  const auto m = Mix(5000);
  // Clip frames per mixer frame. A 22050 Hz clip at pitch 0.5 moves 0.25 per frame, so 1000 frames
  // last 4000.
  const double step = static_cast<double>(c.pitch) * c.clipRate / kRate;
  // Stops short of position 999, the last sample, beyond which there is no next one to blend with.
  // The stride of 37 also lands between samples: at step 0.5, frame 37 is position 18.5.
  for (size_t f = 0; static_cast<double>(f) * step < 999; f += 37) {
    const double expected = 0.5 * (static_cast<double>(f) * step + 1) / 1000;  // the ramp between its samples
    ASSERT_NEAR(Left(m, f), expected, 1e-5) << "frame " << f;
  }
  EXPECT_NE(Left(m, c.heard - 1), 0.0f);
  EXPECT_TRUE(Silent(m, c.heard));
}

INSTANTIATE_TEST_SUITE_P(Audio, AudioPitch,
                         ::testing::Values(PitchCase{"AsRecorded", kRate, 1, 1000}, PitchCase{"HalfRateClip", 22050, 1, 2000},
                                           PitchCase{"DoubleRateClip", 88200, 1, 500}, PitchCase{"OctaveUp", kRate, 2, 500},
                                           PitchCase{"SlowHalfRateClip", 22050, 0.5f, 4000}),
                         platformtest::CaseName());

struct PlaceCase {
  const char* name;
  Vec3 position;
  float minDistance, maxDistance, spatialBlend;
  float left, right;  // times the clip
};

class AudioPlacement : public AudioMixer, public ::testing::WithParamInterface<PlaceCase> {};

// The listener stays at the origin, so a source's position is also its offset from the ear.
TEST_P(AudioPlacement, DistanceFallsOffAndSideIsPanned) {
  const PlaceCase& c = GetParam();
  eng::SceneObject& ear = rt().CreateObject("Camera");
  ear.Add<eng::AudioListener>();  // at the origin, looking along +z, right is +x
  audio::AddSound(rt(), "Test/dc", Constant(0.5f, 4000));
  AudioSource& s = Source("Test/dc", c.position);
  s.spatialBlend = c.spatialBlend;
  s.minDistance = c.minDistance;
  s.maxDistance = c.maxDistance;
  s.Play();
  Sync();
  const auto m = Mix(64);
  EXPECT_NEAR(Left(m, 10), 0.5f * c.left, 1e-6f);
  EXPECT_NEAR(Right(m, 10), 0.5f * c.right, 1e-6f);
}

// The gain is minDistance over distance, with the distance held between the two limits. (0, 4.8,
// 6.4) is 8 m away, giving 2 / 8 = 0.25, and 40 m with a limit of 8 gives the same. At 4 m to one
// side the near ear gets the full 0.5 and the far one a fifth of it. A blend of 0.5 lies midway
// between flat 1 and placed 0.5: 0.75.
INSTANTIATE_TEST_SUITE_P(Audio, AudioPlacement,
                         ::testing::Values(PlaceCase{"InsideMinDistance", {0, 0, 1}, 2, 100, 1, 1, 1},
                                           PlaceCase{"TwiceMinDistanceIsHalf", {0, 0, 4}, 2, 100, 1, 0.5f, 0.5f},
                                           PlaceCase{"FourTimesIsAQuarter", {0, 4.8f, 6.4f}, 2, 100, 1, 0.25f, 0.25f},
                                           PlaceCase{"HeldBeyondMaxDistance", {0, 0, 40}, 2, 8, 1, 0.25f, 0.25f},
                                           PlaceCase{"ToTheRight", {4, 0, 0}, 2, 100, 1, 0.1f, 0.5f},
                                           PlaceCase{"ToTheLeft", {-4, 0, 0}, 2, 100, 1, 0.5f, 0.1f},
                                           PlaceCase{"HalfBlended", {0, 0, 4}, 2, 100, 0.5f, 0.75f, 0.75f},
                                           PlaceCase{"FlatSourcesIgnorePlace", {9, 0, 30}, 2, 100, 0, 1, 1}),
                         platformtest::CaseName());

TEST_F(AudioMixer, AnUnknownClipIsReportedOnceAndDoesNotPlay) {
  AudioSource& a = Source("Sounds/no_such_sound");
  AudioSource& b = Source("Sounds/no_such_sound");
  a.Play();
  b.Play();
  Sync();
  EXPECT_FALSE(a.IsPlaying());
  EXPECT_FALSE(b.IsPlaying());
  // Two sources ask for the same missing clip, yet only one error may be logged.
  ASSERT_EQ(log.Count(eng::LogLevel::Error), 1u);
  EXPECT_NE(log.Lines().back().message.find("Sounds/no_such_sound"), std::string::npos) << log.Lines().back().message;
  EXPECT_TRUE(Silent(Mix(256)));
}

// The device path on SDL's dummy driver: a real audio thread pulling from the mixer, heard by no one.
TEST_F(AudioMixer, TheDeviceBackEndPlaysAClipToItsEnd) {
  // Has to be set before the device is opened, since SDL picks its driver then; the last argument
  // replaces a value already in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  audio::AudioSystem& device = eng::InstallAudio(rt(), true);
  // Goes no further unless the dummy driver was really chosen.
  ASSERT_NE(std::string(device.OutputName()).find("dummy"), std::string::npos) << device.OutputName();
  // 2205 frames at 44100 Hz are 50 ms.
  audio::AddSound(rt(), "Test/blip", Constant(0.25f, 2205));
  AudioSource& s = Source("Test/blip");
  s.Play();
  // A steady clock, so a change of the system time cannot cut the wait short or stretch it.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (s.IsPlaying() && std::chrono::steady_clock::now() < giveUp) {
    // Frames have to keep running while the audio thread plays, because the end of a voice reaches
    // its source through them; the sleep gives that thread real time to work in.
    rt().Frame(0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(s.IsPlaying()) << "the device thread never reached the end of a 50 ms clip";
}

}  // namespace
