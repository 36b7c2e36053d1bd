/// Particle effects: an emitter component that spawns, moves and ages small camera-facing
/// quads (smoke, sparks, splashes) and hands them to the renderer, which draws each emitter in
/// one instanced draw. The simulation runs in OnFrame whatever back-end is installed (the null
/// one simulates and draws nothing), so headless runs and tests see the same particles.
///
/// Particles are looks only: nothing in the game reads them back into its simulation, so an
/// emitter adds nothing to the state hash. Its random draws come from its own stream
/// (eng::NewRandomStream, taken when it is made), so the same seed gives the same particles.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/gradient.h"
#include "engine/math.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/texture.h"

namespace eng {

/// How a particle's colour meets what is behind it: Alpha blends by its alpha, Additive adds
/// colour × alpha (sparks, glows).
enum class ParticleBlend : uint8_t { Alpha = 0, Additive = 1 };
/// World: a particle, once born, moves on its own when the emitter moves (smoke trails behind a
/// car). Local: particles live in the emitter's space and move with it.
enum class ParticleSpace : uint8_t { World = 0, Local = 1 };

/// One live particle. Position and velocity are in the emitter's simulation space (world metres,
/// or the emitter's local space for ParticleSpace::Local).
struct Particle {
  Vec3 position;
  Vec3 velocity;     // metres per second
  float age = 0;     // seconds since birth
  float lifetime = 1;  // seconds it lives; it is removed once age reaches it
  float startSize = 1;  // metres across, before sizeOverLife
  /// Age as a fraction of its lifetime, 0 at birth, 1 when it dies.
  float Life() const { return lifetime > 0 ? age / lifetime : 1.0f; }
};

class ParticleEmitter : public Component {
  ENG_TYPE(ParticleEmitter, Component)
  /// Starts emitting when it is first enabled (otherwise waits for Play).
  bool playOnStart = true;
  /// Particles per second while playing; fractions carry over between frames.
  float rate = 10;
  /// Particles emitted at once by each Play.
  int burst = 0;
  /// Seconds each particle lives: uniformly in [lifetime × (1 − lifetimeVariation), lifetime].
  float lifetime = 1;
  float lifetimeVariation = 0;  // 0..1
  /// Metres per second at birth along `direction` (the emitter's local space), turned off it by
  /// up to `spread` degrees in a cone; speedVariation, like lifetimeVariation, takes off up to
  /// that fraction.
  float speed = 1;
  float speedVariation = 0;
  Vec3 direction{0, 1, 0};
  float spread = 15;
  /// Birth points are uniformly inside a sphere of this radius (metres) round the emitter.
  float radius = 0;
  /// Metres across at birth, scaled by sizeOverLife (evaluated at Life(), 0..1; no keys = 1).
  float startSize = 0.5f;
  Curve sizeOverLife;
  /// Colour and alpha by Life(); without keys white and opaque.
  ColorGradient colorOverLife;
  /// World acceleration every particle feels, metres per second squared (smoke rises: positive y).
  Vec3 gravity{0, 0, 0};
  /// Fraction of velocity lost per second (0 none), so smoke slows as it spreads.
  float drag = 0;
  ParticleBlend blend = ParticleBlend::Alpha;
  ParticleSpace space = ParticleSpace::World;
  /// The picture each particle shows; null: a soft round spot.
  Ref<Texture> texture;
  /// Live particles at most; births beyond it are dropped (the oldest are kept). Capped at
  /// kMaxParticlesPerEmitter.
  int maxParticles = 1000;
  static constexpr int kMaxParticlesPerEmitter = 100000;

  /// Starts emitting at `rate` and emits `burst` particles now.
  void Play();
  /// Stops emitting; the live particles finish their lives.
  void Stop();
  /// Removes every live particle (emitting goes on if it was playing).
  void Clear();
  /// Emits `count` particles now (negative: none), within the cap. Returns how many were born.
  int Emit(int count);
  bool IsPlaying() const { return playing_; }
  int LiveCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& Particles() const { return particles_; }

  /// Advances by `seconds` of game time: ages and removes, moves, then emits at `rate`. OnFrame
  /// calls it with the frame time; a negative or NaN time does nothing.
  void Simulate(float seconds);

  /// A particle's size in metres and colour now, by its life.
  float SizeOf(const Particle& p) const;
  Color ColorOf(const Particle& p) const;
  /// A particle's position in world metres.
  Vec3 WorldPosition(const Particle& p) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;
  static void Describe(TypeBuilder<ParticleEmitter>& t);

private:
  Particle Born();
  std::mt19937 random_ = NewRandomStream();
  std::vector<Particle> particles_;
  float pending_ = 0;  // fraction of a particle owed by `rate`
  bool playing_ = false;
  bool started_ = false;  // playOnStart has been honoured
};

}  // namespace eng
