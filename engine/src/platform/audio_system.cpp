// The audio runtime system: sources' state to mixer voices each frame, and the null output.
#include <algorithm>
#include <cmath>

#include "engine/audio_backend.h"
#include "engine/log.h"

namespace eng::audio {

namespace {

/// Keeps the installed system for the runtime's life (a runtime single object).
struct Installation {
  std::unique_ptr<AudioSystem> system;
};

/// 3-D sources never go fully to one side: a little of each reaches both ears.
constexpr float kPanWidth = 0.8f;

class NullOutput final : public Output {
public:
  NullOutput(NullPull pull, int sampleRate) : pull_(pull), rate_(std::max(8000, sampleRate)) {}
  const char* Name() const override { return pull_ == NullPull::Manual ? "null (manual)" : "null"; }
  int SampleRate() const override { return rate_; }
  void Start(Mixer&) override {}
  void AfterFrame(Mixer& mixer, double realSeconds) override {
    if (pull_ != NullPull::FrameTime || !(realSeconds > 0)) return;
    // Whole frames of sound per game frame; the fraction left over carries to the next.
    const double exact = realSeconds * rate_ + carry_;
    const size_t frames = static_cast<size_t>(exact);
    carry_ = exact - static_cast<double>(frames);
    for (size_t done = 0; done < frames;) {
      const size_t now = std::min(frames - done, kChunk);
      mixer.Mix(scratch_, now);
      done += now;
    }
  }

private:
  static constexpr size_t kChunk = 1024;
  NullPull pull_;
  int rate_;
  double carry_ = 0;
  float scratch_[kChunk * 2] = {};
};

}  // namespace

AudioSystem::AudioSystem(Runtime& runtime, std::unique_ptr<Output> output)
    : runtime_(runtime), mixer_(output->SampleRate()), output_(std::move(output)) {
  // Sources heard through a back-end installed before start again on this one.
  for (const Ref<AudioSource>& r : runtime_.Single<AudioState>().sources)
    if (AudioSource* s = r.get(); s && s->voice_ != 0) {
      s->voice_ = 0;
      s->restart_ = s->playing_ || s->paused_;
    }
  output_->Start(mixer_);
  runtime_.AddSystem(this);
}

AudioSystem::~AudioSystem() {
  runtime_.RemoveSystem(this);
  output_.reset();  // the device stops pulling before the mixer goes
}

VoiceParams AudioSystem::ParamsFor(const AudioSource& s) const {
  const AudioState& state = runtime_.Single<AudioState>();
  VoiceParams p;
  float gain = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f) * std::clamp(state.listenerVolume, 0.0f, 1.0f);
  gain *= state.muted ? 0.0f : state.masterVolume * (s.music ? state.musicVolume : state.effectsVolume);
  float pan = 0;
  const float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
  const AudioListener* listener = nullptr;
  for (const Ref<AudioListener>& l : state.listeners)
    if (l && l->ActiveAndEnabled() && !l->PendingDestroy()) {
      listener = l.get();
      break;
    }
  if (blend > 0 && listener) {
    const Vec3 offset = s.Owner().Position() - listener->Owner().Position();
    const float distance = offset.Length();
    const float inner = std::max(1e-3f, s.minDistance);
    const float outer = std::max(inner, s.maxDistance);
    // Inverse-distance fall-off: half the level at twice minDistance, held from maxDistance on.
    const float falloff = distance <= inner ? 1.0f : inner / std::min(distance, outer);
    gain *= 1.0f + (falloff - 1.0f) * blend;
    if (distance > 1e-4f) pan = std::clamp((offset / distance).Dot(listener->Owner().Right()), -1.0f, 1.0f) * kPanWidth * blend;
  }
  p.gainLeft = gain * std::min(1.0f, 1.0f - pan);
  p.gainRight = gain * std::min(1.0f, 1.0f + pan);
  p.pitch = std::clamp(s.pitch, 0.01f, 16.0f);
  p.loop = s.loop;
  p.paused = s.paused_ || (state.paused && !s.ignorePause);
  return p;
}

void AudioSystem::EndOfFrame() {
  AudioState& state = runtime_.Single<AudioState>();
  const std::vector<uint32_t> finished = mixer_.TakeFinished();
  for (uint32_t id : state.stoppedVoices) mixer_.Stop(id);
  state.stoppedVoices.clear();

  auto& sources = state.sources;
  for (size_t i = 0; i < sources.size();) {
    AudioSource* s = sources[i].get();
    if (s && s->voice_ != 0 && std::find(finished.begin(), finished.end(), s->voice_) != finished.end()) {
      s->voice_ = 0;  // the clip ran out
      if (!s->restart_) s->playing_ = s->paused_ = false;
    }
    if (s && s->restart_) {
      s->restart_ = false;
      if (s->voice_ != 0) mixer_.Stop(s->voice_);
      s->voice_ = 0;
      const Sound* sound = LoadSound(runtime_, s->clip);
      std::shared_ptr<const PcmBuffer> pcm = sound ? sound->Pcm() : nullptr;
      if (pcm && pcm->Frames() > 0) s->voice_ = mixer_.Start(std::move(pcm), ParamsFor(*s));
      else s->playing_ = s->paused_ = false;  // LoadSound has said why
    } else if (s && s->voice_ != 0) {
      mixer_.Update(s->voice_, ParamsFor(*s));
    }
    if (!s || s->voice_ == 0) {
      if (i + 1 != sources.size()) sources[i] = std::move(sources.back());  // nothing more to do for it
      sources.pop_back();
    } else {
      ++i;
    }
  }
  mixer_.Commit();
  output_->AfterFrame(mixer_, runtime_.Time().unscaledDeltaTime);
}

AudioSystem& Install(Runtime& runtime, std::unique_ptr<Output> output) {
  RegisterAudioTypes();
  Installation& slot = runtime.Single<Installation>();
  slot.system.reset();  // one back-end at a time: the old one stops before the new one opens
  slot.system = std::make_unique<AudioSystem>(runtime, std::move(output));
  log::Info(std::string("Audio: ") + slot.system->OutputName() + " output at " + std::to_string(slot.system->GetMixer().SampleRate()) + " Hz");
  return *slot.system;
}

AudioSystem& InstallNull(Runtime& runtime, NullPull pull, int sampleRate) {
  return Install(runtime, std::make_unique<NullOutput>(pull, sampleRate));
}

AudioSystem* Installed(Runtime& runtime) { return runtime.Single<Installation>().system.get(); }

}  // namespace eng::audio
