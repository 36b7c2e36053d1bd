// Sound sources: their play state; mixing belongs to the audio back-end.
#include "engine/audio.h"

namespace eng {

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip).Field("volume", &AudioSource::volume).Field("pitch", &AudioSource::pitch);
  t.Field("loop", &AudioSource::loop).Field("playOnAwake", &AudioSource::playOnAwake).Field("mute", &AudioSource::mute);
  t.Method("Play", &AudioSource::Play).Method("Stop", &AudioSource::Stop).Method("Pause", &AudioSource::Pause);
  t.Method("IsPlaying", &AudioSource::IsPlaying).Method("PlayCount", &AudioSource::PlayCount);
}

void AudioSource::Play() {
  if (clip.empty()) return;  // nothing to play: a source added in code has no sound yet
  playing_ = true;
  ++playCount_;
}
void AudioSource::Stop() { playing_ = false; }
void AudioSource::Pause() { playing_ = false; }

void AudioSource::OnEnable() {
  if (playOnAwake && !startedOnce_) {
    startedOnce_ = true;
    Play();
  }
}
void AudioSource::OnDisable() { playing_ = false; }

}  // namespace eng
