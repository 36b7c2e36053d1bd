// Sound sources, the listener and sounds: their state on the main thread. Mixing belongs to the
// back-end, which reads this state once a frame.
#include "engine/audio.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"

namespace eng {

namespace {
// Null when no runtime is current. The game-wide setters then do nothing and the getters answer
// with defaults.
audio::AudioState* CurrentState() {
  Runtime* rt = Runtime::Current();
  return rt ? &rt->Single<audio::AudioState>() : nullptr;
}

// "cars/horn" gives "horn"; a path without a slash is returned whole. The result views into the
// argument and must not outlive it.
std::string_view LastPart(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
}  // namespace

// ---- Sound ------------------------------------------------------------------------------------------

void Sound::Describe(TypeBuilder<Sound>& t) {
  t.Field("recipe", &Sound::recipe).Field("params", &Sound::params);
  t.Method("Length", &Sound::Length);
}

// Renders on the first call and keeps the result. A missing recipe is remembered in failed_, so
// the error is logged once and later calls return the null buffer straight away.
const std::shared_ptr<const PcmBuffer>& Sound::Pcm() const {
  if (pcm_ || failed_) return pcm_;
  const std::string where = ResourcePath().empty() ? "a sound made in code" : ResourcePath();
  // A sound without a recipe of its own uses the last part of its resource path as the recipe's
  // name.
  const std::string name = recipe.empty() ? std::string(LastPart(ResourcePath())) : recipe;
  const synth::Recipe* r = synth::Find(name);
  if (!r) {
    failed_ = true;
    log::Error("Sound " + where + ": no recipe \"" + name + "\"");
    return pcm_;
  }
  synth::Params overrides;
  if (params->is_object()) {
    for (auto it = params->begin(); it != params->end(); ++it) {
      // An entry that is not a number is reported and left out; the others still apply. Params
      // that are neither an object nor null are reported too, and the recipe renders without
      // overrides.
      if (it.value().is_number()) overrides[it.key()] = it.value().get<float>();
      else log::Error("Sound " + where + ": params." + it.key() + ": expected a number");
    }
  } else if (!params->is_null()) {
    log::Error("Sound " + where + ": params: expected an object of numbers");
  }
  std::vector<std::string> unknown;
  pcm_ = std::make_shared<const PcmBuffer>(synth::Render(*r, overrides, &unknown));
  // Unknown parameter names do not stop the sound; it has been rendered by now and they only bring
  // a warning.
  for (const std::string& u : unknown) log::Warning("Sound " + where + ": recipe " + r->name + " has no parameter \"" + u + "\"");
  return pcm_;
}

void Sound::SetPcm(PcmBuffer pcm) {
  // A fresh buffer replaces the old one instead of being written into it, so anyone still holding
  // the earlier buffer keeps unchanged samples.
  pcm_ = std::make_shared<const PcmBuffer>(std::move(pcm));
  // Clearing the failure lets a sound whose recipe was missing work from now on; with a buffer
  // present, Pcm no longer looks at the recipe.
  failed_ = false;
}

float Sound::Length() const {
  // Asking for the length renders the sound if that has not happened yet, so the first call can be
  // costly. A failed sound has length 0.
  const auto& p = Pcm();
  return p ? static_cast<float>(p->Seconds()) : 0.0f;
}

// ---- AudioSource ----------------------------------------------------------------------------------

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip).Field("volume", &AudioSource::volume).Field("pitch", &AudioSource::pitch);
  t.Field("loop", &AudioSource::loop).Field("playOnAwake", &AudioSource::playOnAwake).Field("mute", &AudioSource::mute);
  t.Field("spatialBlend", &AudioSource::spatialBlend).Field("minDistance", &AudioSource::minDistance);
  t.Field("maxDistance", &AudioSource::maxDistance).Field("ignorePause", &AudioSource::ignorePause);
  t.Field("music", &AudioSource::music);
  t.Method("Play", &AudioSource::Play).Method("Stop", &AudioSource::Stop).Method("Pause", &AudioSource::Pause);
  t.Method("UnPause", &AudioSource::UnPause);
  t.Method("IsPlaying", &AudioSource::IsPlaying).Method("PlayCount", &AudioSource::PlayCount);
}

// Puts the source on the shared list once, however often it is played or resumed.
void AudioSource::Enlist() {
  auto& sources = World().Single<audio::AudioState>().sources;
  for (const Ref<AudioSource>& s : sources)
    if (s.get() == this) return;
  sources.emplace_back(this);
}

void AudioSource::Play() {
  if (clip.empty()) return;  // nothing to play: a source added in code has no sound yet
  if (!ActiveAndEnabled()) {
    log::Warning("AudioSource.Play: " + Owner().Path() + " is not active; nothing plays");
    return;
  }
  // Playing only sets state for the back-end to read. The restart flag sets Play apart from
  // UnPause, which leaves it alone; calling Play on a playing source asks for a restart and counts
  // again.
  playing_ = true;
  paused_ = false;
  restart_ = true;
  ++playCount_;
  Enlist();
}

void AudioSource::Stop() {
  playing_ = paused_ = restart_ = false;
  // The voice number is handed over before the source forgets it, as nothing else here records
  // which voice was its own. Zero means there is none.
  if (voice_ != 0) World().Single<audio::AudioState>().stoppedVoices.push_back(voice_);
  voice_ = 0;
}

void AudioSource::Pause() {
  // Only a playing source can be paused, so UnPause cannot start one that was stopped. At most one
  // of playing_ and paused_ is true, and the voice number is kept, unlike in Stop.
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  playing_ = true;
  Enlist();
}

void AudioSource::OnEnable() {
  if (playOnAwake && !startedOnce_) {
    // The automatic start is used up by the first enabling, even if the clip was still empty then.
    // OnDisable stops the sound, and enabling again leaves it silent until Play is called.
    startedOnce_ = true;
    Play();
  }
}

void AudioSource::OnDisable() { Stop(); }

// ---- AudioListener --------------------------------------------------------------------------------

void AudioListener::OnEnable() {
  auto& listeners = World().Single<audio::AudioState>().listeners;
  // One going away as a scene changes does not count.
  for (const Ref<AudioListener>& l : listeners)
    if (l && l.get() != this && !l->PendingDestroy()) {
      log::Warning("AudioListener: " + Owner().Path() + " is a second listener; " + l->Owner().Path() + " hears");
      break;
    }
  // A second listener is warned about but still joins the list, behind the earlier ones. Removal
  // keeps the order, so it moves up when those before it leave.
  listeners.emplace_back(this);
}

void AudioListener::OnDisable() {
  auto& listeners = World().Single<audio::AudioState>().listeners;
  // Drops this listener and, in the same sweep, references whose listener is already gone.
  listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                 [this](const Ref<AudioListener>& l) { return !l || l.get() == this; }),
                  listeners.end());
}

void RegisterAudioTypes() {
  RegisterType<Sound>();
  RegisterType<AudioSource>();
  RegisterType<AudioListener>();
}

// ---- game-wide switches and sounds ------------------------------------------------------------------

namespace audio {

void SetPaused(bool paused) {
  if (AudioState* s = CurrentState()) s->paused = paused;
}
bool Paused() {
  const AudioState* s = CurrentState();
  return s && s->paused;
}
void SetListenerVolume(float volume) {
  if (AudioState* s = CurrentState()) s->listenerVolume = std::clamp(volume, 0.0f, 1.0f);
}
float ListenerVolume() {
  const AudioState* s = CurrentState();
  // Full volume is the answer when no runtime is current.
  return s ? s->listenerVolume : 1.0f;
}
void SetMix(float master, float music, float effects, bool muted) {
  AudioState* s = CurrentState();
  if (!s) return;
  // Clamping alone would let NaN through, since its comparisons are all false. Any value that is
  // not finite counts as full level: 1.7 gives 1, -0.2 gives 0 and NaN gives 1.
  auto level = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; };
  s->masterVolume = level(master);
  s->musicVolume = level(music);
  s->effectsVolume = level(effects);
  s->muted = muted;
}

// Tries the sounds held by the audio state, then those already loaded from content files, then a
// content file, and last a recipe named after the path's last part. A sound given to AddSound
// therefore hides a file or recipe with the same path.
Sound* LoadSound(Runtime& runtime, std::string_view path) {
  AudioState& state = runtime.Single<AudioState>();
  if (auto it = state.sounds.find(path); it != state.sounds.end()) return it->second.get();
  auto failed = [&](const std::string& why) -> Sound* {
    // Each path is reported once, so a sound asked for every frame does not flood the log.
    if (std::find(state.missing.begin(), state.missing.end(), path) == state.missing.end()) {
      state.missing.emplace_back(path);
      log::Error("Sound \"" + std::string(path) + "\": " + why);
    }
    return nullptr;
  };
  // The entry may outlive the sound it refers to; an empty one falls through and the sound is
  // loaded again.
  if (auto it = state.described.find(path); it != state.described.end() && it->second) return it->second.get();
  if (path.empty()) return failed("no resource path");
  // A content file describes it: the runtime's asset cache keeps it.
  if (runtime.ReadContentFile("resources/" + std::string(path) + ".json")) {
    Sound* s = runtime.Load<Sound>(path);
    // Asking for the samples here makes a bad recipe show up at load time. Nothing is stored on
    // failure, so the next call goes through the runtime again.
    if (!s || !s->Pcm()) return nullptr;  // what went wrong is logged already
    state.described[std::string(path)] = s;
    return s;
  }
  const synth::Recipe* r = synth::Find(LastPart(path));
  if (!r) return failed("no resources/" + std::string(path) + ".json and no recipe \"" + std::string(LastPart(path)) + "\"");
  auto sound = std::make_unique<Sound>();
  sound->recipe = r->name;
  sound->SetPcm(synth::Render(*r));
  // Taken before the move, after which the unique pointer is empty. The audio state owns the sound
  // from here on, and callers get a plain pointer.
  Sound* raw = sound.get();
  state.sounds.emplace(std::string(path), std::move(sound));
  return raw;
}

Sound& AddSound(Runtime& runtime, std::string path, PcmBuffer pcm) {
  AudioState& state = runtime.Single<AudioState>();
  auto& slot = state.sounds[std::move(path)];
  // An existing sound keeps its address and only gets new samples, so pointers handed out by
  // earlier calls stay valid.
  if (!slot) slot = std::make_unique<Sound>();
  slot->SetPcm(std::move(pcm));
  return *slot;
}

}  // namespace audio
}  // namespace eng
