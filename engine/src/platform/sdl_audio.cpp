// The sound device through SDL audio: 48 kHz float stereo, mixed on SDL's audio thread.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/audio_backend.h"
#include "engine/log.h"

namespace eng {
namespace {

class SdlOutput final : public audio::Output {
public:
  /// Null, with `error` set, when no device opens.
  static std::unique_ptr<SdlOutput> Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
      return nullptr;
    }
    std::unique_ptr<SdlOutput> out(new SdlOutput());
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;  // about 21 ms: steady on a loaded machine, quick enough for a horn
    want.callback = &SdlOutput::Fill;
    want.userdata = out.get();
    SDL_AudioSpec have{};
    // SDL converts format and channel count for us; only the rate may follow the device.
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (out->device_ == 0) {
      error = SDL_GetError();
      return nullptr;  // the destructor closes the subsystem again
    }
    out->rate_ = have.freq;
    out->driver_ = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?";
    out->name_ = "SDL audio (" + out->driver_ + ")";
    return out;
  }

  ~SdlOutput() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for the callback to return
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(0) == 0) SDL_Quit();  // the last user: SDL's own connections go too
  }

  const char* Name() const override { return name_.c_str(); }
  int SampleRate() const override { return rate_; }
  void Start(audio::Mixer& mixer) override {
    mixer_.store(&mixer, std::memory_order_release);
    SDL_PauseAudioDevice(device_, 0);
  }

private:
  SdlOutput() = default;

  /// SDL's audio thread: only the mixer's mixing side is touched here.
  static void Fill(void* user, Uint8* stream, int bytes) {
    auto* self = static_cast<SdlOutput*>(user);
    audio::Mixer* mixer = self->mixer_.load(std::memory_order_acquire);
    if (!mixer || bytes <= 0) {
      std::memset(stream, 0, static_cast<size_t>(std::max(bytes, 0)));
      return;
    }
    mixer->Mix(static_cast<float*>(static_cast<void*>(stream)), static_cast<size_t>(bytes) / (2 * sizeof(float)));
  }

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 48000;
  std::string driver_, name_;
  std::atomic<audio::Mixer*> mixer_{nullptr};
};

}  // namespace

audio::AudioSystem& InstallAudio(Runtime& runtime, bool realDevice) {
  if (realDevice) {
    std::string error;
    if (std::unique_ptr<SdlOutput> out = SdlOutput::Open(error)) return audio::Install(runtime, std::move(out));
    log::Warning("Audio: no sound device (" + error + "); the game plays silently");
  }
  return audio::InstallNull(runtime);
}

}  // namespace eng
