// The level's day: the day factor at the sun heights that bound its ranges, what one frame sets,
// the turn by phase and keys, phases of no length, and the shared materials given back at the end.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/controls.h"
#include "engine/gradient.h"
#include "engine/material.h"
#include "engine/reflect_codec.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "support/game_fixture.h"
#include "world/DayTimeCycle.h"

namespace {

// Checks the day cycle from its arithmetic up to a real level. The factor functions, the lamp, the
// gradient and the curve are evaluated directly, without a scene. The scene tests build a small
// world, pose the sun, run a frame of zero length so the component starts and writes its values,
// then run timed frames and read the light, settings and materials. Materials outlive the sun that
// changes them, so several tests destroy the sun or leave the level and then look for the original
// values.
TEST(DayFactor, AtTheSunHeightsThatBoundItsRanges) {
  struct Case {
    float h, point, expected;
  };
  // The factor rises in a straight line from 0 at the point to 1 at height 1: (h - point) / (1 -
  // point), held within 0 and 1. Height 0 with point -0.2 gives 0.2 / 1.2 = 1/6, and 0.4 gives 0.6
  // / 1.2 = 0.5.
  const Case cases[] = {
      {1, -0.2f, 1},           {0, -0.2f, 1.0f / 6},  {-0.2f, -0.2f, 0},    {-0.21f, -0.2f, 0},
      {-1, -0.2f, 0},          {0.4f, -0.2f, 0.5f},   {2, -0.2f, 1},
      // A point at the top leaves nothing to rise over: a step, never a division by zero.
      {1, 1, 1},               {0.99f, 1, 0},         {0.5f, 0.5f, 0},      {0.75f, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(DayTimeCycle::DayFactor(c.h, c.point), c.expected, 1e-5f) << "h " << c.h << " point " << c.point;
    EXPECT_NEAR(DayTimeCycle::IntensityFactor(c.h, c.point), c.expected, 1e-5f) << "h " << c.h << " point " << c.point;
  }
}

TEST(DayFactor, TheKeysScaleTheTurn) {
  EXPECT_FLOAT_EQ(DayTimeCycle::SpeedFactor(false, false), 1);
  EXPECT_FLOAT_EQ(DayTimeCycle::SpeedFactor(true, false), 0.2f);
  EXPECT_FLOAT_EQ(DayTimeCycle::SpeedFactor(false, true), 5);
  // Both keys held cancel out: 0.2 times 5 is 1.
  EXPECT_FLOAT_EQ(DayTimeCycle::SpeedFactor(true, true), 1);
}

class DayCycle : public ::testing::Test {
protected:
  void SetUp() override {
    // The table tests call SetUp again for each row. This assignment ends the previous row's
    // runtime before the starting values below are written, so nothing the old scene does while
    // closing can overwrite them.
    rt_ = std::make_unique<eng::Runtime>(eng::RuntimeConfig{});
    sky.SetFloat("_AtmosphereThickness", 1.2f);
    // Only glow gets an emission here. The lamp without one, the projector and the water stay
    // unset, so a test can tell a property that was removed from one that was put back.
    glow.SetColor("_EmissionColor", {0.3f, 0.2f, 0.1f, 1});
    rt().Single<eng::RenderSettings>().skybox = &sky;
    rt().Single<eng::RenderSettings>().ambientIntensity = 0.7f;
    sunObject = &rt().CreateObject("Sun");
    sun = &sunObject->Add<eng::Light>();
    eng::SceneObject& lake = rt().CreateObject("Lake");
    water = &lake.Add<eng::MeshRenderer>();
    water->SetSharedMaterials({&waterMaterial});
  }
  eng::Runtime& rt() { return *rt_; }
  // The sun's height in one euler angle about x: 90 points straight down (noon).
  DayTimeCycle& Cycle(float pitch) {
    // The pose comes before the component, so its first frame already sees the wanted height.
    sunObject->SetLocalRotation(eng::Quat::FromEuler({pitch, 0, 0}));
    DayTimeCycle& c = sunObject->Add<DayTimeCycle>();
    c.waterRenderer = water;
    c.colorName = "_Color";
    // One material with an emission of its own and one without: giving them back means restoring a
    // value for the first and removing the property from the second.
    c.emitMaterials = {&glow, &unlit};
    c.projectorMaterials = {&projector};
    return c;
  }
  // Straight down is a forward y of -1, so the sign is turned to give 1 at noon, 0 at the horizon
  // and -1 at midnight.
  float Height() const { return -sunObject->Forward().y; }

  std::unique_ptr<eng::Runtime> rt_;
  // The same five materials go through all rows of a table while SetUp replaces the runtime.
  eng::Material sky{"Skybox/Procedural"}, glow, unlit, projector{"Projector/Brush"}, waterMaterial{"Custom/Water"};
  eng::SceneObject* sunObject = nullptr;
  eng::Light* sun = nullptr;
  eng::MeshRenderer* water = nullptr;
};

TEST_F(DayCycle, OneFrameSetsTheSceneFromTheSunsHeight) {
  struct Case {
    const char* what;
    float pitch;
    float height, intensity, ambient, reflection, thickness;
    eng::Color emission, water;
  };
  // The horizon row has a day factor of 1/6. The light gets 3 / 6 = 0.5, the thickness falls from
  // 0.87 towards 0.4 by a sixth of the 0.47 between them, the lamps glow at 1 - 1/6 and the
  // water's blue is the factor itself.
  const Case cases[] = {
      {"noon", 90, 1, 3, 1, 1, 0.4f, {0, 0, 0, 1}, {0, 0, 1, 1}},
      {"horizon", 0, 0, 0.5f, 1.0f / 6, 1.0f / 6, 0.87f - 0.47f / 6, {5.0f / 6, 5.0f / 6, 5.0f / 6, 1}, {0, 0, 1.0f / 6, 1}},
      {"midnight", -90, -1, 0, 0, 0, 0.87f, {1, 1, 1, 1}, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    DayTimeCycle& cycle = Cycle(c.pitch);
    ASSERT_NEAR(Height(), c.height, 1e-4f);
    // A frame of no length sets the scene without turning the sun, so the results belong to
    // exactly the pitch of the row.
    rt().Frame(0.0);
    EXPECT_EQ(cycle.mainLight(), sun);
    EXPECT_NEAR(sun->intensity, c.intensity, 1e-4f);
    const eng::RenderSettings& rs = rt().Single<eng::RenderSettings>();
    EXPECT_NEAR(rs.ambientIntensity, c.ambient, 1e-4f);
    EXPECT_NEAR(rs.reflectionIntensity, c.reflection, 1e-4f);
    EXPECT_NEAR(sky.GetFloat("_AtmosphereThickness"), c.thickness, 1e-4f);
    for (const eng::Material* m : {&glow, &unlit}) {
      const eng::Color e = m->GetColor("_EmissionColor");
      // The expected emissions are greys, so red stands for all three channels.
      EXPECT_NEAR(e.r, c.emission.r, 1e-4f);
    }
    EXPECT_NEAR(waterMaterial.GetColor("_Color").b, c.water.b, 1e-4f);
    EXPECT_NEAR(projector.GetColor("_Color").g, 1 - cycle.CurrentDayFactor(), 1e-4f);
    // The factor is also published outside the component, and both must agree within the same
    // frame.
    EXPECT_NEAR(rt().Single<Daylight>().dayFactor, cycle.CurrentDayFactor(), 1e-6f);
  }
}

TEST_F(DayCycle, TheSunTurnsAtTheSpeedOfItsPhaseAndTheKeys) {
  struct Case {
    const char* what;
    float pitch;
    eng::Action held;
    bool hold;
    float degrees;  // in one 0.1 s frame
  };
  // The sun turns 3 degrees a second by day and 6 by night. Slower gives 0.3 * 0.2 = 0.06 and
  // faster 0.6 * 5 = 3. A pitch of 60 either way is far enough from the edge of the phase that no
  // row crosses it.
  const Case cases[] = {
      {"day", 60, eng::Action::TimeSlower, false, 0.3f},
      {"night", -60, eng::Action::TimeSlower, false, 0.6f},
      {"day, slower", 60, eng::Action::TimeSlower, true, 0.06f},
      {"night, faster", -60, eng::Action::TimeFaster, true, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Cycle(c.pitch);
    rt().Frame(0.0);
    if (c.hold) rt().Single<eng::Controls>().Hold(c.held, 1, 5);
    const eng::Vec3 before = sunObject->Forward();
    rt().Frame(0.1);
    // The angle between two unit vectors is the arc cosine of their dot product, here turned into
    // degrees. Rounding can push the product just above 1, where acos gives NaN, hence the clamp.
    // A cosine this close to 1 is coarse in float, hence the 0.02 tolerance.
    const float turned = std::acos(std::clamp(before.Dot(sunObject->Forward()), -1.0f, 1.0f)) * 57.29578f;
    EXPECT_NEAR(turned, c.degrees, 0.02f);
  }
}

TEST_F(DayCycle, APhaseOfNoLengthEndsInOneFrame) {
  struct Case {
    const char* what;
    float pitch, day, night;
    bool dayAfter;
  };
  const Case cases[] = {
      {"no day: noon jumps to nightfall", 90, 0, 30, false},
      {"no night: midnight jumps to dawn", -90, 60, 0, true},
      {"neither: one jump a frame, no endless turn", 90, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    DayTimeCycle& cycle = Cycle(c.pitch);
    // The lengths are set before the first frame, so no frame runs with the default ones.
    cycle.dayDuration = c.day;
    cycle.nightDuration = c.night;
    rt().Frame(0.0);
    // One jump is expected over the two frames. In the last row a second jump would carry the sun
    // on to dawn and make the day factor positive.
    rt().Frame(0.02);
    const float d = DayTimeCycle::DayFactor(Height(), cycle.minAmbientPoint);
    EXPECT_EQ(d > 0, c.dayAfter);
    EXPECT_TRUE(std::isfinite(sunObject->Forward().y));
    // It stops at the phase's edge, within the one degree it turns by.
    EXPECT_NEAR(Height(), cycle.minAmbientPoint, 0.02f);
  }
}

TEST_F(DayCycle, TheSharedMaterialsAndSettingsAreGivenBackWhenTheSceneEnds) {
  Cycle(-90);
  rt().Frame(0.0);
  // The second night frame matters: originals saved again on this frame would be the night values.
  rt().Frame(0.1);
  // These three checks prove that the night did change things; otherwise the checks after the sun
  // is gone would pass with nothing restored.
  ASSERT_EQ(glow.GetColor("_EmissionColor"), eng::Color::White());
  ASSERT_TRUE(unlit.HasProperty("_EmissionColor"));
  ASSERT_NEAR(rt().Single<eng::RenderSettings>().ambientIntensity, 0, 1e-5f);
  rt().Destroy(sunObject);
  rt().Frame(0.02);
  EXPECT_EQ(glow.GetColor("_EmissionColor"), (eng::Color{0.3f, 0.2f, 0.1f, 1}));
  EXPECT_FALSE(unlit.HasProperty("_EmissionColor")) << "unset before, unset after";
  EXPECT_FALSE(projector.HasProperty("_Color"));
  EXPECT_FALSE(waterMaterial.HasProperty("_Color"));
  EXPECT_FLOAT_EQ(sky.GetFloat("_AtmosphereThickness"), 1.2f);
  EXPECT_FLOAT_EQ(rt().Single<eng::RenderSettings>().ambientIntensity, 0.7f);
  // Full day is the resting value, so a scene without a cycle is not left in the last night.
  EXPECT_FLOAT_EQ(rt().Single<Daylight>().dayFactor, 1);
}

// The environment helpers' EmitRenderer as the cycle sees it: only its scene fields, through the
// type table. Stands in where the game's own is not registered in this process.
class StandInEmitRenderer : public eng::Component {
  ENG_TYPE_NAMED(StandInEmitRenderer, eng::Component, "EmitRenderer")
public:
  int materialIndex = 0;
  bool useSharedMaterial = false;
  static void Describe(eng::TypeBuilder<StandInEmitRenderer>& t) {
    // A lookup through the type table matches these strings, so they must keep the spelling of the
    // real component's fields.
    t.Field("materialIndex", &StandInEmitRenderer::materialIndex).Field("useSharedMaterial", &StandInEmitRenderer::useSharedMaterial);
  }
};

TEST_F(DayCycle, EveryEmitRendererAddsItsMaterialAndAListedOneIsGivenBackOnce) {
  const eng::TypeInfo* known = eng::types::Find("EmitRenderer");
  if (!known) eng::RegisterType<StandInEmitRenderer>();
  else if (known != &eng::TypeOf<StandInEmitRenderer>()) GTEST_SKIP() << "the game's own EmitRenderer is registered";
  eng::Material sign, neon;
  sign.SetColor("_EmissionColor", {0.5f, 0, 0, 1});
  struct Case {
    const char* what;
    int index;
    bool shared;
    bool reachesShared;  // the shared material glows (else the renderer's own copy)
  } cases[] = {{"shared slot 1", 1, true, true}, {"own copy of slot 0", 0, false, false}, {"no such slot", 5, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    eng::SceneObject& board = rt().CreateObject("Board");
    board.Add<eng::MeshRenderer>().SetSharedMaterials({&neon, &sign});
    auto& emit = board.Add<StandInEmitRenderer>();
    emit.materialIndex = c.index;
    emit.useSharedMaterial = c.shared;
    DayTimeCycle& cycle = Cycle(-90);
    // In the first row this makes sign reachable twice, by the list and by the renderer. Saving it
    // a second time after it was lit would record white as its original.
    cycle.emitMaterials.emplace_back(&sign);  // listed in the scene as well
    rt().Frame(0.0);
    const eng::Material* reached = c.index == 1 ? &sign : &neon;
    // The listed sign glows whatever the renderer does. Neon must stay dark in the other rows,
    // where the renderer lights its own copy or has no such slot.
    EXPECT_EQ(reached->GetColor("_EmissionColor") == eng::Color::White(), c.reachesShared || reached == &sign);
    rt().Destroy(sunObject);
    rt().Frame(0.02);
    EXPECT_EQ(sign.GetColor("_EmissionColor"), (eng::Color{0.5f, 0, 0, 1})) << "the original, not the first night value";
    EXPECT_FALSE(neon.HasProperty("_EmissionColor"));
  }
}

TEST(NightLampTest, LightsBelowItsDayFactorAndFadesOut) {
  NightLamp lamp;
  lamp.nightIntensity = 2;
  // The lamp is full up to 0.25 and fades to nothing over the next 0.1: at 0.3 half the fade is
  // gone, so 2 * 0.5 = 1.
  const struct {
    float d, expected;
  } cases[] = {{0, 2}, {0.25f, 2}, {0.3f, 1}, {0.35f, 0}, {1, 0}};
  for (const auto& c : cases) EXPECT_NEAR(lamp.IntensityAt(c.d), c.expected, 1e-5f) << "d " << c.d;
  // With no fade there is no range to divide by: the lamp steps off just past 0.25, and 0.25
  // itself is still lit.
  lamp.fade = 0;
  EXPECT_FLOAT_EQ(lamp.IntensityAt(0.25f), 2);
  EXPECT_FLOAT_EQ(lamp.IntensityAt(0.26f), 0);
}

TEST(Gradients, EvaluateBetweenAndBeyondTheirKeysInAnyOrder) {
  eng::ColorGradient g;
  // The keys are out of order on purpose. Colour and alpha are blended separately: at 0.25 red is
  // halfway between the keys at 0 and 0.5, while alpha is a quarter of the way from 0 to 1. NaN
  // gives the first key listed in each list, so white with alpha 0.
  g.colorKeys = {{1, {1, 1, 1, 1}}, {0, {0, 0, 0, 1}}, {0.5f, {1, 0, 0, 1}}};
  g.alphaKeys = {{0, 0}, {1, 1}};
  const struct {
    float t;
    eng::Color c;
  } cases[] = {{-1, {0, 0, 0, 0}}, {0.25f, {0.5f, 0, 0, 0.25f}}, {0.5f, {1, 0, 0, 0.5f}}, {0.75f, {1, 0.5f, 0.5f, 0.75f}},
               {2, {1, 1, 1, 1}}, {NAN, {1, 1, 1, 0}}};
  for (const auto& c : cases) {
    const eng::Color e = g.Evaluate(c.t);
    EXPECT_NEAR(e.r, c.c.r, 1e-5f) << c.t;
    EXPECT_NEAR(e.g, c.c.g, 1e-5f) << c.t;
    EXPECT_NEAR(e.a, c.c.a, 1e-5f) << c.t;
  }
  EXPECT_EQ(eng::ColorGradient{}.Evaluate(0.3f), eng::Color::White());

  eng::Curve curve = eng::Curve::Linear(2, 4);
  EXPECT_NEAR(curve.Evaluate(0.5f), 3, 1e-5f);
  EXPECT_NEAR(curve.Evaluate(-3), 2, 1e-5f);
  EXPECT_NEAR(curve.Evaluate(9), 4, 1e-5f);
  // Flat slopes ease in and out: a quarter of the way along is well under a quarter of the rise.
  eng::Curve eased;
  eased.keys = {{1, 1, 0, 0}, {0, 0, 0, 0}};
  // Between two flat keys the curve is 3t² - 2t³: 0.1875 - 0.03125 = 0.15625.
  EXPECT_NEAR(eased.Evaluate(0.25f), 0.15625f, 1e-5f);
  EXPECT_FLOAT_EQ(eng::Curve{}.Evaluate(0.5f), 0);
  EXPECT_FLOAT_EQ(eng::Curve::Constant(0.7f).Evaluate(3), 0.7f);
}

}  // namespace

namespace {

// The fault the restore mends, on the real content: a night in Level 1 must not reach the garage's cars.
class DayCycleLevel : public testsupport::GameFixture {};

TEST_F(DayCycleLevel, ANightInTheLevelLeavesTheGaragesLampsAsTheyWere) {
  eng::Runtime& rt = host.World();
  auto* lamp = rt.Load<eng::Material>("Materials/Cars/HeadLamp");
  auto* sky = rt.Load<eng::Material>("Materials/World/SkyCity");
  ASSERT_NE(lamp, nullptr);
  ASSERT_NE(sky, nullptr);
  // Both values are read before the level is loaded, while no cycle has touched the materials.
  const eng::Color lampBefore = lamp->GetColor("_EmissionColor");
  const float skyBefore = sky->GetFloat("_AtmosphereThickness");
  Run("scene load Level1");
  Run("step 2");
  eng::SceneObject* sun = rt.FindByPath("/LevelWorld/Sun");
  ASSERT_NE(sun, nullptr);
  sun->SetLocalRotation(eng::Quat::FromEuler({-60, 50, 0}));
  Run("step 3");
  // Without this check the comparison in the garage would also pass if the night had not reached
  // the lamps.
  ASSERT_NE(lamp->GetColor("_EmissionColor"), lampBefore) << "the night lights the head lamps";
  // Leaving the level takes its sun away, which is what must trigger the restore.
  Run("scene load Garage");
  Run("step 3");
  EXPECT_EQ(lamp->GetColor("_EmissionColor"), lampBefore);
  EXPECT_FLOAT_EQ(sky->GetFloat("_AtmosphereThickness"), skyBefore);
  EXPECT_FLOAT_EQ(rt.Single<Daylight>().dayFactor, 1);
}

}  // namespace
