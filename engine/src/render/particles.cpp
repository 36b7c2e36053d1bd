// The particle emitter's simulation: birth, motion and death of its particles, independent of
// the back-end that draws them.
#include "engine/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "registry.h"

namespace eng {

// Simulates an emitter's particles on the CPU. Enabling it registers it with the runtime's render
// registry, and each frame then feeds the elapsed time to Simulate, which ages, moves and finally
// emits, in that order. Births from bursts and from the steady rate both go through Emit, which
// enforces the particle cap, and Born, which rolls the random start values. Positions and
// velocities are stored in world or owner space according to `space`, so birth, gravity and
// WorldPosition must agree on it.
void ParticleEmitter::Describe(TypeBuilder<ParticleEmitter>& t) {
  t.Field("playOnStart", &ParticleEmitter::playOnStart).Field("rate", &ParticleEmitter::rate);
  t.Field("burst", &ParticleEmitter::burst).Field("lifetime", &ParticleEmitter::lifetime);
  t.Field("lifetimeVariation", &ParticleEmitter::lifetimeVariation).Field("speed", &ParticleEmitter::speed);
  t.Field("speedVariation", &ParticleEmitter::speedVariation).Field("direction", &ParticleEmitter::direction);
  t.Field("spread", &ParticleEmitter::spread).Field("radius", &ParticleEmitter::radius);
  t.Field("startSize", &ParticleEmitter::startSize).Field("sizeOverLife", &ParticleEmitter::sizeOverLife);
  t.Field("colorOverLife", &ParticleEmitter::colorOverLife).Field("gravity", &ParticleEmitter::gravity);
  t.Field("drag", &ParticleEmitter::drag).Field("blend", &ParticleEmitter::blend);
  t.Field("space", &ParticleEmitter::space).Field("texture", &ParticleEmitter::texture);
  t.Field("maxParticles", &ParticleEmitter::maxParticles);
  t.Method("Play", &ParticleEmitter::Play).Method("Stop", &ParticleEmitter::Stop);
  t.Method("Clear", &ParticleEmitter::Clear);
}

namespace {
// Requires `from <= to`; callers ensure it by clamping their ranges first.
float Uniform(std::mt19937& random, float from, float to) {
  return std::uniform_real_distribution<float>(from, to)(random);
}
// Needed before clamping, because std::clamp lets NaN through: its comparisons are all false.
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

void ParticleEmitter::OnEnable() {
  render::Registry::Add(render::RegistryOf(World()).emitters, this);
  // `started_` limits this to the first enable, so switching the component off and on does not
  // fire the burst again.
  if (playOnStart && !started_) Play();
  started_ = true;
}

void ParticleEmitter::OnDisable() { render::Registry::Remove(render::RegistryOf(World()).emitters, this); }

void ParticleEmitter::OnFrame() { Simulate(World().Time().deltaTime); }

void ParticleEmitter::Play() {
  playing_ = true;
  Emit(burst);
}

// Live particles stay and age out in Simulate; only the fraction of a birth still owed is dropped.
void ParticleEmitter::Stop() {
  playing_ = false;
  pending_ = 0;
}

void ParticleEmitter::Clear() { particles_.clear(); }

int ParticleEmitter::Emit(int count) {
  const int cap = std::clamp(maxParticles, 0, kMaxParticlesPerEmitter);
  if (maxParticles > kMaxParticlesPerEmitter) {
    log::Warning("ParticleEmitter: maxParticles " + std::to_string(maxParticles) + " on " + Owner().Name() +
                 " is above " + std::to_string(kMaxParticlesPerEmitter) + "; capped");
    maxParticles = kMaxParticlesPerEmitter;
  }
  // Lowering `maxParticles` can leave more alive than the cap, say 120 against 100. Room is then
  // 0, not -20, which would give the clamp below an upper bound under its lower one.
  const int room = std::max(0, cap - LiveCount());
  const int born = std::clamp(count, 0, room);
  for (int i = 0; i < born; ++i) particles_.push_back(Born());
  return born;
}

Particle ParticleEmitter::Born() {
  Particle p;
  const float lifeCut = std::clamp(Finite(lifetimeVariation, 0), 0.0f, 1.0f);
  // Variation only shortens: a lifetime of 4 with variation 0.25 falls between 3 and 4.
  p.lifetime = std::max(0.0f, Finite(lifetime, 0)) * (1 - Uniform(random_, 0, lifeCut));
  p.startSize = std::max(0.0f, Finite(startSize, 0));

  // A direction inside the cone round `direction`: uniform over the cap of the unit sphere.
  Vec3 axis = direction.Length() > 1e-6f ? direction.Normalized() : Vec3::Up();
  const float halfAngle = std::clamp(Finite(spread, 0), 0.0f, 180.0f) * kDegToRad;
  // Drawing the cosine rather than the angle gives equal areas of the sphere equal chances; a
  // uniform angle would crowd particles round the axis. `spread` is the half angle, so 180 covers
  // the full sphere.
  const float cosTheta = Uniform(random_, std::cos(halfAngle), 1.0f);
  const float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
  const float phi = Uniform(random_, 0, 2 * kPi);
  // The helper must not be nearly parallel to the axis, or the cross product would shrink towards
  // zero and leave no usable `u`.
  const Vec3 helper = std::fabs(axis.y) < 0.9f ? Vec3::Up() : Vec3::Right();
  const Vec3 u = axis.Cross(helper).Normalized();
  const Vec3 v = axis.Cross(u);
  const Vec3 dir = axis * cosTheta + u * (sinTheta * std::cos(phi)) + v * (sinTheta * std::sin(phi));
  const float speedCut = std::clamp(Finite(speedVariation, 0), 0.0f, 1.0f);
  Vec3 velocity = dir * (Finite(speed, 0) * (1 - Uniform(random_, 0, speedCut)));

  Vec3 offset;
  const float r = std::max(0.0f, Finite(radius, 0));
  if (r > 0) {
    // Rejection keeps the points uniform in the ball; it takes under two tries on average.
    do {
      offset = {Uniform(random_, -1, 1), Uniform(random_, -1, 1), Uniform(random_, -1, 1)};
    } while (offset.Dot(offset) > 1);
    offset = offset * r;
  }
  // World particles take the owner's pose once, at birth, and do not follow it afterwards.
  if (space == ParticleSpace::World) {
    const SceneObject& o = Owner();
    const Quat rotation = o.Rotation();
    p.position = o.Position() + rotation * offset;
    p.velocity = rotation * velocity;
  } else {
    p.position = offset;
    p.velocity = velocity;
  }
  return p;
}

void ParticleEmitter::Simulate(float seconds) {
  // Written as a negation so that NaN is rejected along with zero and negative steps.
  if (!(seconds > 0) || !std::isfinite(seconds)) return;
  // Age first, so a particle born this step is not also aged by it.
  std::erase_if(particles_, [&](Particle& p) {
    p.age += seconds;
    return p.age >= p.lifetime;
  });
  Vec3 accel = gravity;
  // Gravity is given in world directions, while local particles move in the owner's frame, so it
  // is rotated into that frame.
  if (space == ParticleSpace::Local) accel = Owner().Rotation().Inverse() * gravity;
  // Exponential decay makes the damping independent of step size: two steps of 0.5 s multiply to
  // the same factor as one of 1 s.
  const float keep = drag > 0 ? std::exp(-Finite(drag, 0) * seconds) : 1.0f;
  for (Particle& p : particles_) {
    p.velocity = (p.velocity + accel * seconds) * keep;
    p.position = p.position + p.velocity * seconds;
  }
  // Comes after the motion, so particles already alive finish their lives once the emitter is
  // stopped.
  if (!playing_) return;
  // Carries the fraction between steps: at rate 10 and 0.25 s, 2.5 are owed, 2 are emitted and 0.5
  // stays; the next step reaches 3.
  pending_ += std::max(0.0f, Finite(rate, 0)) * seconds;
  const float whole = std::floor(pending_);
  // The whole part is deducted whether or not Emit has room, so births refused by the cap are lost
  // rather than saved up.
  pending_ -= whole;
  // A long frame owes many; the cap bounds them before any is made.
  Emit(static_cast<int>(std::min(whole, static_cast<float>(kMaxParticlesPerEmitter))));
}

// A curve without keys means constant size, and a curve dipping below zero gives size 0.
float ParticleEmitter::SizeOf(const Particle& p) const {
  const float scale = sizeOverLife.keys.empty() ? 1.0f : sizeOverLife.Evaluate(p.Life());
  return std::max(0.0f, p.startSize * scale);
}

Color ParticleEmitter::ColorOf(const Particle& p) const { return colorOverLife.Evaluate(p.Life()); }

// Local particles go through the owner's current transform, so they move along with it.
Vec3 ParticleEmitter::WorldPosition(const Particle& p) const {
  return space == ParticleSpace::World ? p.position : Owner().TransformPoint(p.position);
}

}  // namespace eng
