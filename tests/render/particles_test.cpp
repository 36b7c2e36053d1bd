// Particle emitters: how many live over time (rate, burst, lifetime, the cap), how they move
// (gravity, world or local space), that a seed repeats them, that the front end hands the
// seen ones to the back-end, and what the GL back-end draws of a few emitters.
#include <cmath>
#include <cstdlib>

#include "engine/particles.h"
#include "gl_fixture.h"
#include "golden_picture.h"

namespace rendertest {
namespace {

using eng::Color;
using eng::ParticleEmitter;
using eng::Vec3;

class Particles : public RenderTest {
public:
  /// An emitter at `position`, not playing, with plain defaults the cases then change.
  ParticleEmitter& MakeEmitter(Vec3 position = {}) {
    eng::SceneObject& o = rt().CreateObject("Emitter" + std::to_string(++made_));
    o.SetLocalPosition(position);
    ParticleEmitter& e = o.Add<ParticleEmitter>();
    e.Stop();
    return e;
  }

private:
  int made_ = 0;
};

struct CountCase {
  const char* name;
  float rate;
  int burst;
  float lifetime;
  int maxParticles;
  float seconds;    // simulated in steps of 0.1 s after Play
  int expectedLive;
};

TEST_F(Particles, LiveCountFollowsRateBurstLifetimeAndCap) {
  const CountCase cases[] = {
      // 10 a second for 0.5 s: 5 born, none old enough to die.
      {"rate alone", 10, 0, 5, 1000, 0.5f, 5},
      // The burst comes at Play, then the rate adds to it.
      {"burst and rate", 10, 20, 5, 1000, 0.5f, 25},
      // Lives of 0.3 s under a steady 10 a second: only the last 0.3 s of births remain.
      {"lifetime ends", 10, 0, 0.3f, 1000, 2.0f, 3},
      // The burst dies at once after its lifetime; nothing else is born.
      {"burst dies", 0, 50, 0.25f, 1000, 0.3f, 0},
      {"cap holds a burst", 0, 500, 5, 100, 0.1f, 100},
      {"cap holds the rate", 1000, 0, 5, 40, 1.0f, 40},
      {"no cap, no particles", 100, 10, 5, 0, 1.0f, 0},
      // A quarter particle per step adds up across steps instead of being lost.
      {"fractions carry over", 2.5f, 0, 5, 1000, 1.0f, 2},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParticleEmitter& e = MakeEmitter();
    e.rate = c.rate;
    e.burst = c.burst;
    e.lifetime = c.lifetime;
    e.maxParticles = c.maxParticles;
    e.Play();
    const int steps = static_cast<int>(std::lround(c.seconds / 0.1f));
    for (int i = 0; i < steps; ++i) e.Simulate(0.1f);
    EXPECT_EQ(e.LiveCount(), c.expectedLive);
  }
}

TEST_F(Particles, StopLetsTheLiveFinishClearRemovesThem) {
  ParticleEmitter& e = MakeEmitter();
  e.rate = 100;
  e.lifetime = 0.5f;
  e.Play();
  e.Simulate(0.2f);
  ASSERT_EQ(e.LiveCount(), 20);
  e.Stop();
  e.Simulate(0.2f);
  EXPECT_EQ(e.LiveCount(), 20) << "stopping births must not kill the live ones";
  e.Simulate(0.4f);
  EXPECT_EQ(e.LiveCount(), 0);

  e.Play();
  e.Simulate(0.1f);
  e.Clear();
  EXPECT_EQ(e.LiveCount(), 0);
  EXPECT_TRUE(e.IsPlaying());
  // Bad frame times change nothing (a NaN would poison every position it reached).
  e.Simulate(std::nanf(""));
  e.Simulate(-1);
  EXPECT_EQ(e.LiveCount(), 0);
}

TEST_F(Particles, GravityAndSpaceMoveThemAsPhysicsWould) {
  // One particle, no spread, 2 m/s up, gravity 10 m/s² down: after 0.1 s × 4 steps it has
  // risen by the sum of the stepped velocities (semi-implicit Euler).
  ParticleEmitter& e = MakeEmitter({5, 0, 0});
  e.speed = 2;
  e.spread = 0;
  e.lifetime = 10;
  e.gravity = {0, -10, 0};
  ASSERT_EQ(e.Emit(1), 1);
  for (int i = 0; i < 4; ++i) e.Simulate(0.1f);
  const eng::Particle& p = e.Particles()[0];
  EXPECT_NEAR(p.velocity.y, 2 - 4 * 1.0f, 1e-4f);
  EXPECT_NEAR(p.position.y, 0.1f * (1 + 0 - 1 - 2), 1e-4f);
  EXPECT_NEAR(p.position.x, 5, 1e-5f);

  // World space: the emitter moving away leaves its particle behind; local: it carries it.
  e.Owner().SetLocalPosition({0, 0, 0});
  EXPECT_NEAR(e.WorldPosition(p).x, 5, 1e-5f);
  ParticleEmitter& local = MakeEmitter({5, 0, 0});
  local.space = eng::ParticleSpace::Local;
  local.speed = 0;
  local.Emit(1);
  local.Owner().SetLocalPosition({-3, 0, 0});
  EXPECT_NEAR(local.WorldPosition(local.Particles()[0]).x, -3, 1e-5f);
}

TEST_F(Particles, SizeAndColourFollowTheirCurvesOverLife) {
  ParticleEmitter& e = MakeEmitter();
  e.startSize = 2;
  e.sizeOverLife = eng::Curve::Linear(1, 3);
  e.colorOverLife = eng::ColorGradient::Between({1, 0, 0, 1}, {0, 0, 1, 0});
  e.lifetime = 1;
  e.speed = 0;
  e.Emit(1);
  e.Simulate(0.5f);
  const eng::Particle& p = e.Particles()[0];
  EXPECT_NEAR(e.SizeOf(p), 4, 1e-4f);
  const Color c = e.ColorOf(p);
  EXPECT_NEAR(c.r, 0.5f, 1e-4f);
  EXPECT_NEAR(c.a, 0.5f, 1e-4f);
}

TEST_F(Particles, TheSameSeedGivesTheSameParticles) {
  auto run = [&] {
    rt().SetSeed(77);
    ParticleEmitter& e = MakeEmitter();
    e.speed = 3;
    e.speedVariation = 0.5f;
    e.spread = 40;
    e.radius = 0.5f;
    e.lifetimeVariation = 0.5f;
    e.rate = 0;
    e.burst = 30;
    e.Play();
    e.Simulate(0.25f);
    std::vector<float> out;
    for (const eng::Particle& p : e.Particles()) out.insert(out.end(), {p.position.x, p.position.y, p.position.z, p.lifetime});
    return out;
  };
  const std::vector<float> first = run();
  ASSERT_EQ(first.size(), 4u * 30);
  EXPECT_EQ(run(), first);
  // The spread is a cone round `direction`: nothing leaves it.
  rt().SetSeed(5);
  ParticleEmitter& e = MakeEmitter();
  e.spread = 30;
  e.speed = 1;
  e.Emit(200);
  for (const eng::Particle& p : e.Particles())
    EXPECT_GE(p.velocity.Normalized().y, std::cos(30 * eng::kDegToRad) - 1e-4f);
}

TEST_F(Particles, TheNullBackEndSimulatesAndListsOnlyWhatACameraSees) {
  eng::InstallRenderer(rt(), eng::CreateNullRenderer());
  MakeCamera("Camera", {0, 0, -10});
  ParticleEmitter& seen = MakeEmitter({0, 0, 0});
  seen.burst = 7;
  seen.lifetime = 5;
  seen.Play();
  ParticleEmitter& behind = MakeEmitter({0, 0, -30});
  behind.burst = 5;
  behind.lifetime = 5;
  behind.speed = 0;
  behind.Play();
  ParticleEmitter& otherLayer = MakeEmitter({0, 0, 0});
  otherLayer.Owner().SetLayer(3);
  otherLayer.burst = 4;
  otherLayer.lifetime = 5;
  otherLayer.Play();
  eng::Camera::Main(rt())->cullingMask = ~(1u << 3);
  Frame();
  EXPECT_EQ(eng::LastFrameStats(rt()).particles, 7);
  // playOnStart: an emitter made by a scene starts by itself and simulates in the frame.
  eng::SceneObject& o = rt().CreateObject("Auto");
  ParticleEmitter& autoStart = o.Add<ParticleEmitter>();
  autoStart.rate = 60;
  Frame();
  Frame();
  EXPECT_GT(autoStart.LiveCount(), 0);
  eng::UninstallRenderer(rt());
}

class ParticlesGl : public GlRenderTest {};

TEST_F(ParticlesGl, FewEmittersDrawSmokeSparksAndASplash) {
  eng::Camera& cam = MakeCamera("Camera", {0, 1.5f, -8});
  cam.clearFlags = eng::CameraClear::SolidColor;
  cam.backgroundColor = {0.12f, 0.14f, 0.18f, 1};
  auto emitter = [&](const char* name, Vec3 at) -> ParticleEmitter& {
    eng::SceneObject& o = rt().CreateObject(name);
    o.SetLocalPosition(at);
    return o.Add<ParticleEmitter>();
  };
  rt().SetSeed(3);
  // Grey smoke rising and growing, fading out.
  ParticleEmitter& smoke = emitter("Smoke", {-3, 0, 0});
  smoke.rate = 0;
  smoke.burst = 60;
  smoke.lifetime = 3;
  smoke.speed = 1.2f;
  smoke.speedVariation = 0.7f;
  smoke.radius = 0.3f;
  smoke.spread = 25;
  smoke.startSize = 0.8f;
  smoke.sizeOverLife = eng::Curve::Linear(1, 2.5f);
  smoke.colorOverLife = eng::ColorGradient::Between({0.8f, 0.8f, 0.8f, 0.7f}, {0.6f, 0.6f, 0.6f, 0});
  // Orange sparks added on top of each other.
  ParticleEmitter& sparks = emitter("Sparks", {0, 0.5f, 0});
  sparks.rate = 0;
  sparks.burst = 120;
  sparks.lifetime = 2;
  sparks.speed = 3;
  sparks.speedVariation = 0.8f;
  sparks.spread = 70;
  sparks.startSize = 0.15f;
  sparks.gravity = {0, -4, 0};
  sparks.blend = eng::ParticleBlend::Additive;
  sparks.colorOverLife = eng::ColorGradient::Between({1, 0.6f, 0.1f, 1}, {1, 0.2f, 0, 1});
  // A blue splash thrown up and falling back.
  ParticleEmitter& splash = emitter("Splash", {3, -1, 0});
  splash.rate = 0;
  splash.burst = 80;
  splash.lifetime = 2;
  splash.speed = 4;
  splash.speedVariation = 0.5f;
  splash.spread = 30;
  splash.startSize = 0.25f;
  splash.gravity = {0, -9.8f, 0};
  splash.colorOverLife = eng::ColorGradient::Between({0.6f, 0.8f, 1, 0.9f}, {0.4f, 0.6f, 1, 0.3f});
  // Made by code, they played on being enabled with no burst yet: play again with theirs.
  for (ParticleEmitter* e : {&smoke, &sparks, &splash}) e->Play();
  for (int i = 0; i < 20; ++i) Frame();  // a third of a second
  ASSERT_EQ(eng::LastFrameStats(rt()).particles, 260);
  const auto shot = Screen();
  // Each emitter leaves its colour on the dark background: added orange, grey haze, blue drops.
  int orange = 0, grey = 0, blue = 0;
  for (int y = 0; y < shot->Height(); ++y)
    for (int x = 0; x < shot->Width(); ++x) {
      const eng::Color32 c = shot->GetPixel32(x, y);
      if (c.r > 150 && c.r > c.b + 60) ++orange;
      if (c.r > 90 && std::abs(c.r - c.g) < 10 && std::abs(c.g - c.b) < 10) ++grey;
      if (c.b > 150 && c.b > c.r + 40) ++blue;
    }
  EXPECT_GT(orange, 60);
  EXPECT_GT(grey, 100);
  EXPECT_GT(blue, 60);
  ExpectMatchesGolden(*shot, "particles-three-emitters", "render-screenshots", {.mean = 0.25, .offLevel = 12, .offPixels = 12});
}

}  // namespace
}  // namespace rendertest
