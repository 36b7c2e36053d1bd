/// The audio back-end (the platform library, zev_platform): a mixer of voices that the main thread
/// feeds once a frame through a briefly locked command queue, and an output that pulls mixed
/// sound from it: the sound device on its own thread, or the silent null output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio.h"
#include "engine/runtime.h"
#include "engine/sound_synth.h"

namespace eng {
namespace audio {

/// How one voice is heard; the mixer glides to new gains over a few milliseconds so changes
/// never click.
struct VoiceParams {
  float gainLeft = 1, gainRight = 1;  // linear, volume, fall-off and pan already applied
  float pitch = 1;                    // playback rate; the clip's own sample rate is allowed for
  bool loop = false;
  bool paused = false;                // fades out and holds its place
};

/// Mixes voices to interleaved stereo float. The main-thread side (Start, Update, Stop, Commit,
/// TakeFinished) and the mixing side (Mix) may run on different threads; the mixing side never
/// waits for the main thread and, in steady play, neither allocates nor frees memory.
class Mixer {
public:
  static constexpr size_t kMaxVoices = 64;  // more at once are dropped (and reported finished)

  explicit Mixer(int sampleRate);
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;
  int SampleRate() const { return sampleRate_; }

  // ---- main thread; nothing reaches the mixing side before Commit
  /// A new voice playing `clip` from its start; returns its id (never 0).
  uint32_t Start(std::shared_ptr<const PcmBuffer> clip, const VoiceParams& params);
  void Update(uint32_t voice, const VoiceParams& params);
  /// Fades the voice out and ends it.
  void Stop(uint32_t voice);
  void StopAll();
  void Commit();
  /// Voices that ended since the last call: a clip that does not loop reached its end, or the
  /// voice was stopped or dropped.
  std::vector<uint32_t> TakeFinished();

  // ---- the mixing side (the device's thread, or a test)
  /// Writes `frames` stereo frames (left, right, left, ...) of every voice playing.
  void Mix(float* out, size_t frames);

private:
  struct Command {
    enum class Kind : uint8_t { Start, Update, Stop, StopAll } kind;
    uint32_t voice = 0;
    std::shared_ptr<const PcmBuffer> clip;
    VoiceParams params;
  };
  struct Voice {
    uint32_t id = 0;
    std::shared_ptr<const PcmBuffer> clip;
    VoiceParams params;
    double position = 0;  // in the clip's frames
    float gainLeft = 0, gainRight = 0;
    bool stopping = false;
  };
  void Apply(Command& c);
  /// Adds the voice into `out`; false once it has ended.
  bool Render(Voice& v, float* out, size_t frames);

  int sampleRate_;
  float slew_;  // the most a gain moves per frame
  uint32_t nextId_ = 1;
  std::vector<Command> pending_;  // main thread

  std::mutex lock_;  // held only to hand the vectors below over
  std::vector<Command> inbox_;
  std::vector<uint32_t> finishedOut_;
  std::vector<std::shared_ptr<const PcmBuffer>> retiredOut_;  // released on the main thread

  // mixing side only
  std::vector<Command> work_;
  std::vector<Voice> voices_;
  std::vector<uint32_t> finishedLocal_;
  std::vector<std::shared_ptr<const PcmBuffer>> retiredLocal_;
};

/// Where mixed sound goes.
class Output {
public:
  virtual ~Output() = default;
  virtual const char* Name() const = 0;
  virtual int SampleRate() const = 0;
  /// Starts pulling from `mixer`, which outlives the output.
  virtual void Start(Mixer& mixer) = 0;
  /// After each frame, with its real seconds.
  virtual void AfterFrame(Mixer& /*mixer*/, double /*realSeconds*/) {}
};

/// The runtime system that turns the sources' state into voices at the end of each frame.
class AudioSystem final : public RuntimeSystem {
public:
  AudioSystem(Runtime& runtime, std::unique_ptr<Output> output);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  Mixer& GetMixer() { return mixer_; }
  const char* OutputName() const { return output_->Name(); }
  void EndOfFrame() override;
  /// How a source is heard now: its volume, the listener volume, 3-D fall-off and pan, pause.
  VoiceParams ParamsFor(const AudioSource& source) const;

private:
  Runtime& runtime_;
  Mixer mixer_;                     // declared before the output: the output stops pulling first
  std::unique_ptr<Output> output_;
};

enum class NullPull {
  FrameTime,  // mixes each frame's real time into nothing, so clips end as they would be heard
  Manual,     // never mixes: a test pulls buffers from the mixer by hand
};

/// Installs `output` as the runtime's audio back-end, replacing any installed one, and registers
/// the audio types. The system lives as long as the runtime.
AudioSystem& Install(Runtime& runtime, std::unique_ptr<Output> output);
/// The null back-end: silent and opens no device.
AudioSystem& InstallNull(Runtime& runtime, NullPull pull = NullPull::FrameTime, int sampleRate = 44100);
/// The runtime's installed back-end; null when none.
AudioSystem* Installed(Runtime& runtime);

}  // namespace audio

/// Installs the audio back-end: the sound device when `realDevice` (the null back-end, with a
/// warning, when none opens; SDL_AUDIODRIVER=dummy gives a silent device), else the null one.
audio::AudioSystem& InstallAudio(Runtime& runtime, bool realDevice);

}  // namespace eng
