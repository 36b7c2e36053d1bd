/// Sound sources as components. A source names a sound resource and plays it; the audio back-end
/// (a null one when headless) mixes whatever sources are playing.
#pragma once

#include <string>

#include "engine/scene_object.h"

namespace eng {

class AudioSource : public Component {
  ENG_TYPE(AudioSource, Component)
  std::string clip;  // resource path of the sound
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool playOnAwake = true;
  bool mute = false;

  /// Starts the sound from its beginning; does nothing without a clip.
  void Play();
  void Stop();
  void Pause();
  bool IsPlaying() const { return playing_; }
  /// How many times Play started the sound; lets tests and diagnostics see what was heard.
  int PlayCount() const { return playCount_; }

  void OnEnable() override;
  void OnDisable() override;
  static void Describe(TypeBuilder<AudioSource>& t);

private:
  bool playing_ = false;
  bool startedOnce_ = false;
  int playCount_ = 0;
};

}  // namespace eng
