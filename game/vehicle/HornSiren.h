// The car's horn, the siren beacon power-up (beacon, pick-up, pick-up places) and the background music.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/material.h"
#include "engine/math.h"
#include "engine/render_components.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "vehicle/BlinkTimer.h"

/// A flashing beacon: while enabled it swaps its renderer between two materials and pulses a
/// light every `interval` seconds, and loops a siren sound. Disabled, it is dark and silent.
class Blinker : public eng::Component {
  ENG_TYPE(Blinker, eng::Component)
public:
  // ---- set in the scene
  eng::Ref<eng::Material> blinkOn, blinkOff;
  eng::Ref<eng::Light> light;
  std::string sirenClip;  // sound resource path
  float interval = 0.5f;  // seconds per phase (lit, then dark)
  float lightIntensity = 1;

  // ---- run time
  bool enable = false;  // what OnOff last chose: true sounds the siren
  bool blink = false;   // the current phase: true lit
  float time = 0;       // seconds left in the current phase

  /// Inverts `enable`: switching it off stops and darkens the beacon, on starts the siren.
  void OnOff();
  /// Enables or disables the component, then sounds the siren if `enable`, else stops it.
  void SetActive(bool enabled);
  /// Silences the siren, shows `blinkOff` and puts the light's intensity to 0.
  void Stop();

  void OnSetUp() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<Blinker>& t);

private:
  void PlaySiren();
  void ShowPhase(bool lit);
  eng::Ref<eng::MeshRenderer> renderer_;
  eng::Ref<eng::AudioSource> source_;
};

/// On the car or one of its children: the horn's looping sound on the object's audio source.
class Horn : public eng::Component {
  ENG_TYPE(Horn, eng::Component)
public:
  std::string defaultHorn;  // sound resource path of the car's own horn, set in the scene

  /// Starts looping the current clip; it sounds until StopHorn.
  void PlayHorn();
  void StopHorn();
  /// Replaces the clip (the siren's sound while the power-up lasts) until Reset.
  void SetCustomHorn(std::string clip);
  /// Back to `defaultHorn`.
  void Reset();
  /// The source exists and is playing.
  bool IsPlaying() const;
  /// The horn's audio source; null before the horn was first enabled.
  eng::AudioSource* Source() const { return source_.get(); }

  void OnEnable() override;
  static void Describe(eng::TypeBuilder<Horn>& t);

private:
  eng::Ref<eng::AudioSource> source_;
};

/// On the car or one of its children: the detachable beacon mounted while the siren lasts.
class Siren : public eng::Component {
  ENG_TYPE(Siren, eng::Component)
public:
  eng::Ref<Blinker> siren;                              // the beacon, set in the scene
  std::vector<eng::Ref<eng::SceneObject>> spawnPositons;  // mounting spots on the car

  /// Shows the beacon, dark and silent, at a randomly chosen mounting spot (its rotation kept).
  /// Without mounting spots nothing happens.
  void Spawn();
  /// Hides the beacon.
  void Detach();
  /// Lights and sounds the beacon, or darkens and silences it.
  void SetSirenActive(bool active);
  /// The beacon exists, is enabled and its object is active.
  bool Active() const;

  void OnEnable() override;
  static void Describe(eng::TypeBuilder<Siren>& t);

private:
  std::mt19937 random_ = eng::NewRandomStream();  // picks the mounting spot
};

/// The prepared spots for the siren pick-up: its object's direct children, switched off at set-up
/// (they are markers only).
class SirenSpherePlace : public eng::Component {
  ENG_TYPE(SirenSpherePlace, eng::Component)
public:
  std::vector<eng::Ref<eng::SceneObject>> places;

  /// World position of a uniformly chosen place; its own position when it has none.
  eng::Vec3 GetRandomPlace() const;

  void OnSetUp() override;
  static void Describe(eng::TypeBuilder<SirenSpherePlace>& t);

private:
  mutable std::mt19937 random_ = eng::NewRandomStream();  // a pick changes the stream, not the places
};

/// The siren pick-up: moves to a random SirenSpherePlace at start; a collider on a layer in
/// `collisionMask` entering its trigger collects it, which switches it off and grants the scene's
/// driving session the siren for `availableMinutes`.
class SirenSphere : public eng::Component {
  ENG_TYPE(SirenSphere, eng::Component)
public:
  uint32_t collisionMask = 0;  // bit n: layer n collects it
  float availableMinutes = 1;  // 0 or less: until something else ends it

  void OnStart() override;
  void OnTriggerEnter(eng::Collider& other) override;
  static void Describe(eng::TypeBuilder<SirenSphere>& t);
};

/// Background music from a list of clips on its object's audio source, one shared instance for the
/// whole run. A later manager replaces the shared one (`destroyInstance`), hands it a new list
/// (`overrideLoop`) or simply removes itself. The source loops, so a track repeats until it is
/// paused or stopped; the next frame then starts the next track.
class StaticSoundManager : public eng::Component {
  ENG_TYPE(StaticSoundManager, eng::Component)
public:
  // ---- set in the scene
  bool playOnAwake = true;
  std::vector<std::string> musicLoop;  // sound resource paths
  bool overrideLoop = false;
  bool destroyInstance = false;
  bool stopSound = false;  // true: nothing starts at start

  int32_t currentSoundIndex = 0;  // the entry of musicLoop playing; −1 when there is nothing to play

  /// The shared manager of the current runtime; null when there is none (or it was destroyed).
  static StaticSoundManager* Instance();
  /// Forgets the shared manager without touching it.
  static void ResetInstance();

  /// The audio source on its object; null before start.
  eng::AudioSource* Audio() const { return audio_.get(); }
  /// Plays `musicLoop[currentSoundIndex]` unless the index is −1 (or outside the list).
  void PlayCurrent();
  /// Steps to the next entry, after the last back to the first, and plays it.
  void PlayNext();
  /// Back to the first entry (plays nothing by itself).
  void Reset();
  void Play();
  void Pause();
  void Stop();

  void OnSetUp() override;
  void OnStart() override;
  void OnFrame() override;
  void OnDestroyed() override;
  static void Describe(eng::TypeBuilder<StaticSoundManager>& t);

private:
  eng::Ref<eng::AudioSource> audio_;
  bool discarded_ = false;  // a later duplicate that removed itself at set-up
};
