// The environment helpers: moving water, picture screens, idle figures and walkers, view
// distances, switched materials, the quality read-out and the shadows setting, alone and in level 1.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/EConstants.h"
#include "core/ExtendedPrefs.h"
#include "engine/animator.h"
#include "engine/material.h"
#include "engine/path_follower.h"
#include "engine/physics.h"
#include "engine/quality.h"
#include "engine/render_components.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "support/game_fixture.h"
#include "world/DynamicMaterials.h"
#include "world/FigureAnimation.h"
#include "world/SceneSettings.h"
#include "world/TVImageChanger.h"
#include "world/WaterScript.h"

namespace {

using Stage = TVImageChanger::TVStage;

// ---- the rules, without a scene ------------------------------------------------------------------

TEST(WaterSwing, GoesUpToFifteenAndBackOnceAPeriod) {
  struct Case {
    double seconds;
    float speed;
    float offset;
  };
  // The distance travelled is seconds times speed, folded between 0 and 15. 7.5 s at 3 is 22.5,
  // which is 7.5 past the top and so comes back to 7.5. 10 s is 30, a full period, and gives 0.
  const Case cases[] = {
      {0, 3, 0},     {2.5, 3, 7.5f}, {5, 3, 15},  {7.5, 3, 7.5f}, {10, 3, 0}, {12.5, 3, 7.5f},
      {0.5, 0, 0},   // a still pond
      {-2.5, 3, 7.5f}, {2.5, -3, 7.5f},  // backwards in time or speed swings the same way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.seconds << " s at " << c.speed);
    EXPECT_NEAR(WaterScript::PingPong(c.seconds, c.speed), c.offset, 1e-4f);
  }
}

TEST(ScreenPictures, TheNextPictureIsAnotherOneWhenThereIsOne) {
  // A fixed seed makes the picks the same on each run, so a failure can be repeated.
  std::mt19937 random(7);
  EXPECT_EQ(TVImageChanger::PickOther(0, 0, random), -1) << "no pictures: nothing to pick";
  EXPECT_EQ(TVImageChanger::PickOther(0, 1, random), 0) << "one picture: it stays";
  // With two pictures the rule leaves a single choice, so the random source must not matter.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(TVImageChanger::PickOther(1, 2, random), 0);
  std::set<int> seen;
  int current = 0;
  for (int i = 0; i < 300; ++i) {
    const int next = TVImageChanger::PickOther(current, 3, random);
    ASSERT_NE(next, current) << "the same picture twice in a row";
    ASSERT_TRUE(next >= 0 && next < 3);
    seen.insert(next);
    // Each pick becomes the current picture of the next one, as on a running screen, so repeats
    // are checked along the whole chain.
    current = next;
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST(ScreenPictures, FadesStepByFrameAndAFadeOfNoLengthJumpsToItsEnd) {
  struct Case {
    const char* name;
    Stage stage;
    float alpha, frame, fade, expected;
  };
  // A step is frame / fade, added or taken away: 0.1 / 0.5 = 0.2. A large step is cut at 0 or 1. A
  // fade of zero or less cannot be divided by, so it goes straight to the end of its stage, even
  // when the frame has no length.
  const Case cases[] = {
      {"fade in by a frame", Stage::FADE_IN, 0, 0.1f, 0.5f, 0.2f},
      {"fade out by a frame", Stage::FADE_OUT, 1, 0.1f, 0.5f, 0.8f},
      {"hold keeps it", Stage::HOLD, 0.4f, 0.1f, 0.5f, 0.4f},
      {"stays within 1", Stage::FADE_IN, 0.9f, 0.5f, 0.5f, 1},
      {"stays within 0", Stage::FADE_OUT, 0.1f, 0.5f, 0.5f, 0},
      {"no fade: in at once", Stage::FADE_IN, 0, 0.016f, 0, 1},
      {"no fade: out at once", Stage::FADE_OUT, 1, 0.016f, 0, 0},
      {"negative fade: in at once", Stage::FADE_IN, 0, 0, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(TVImageChanger::StepAlpha(c.stage, c.alpha, c.frame, c.fade), c.expected, 1e-5f);
  }
}

TEST(IdleStates, StayWithinTheStatesAndFallBackToZeroBelowOne) {
  std::mt19937 random(3);
  // One state or fewer leaves only state 0, and a negative count must not reach the random range.
  for (int maxStates : {-4, 0, 1})
    for (int i = 0; i < 20; ++i) EXPECT_EQ(RandomIdleAnimationController::PickState(maxStates, random), 0) << maxStates;
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) seen.insert(RandomIdleAnimationController::PickState(4, random));
  // The upper bound is exclusive: four states are 0 to 3. With 200 draws each of them turns up.
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
}

TEST(ViewDistances, EveryLayerOfAnEntryGetsItsDistanceAndLaterEntriesWin) {
  using D = LayerCullDistances::LayerDistance;
  struct Case {
    const char* name;
    std::vector<float> camera;
    std::vector<D> entries;
    std::vector<std::pair<int, float>> expected;  // layer, metres
  };
  // Each set bit of the mask names one layer, so bits 9 and 11 both get 90. A distance of 0 means
  // no limit. Entries are applied in order over the camera's own list, which may be shorter than
  // 32, and layers it lacks start at 0.
  const Case cases[] = {
      {"no entries leave every layer unlimited", {}, {}, {{0, 0}, {31, 0}}},
      {"a mask of two layers", {}, {{"a", (1u << 9) | (1u << 11), 90}}, {{9, 90}, {11, 90}, {10, 0}}},
      {"the later entry wins a shared layer", {}, {{"a", 1u << 11, 90}, {"b", (1u << 11) | (1u << 3), 40}}, {{11, 40}, {3, 40}}},
      {"0 lifts a limit the camera had", {120, 120}, {{"a", 1u << 1, 0}}, {{0, 120}, {1, 0}}},
      {"below 0 counts as unlimited", {}, {{"a", 1u << 5, -10}}, {{5, 0}}},
      {"layer 31", {}, {{"a", 1u << 31, 700}}, {{31, 700}, {30, 0}}},
      {"an empty mask changes nothing", {50}, {{"a", 0, 10}}, {{0, 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> out = LayerCullDistances::Apply(c.camera, c.entries);
    // This has to stop the test: the loop below indexes up to layer 31.
    ASSERT_EQ(out.size(), 32u);
    for (const auto& [layer, metres] : c.expected) EXPECT_FLOAT_EQ(out[layer], metres) << "layer " << layer;
  }
}

// ---- components in a running game -------------------------------------------------------------------

class Environment : public testsupport::GameFixture {
protected:
  eng::Runtime& World() { return host.World(); }
  eng::SceneObject& Make(const std::string& name) { return World().CreateObject(name); }
  /// An object drawing a plane with `material` (shared) in slot 0.
  eng::SceneObject& Drawn(const std::string& name, eng::Material& material) {
    eng::SceneObject& o = Make(name);
    o.Add<eng::MeshRenderer>().SetSharedMaterial(&material);
    return o;
  }
  eng::Material shared{"Custom/Water"};
};

TEST_F(Environment, WaterMovesItsOwnCopyOfTheMaterial) {
  shared.SetMainColor({0.2f, 0.4f, 0.6f, 1});
  eng::SceneObject& o = Drawn("Lake", shared);
  // The object is switched off while the component is added and filled in, so its first enabling
  // sees the final settings. The other tests here use the same order.
  o.SetActive(false);
  auto& water = o.Add<WaterScript>();
  water.alpha = 0.5f;
  water.waveScale = 4;
  water.renderQueue = 3100;
  o.SetActive(true);
  eng::Material* m = water.waterMat.get();
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m, &shared) << "the lake's own copy, not the shared material";
  // The colour comes from the shared material and only the alpha from the component.
  EXPECT_EQ(m->MainColor(), (eng::Color{0.2f, 0.4f, 0.6f, 0.5f}));
  EXPECT_EQ(m->mainTextureScale, (eng::Vec2{4, 4})) << "the first enabling already has the wave scale";
  EXPECT_EQ(m->renderQueue, 3100);
  host.Step(60);
  // The offset depends on the total time and is not summed up frame by frame, so the test can work
  // it out again from the clock.
  const float expected = WaterScript::PingPong(World().Time().time, water.speed);
  // An offset of 0 would let the comparison pass with water that stands still.
  EXPECT_GT(expected, 0);
  EXPECT_FLOAT_EQ(m->mainTextureOffset.x, expected);
  EXPECT_FLOAT_EQ(m->mainTextureOffset.y, expected);
  EXPECT_EQ(shared.mainTextureOffset, (eng::Vec2{0, 0}));
}

TEST_F(Environment, WaterWithoutItsMaterialSlotIsLoggedAndLeftAlone) {
  eng::SceneObject& o = Drawn("Lake", shared);
  o.SetActive(false);
  // The renderer has a single slot, so index 3 lies past the end.
  o.Add<WaterScript>().materialIndex = 3;
  o.SetActive(true);
  // The frames after enabling show that updating without a material does no harm.
  host.Step(2);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "WaterScript on /Lake: no material slot 3 (the renderer has 1)"));
}

TEST_F(Environment, AScreenWithOnePictureKeepsItAndGoesOnCycling) {
  eng::SceneObject& o = Make("Screen");
  auto& image = o.Add<eng::ui::Image>();
  auto& group = o.Add<eng::ui::CanvasGroup>();
  o.SetActive(false);
  auto& tv = o.Add<TVImageChanger>();
  tv.televisors.push_back({&image, &group, {}});
  tv.sprites = {"Hud/GearDrive"};
  tv.fadeSeconds = 0;  // fades jump, so each stage lasts about a frame
  tv.holdSeconds = 0;
  o.SetActive(true);
  std::set<Stage> stages;
  // The stage is collected after each frame, because with fades and hold at zero it changes about
  // as fast as the frames.
  for (int i = 0; i < 30; ++i) {
    host.Step(1);
    stages.insert(tv.stage);
    EXPECT_EQ(tv.spriteNumber, 0);
    EXPECT_EQ(tv.targetSprite, "Hud/GearDrive");
  }
  // Fade in, hold and fade out. A single picture must not stop the cycle at one of them.
  EXPECT_EQ(stages.size(), 3u) << "the stages go round";
  EXPECT_EQ(image.sprite, "Hud/GearDrive");
}

TEST_F(Environment, AScreenWithoutPicturesShowsNothingAndDoesNotStop) {
  eng::SceneObject& o = Make("Screen");
  auto& group = o.Add<eng::ui::CanvasGroup>();
  o.SetActive(false);
  auto& tv = o.Add<TVImageChanger>();
  tv.televisors.push_back({{}, &group, {}});
  o.SetActive(true);
  // Long enough to run through updates with an empty list, where the pick is -1 and must not be
  // used as an index.
  host.Step(200);
  EXPECT_EQ(tv.targetSprite, "");
  EXPECT_TRUE(group.alpha >= 0 && group.alpha <= 1);
}

TEST_F(Environment, AMissingPictureIsReportedOnceNotEveryFrame) {
  eng::SceneObject& o = Make("Screen");
  o.SetActive(false);
  auto& tv = o.Add<TVImageChanger>();
  tv.televisors.push_back({{}, {}, {}});
  tv.sprites = {"Screens/Missing"};
  tv.fadeSeconds = 0.1f;
  o.SetActive(true);
  host.Step(60);
  size_t reports = 0;
  // Each line that names the picture adds 1, so a report on every frame would give a count near
  // 60.
  for (const eng::LogLine& line : log.Lines()) reports += line.message.find("Screens/Missing") != std::string::npos;
  EXPECT_EQ(reports, 1u);
}

TEST_F(Environment, IdlePicksStopWhileDisabledAndGoOnWhenEnabledAgain) {
  eng::SceneObject& o = Make("Figure");
  auto& animator = o.Add<eng::Animator>();
  o.SetActive(false);
  auto& idle = o.Add<RandomIdleAnimationController>();
  // With so many states two equal picks in a row are rare, so a changed number shows that a new
  // pick was made.
  idle.maxStates = 1000;
  idle.duration = 0;  // a pick every frame
  o.SetActive(true);
  host.Step(3);
  std::set<int> picked;
  for (int i = 0; i < 5; ++i) {
    host.Step(1);
    picked.insert(animator.GetInteger("state"));
  }
  // Five picks that all agree would be a chance of one in a million million.
  EXPECT_GT(picked.size(), 1u);
  idle.SetEnabled(false);
  // The number is read after the switch-off, so it is the last pick made while enabled.
  const int held = animator.GetInteger("state");
  host.Step(10);
  EXPECT_EQ(animator.GetInteger("state"), held);
  idle.SetEnabled(true);
  host.Step(5);
  EXPECT_NE(animator.GetInteger("state"), held) << "1 in 1000 of a false alarm each time";
}

TEST_F(Environment, AWalkerTellsItsAnimatorItsSpeedFromTheFirstBuild) {
  eng::SceneObject& path = Make("Path");
  path.Add<eng::WaypointPath>();
  // The path takes its points from its children, here a straight line of 10 m along x.
  World().CreateObject("A", &path).SetLocalPosition({0, 0, 0});
  World().CreateObject("B", &path).SetLocalPosition({10, 0, 0});
  eng::SceneObject& o = Make("Walker");
  auto& animator = o.Add<eng::Animator>();
  o.SetActive(false);
  auto& walk = o.Add<AnimatorSplineMove>();
  walk.path = path.Get<eng::WaypointPath>();
  walk.speed = 1.4f;
  o.SetActive(true);
  host.Step(2);
  // The animator gets the walker's speed in metres a second, not a share of it, so the step of the
  // figure can match its pace.
  EXPECT_FLOAT_EQ(animator.GetFloat("speed"), 1.4f);
  EXPECT_GT(o.Position().x, 0) << "it walks";
}

TEST_F(Environment, SwitchedMaterialsFollowTheEnabledStateAndPutTheOwnColourBack) {
  eng::Material lamp{"Standard"}, lit{"Standard"}, dark{"Standard"}, awning{"Standard"};
  // An emission that is neither black nor the switched colour, so that putting it back can be told
  // from clearing it.
  lamp.SetColor("_EmissionColor", {0.1f, 0.1f, 0.1f, 1});
  eng::SceneObject& sign = Drawn("Sign", dark);
  eng::SceneObject& cover = Drawn("Awning", awning);
  eng::SceneObject& o = Make("Lit");
  o.SetActive(false);
  auto& swap = o.Add<DynamicMaterial>();
  swap.meshRenderer = sign.Get<eng::MeshRenderer>();
  swap.activeMaterial = &lit;
  swap.defaultMaterial = &dark;
  auto& glow = o.Add<DynamicMaterials>();
  // The second colour is left empty. Switching off brings back the emission the lamp had before,
  // not a colour from this entry.
  glow.dynamicMaterials.push_back({&lamp, {{2, 2, 1, 1}, {}}});
  auto& colours = o.Add<DynamicShaderColors>();
  colours.renderer = cover.Get<eng::MeshRenderer>();
  // Here both colours are given, so switching off sets the second one and not the awning's
  // original white.
  colours.colors.push_back({"_Color", {1, 0, 0, 1}, {0.2f, 0, 0, 1}});
  auto& broken = o.Add<DynamicShaderColors>();
  broken.renderer = cover.Get<eng::MeshRenderer>();
  // A second component on the same renderer with a slot that does not exist: it must warn and
  // leave the work of the first one alone.
  broken.materialIndex = 4;

  o.SetActive(true);
  EXPECT_EQ(sign.Get<eng::MeshRenderer>()->SharedMaterial(), &lit);
  EXPECT_EQ(lamp.GetColor("_EmissionColor"), (eng::Color{2, 2, 1, 1}));
  // The renderer now points at its own copy, so the colour is read through the renderer, while
  // awning is still the original.
  EXPECT_EQ(cover.Get<eng::MeshRenderer>()->SharedMaterial()->MainColor(), (eng::Color{1, 0, 0, 1}));
  EXPECT_EQ(awning.MainColor(), eng::Color::White()) << "the shared awning material is not touched";
  // The warning names the object of the renderer, /Awning, and not /Lit, which carries the
  // component.
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "DynamicShaderColors on /Awning: no material slot 4 (the renderer has 1)"));

  o.SetActive(false);
  EXPECT_EQ(sign.Get<eng::MeshRenderer>()->SharedMaterial(), &dark);
  EXPECT_EQ(lamp.GetColor("_EmissionColor"), (eng::Color{0.1f, 0.1f, 0.1f, 1})) << "the lamp's own emission again";
  EXPECT_EQ(cover.Get<eng::MeshRenderer>()->SharedMaterial()->MainColor(), (eng::Color{0.2f, 0, 0, 1}));
}

TEST_F(Environment, TheQualityLabelShowsTheLevelOnlyWhenAsked) {
  World().Single<eng::QualityLevel>().level = 1;
  for (const auto& [shown, expected] : {std::pair{true, "Quality level : 1"}, std::pair{false, ""}}) {
    eng::SceneObject& o = Make("Quality");
    auto& label = o.Add<eng::ui::Text>();
    // Old text in the label shows that a hidden read-out clears it and does not merely leave it
    // unwritten.
    label.text = "stale";
    o.SetActive(false);
    o.Add<GraphicQuality>().isShown = shown;
    o.SetActive(true);
    EXPECT_EQ(label.text, expected);
  }
}

TEST_F(Environment, ACopyOfTheReflectionGoesUnderTheObjectAtItsLocalPose) {
  eng::SceneObject& prefab = Make("Sheen");
  prefab.SetLocalPosition({0, 0.02f, 0});
  eng::SceneObject& walker = Make("Walker");
  walker.SetLocalPosition({5, 0, 5});
  auto& reflections = Make("Manager").Add<ReflectionManager>();
  reflections.ApplyReflection(&walker);
  // Without a template the call must do nothing, so this runs before the template is set.
  EXPECT_EQ(walker.ChildCount(), 0u) << "no template";
  reflections.sceneReflectionPrefab = &prefab;
  reflections.ApplyReflection({});  // no object: nothing to do
  reflections.ApplyReflection(&walker);
  ASSERT_EQ(walker.ChildCount(), 1u);
  EXPECT_EQ(walker.Child(0)->Name(), "Sheen");
  // The copy keeps its local position and so sits 2 cm above the walker. Keeping its world
  // position instead would have given it a local x and z of -5.
  EXPECT_EQ(walker.Child(0)->LocalPosition(), (eng::Vec3{0, 0.02f, 0}));
}

// ---- in level 1 ---------------------------------------------------------------------------------------

class EnvironmentLevel : public Environment {
protected:
  void Open() {
    Run("scene load Level1");
    // A few frames let the components of the level start before a test looks at them.
    Run("step 3");
  }
  eng::Light* Sun() {
    // Looked up on each call and not stored, because loading the level again replaces its objects.
    eng::SceneObject* o = World().FindByPath("/LevelWorld/Sun");
    return o ? o->Get<eng::Light>() : nullptr;
  }
  eng::ui::Toggle* ShadowsToggle() {
    eng::SceneObject* o = World().FindByPath("/Canvas/SelectControls/Box/Shadows");
    return o ? o->Get<eng::ui::Toggle>() : nullptr;
  }
};

TEST_F(EnvironmentLevel, TheShadowsSettingIsOnAtFirstAndRememberedOffOnTheNextStart) {
  // A fatal failure inside a helper only leaves the helper, so this wrapper is needed to end the
  // test as well.
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NE(Sun(), nullptr);
  ASSERT_NE(ShadowsToggle(), nullptr);
  EXPECT_EQ(Sun()->shadows, eng::LightShadows::Soft) << "a fresh install shows shadows";
  EXPECT_TRUE(ShadowsToggle()->isOn);

  ShadowsToggle()->SetIsOn(false);
  for (eng::Light* light : World().FindAll<eng::Light>(true)) EXPECT_EQ(light->shadows, eng::LightShadows::None) << light->Owner().Path();
  // The default passed is the opposite of the expected value, so the check fails if nothing was
  // stored. The last check of the test does the same with false.
  EXPECT_FALSE(ExtendedPrefs::GetBool(EConstants::SHADOWS_PREF, true));

  // Loading the level again stands for the next start: the new lights and toggle can know the
  // choice only from the stored setting.
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(Sun()->shadows, eng::LightShadows::None) << "read back at the next start";
  EXPECT_FALSE(ShadowsToggle()->isOn);
  ShadowsToggle()->SetIsOn(true);
  EXPECT_EQ(Sun()->shadows, eng::LightShadows::Soft);
  EXPECT_TRUE(ExtendedPrefs::GetBool(EConstants::SHADOWS_PREF, false));
}

TEST_F(EnvironmentLevel, TheTownIsDressedAndItsDetailsMove) {
  ASSERT_NO_FATAL_FAILURE(Open());
  eng::SceneObject* lake = World().FindByPath("/LevelWorld/Lake/Water");
  ASSERT_NE(lake, nullptr);
  auto* water = lake->Get<WaterScript>();
  ASSERT_NE(water, nullptr);
  ASSERT_NE(water->waterMat.get(), nullptr);
  ASSERT_NE(water->waterMat->MainTexture(), nullptr) << "the lake has ripples to move";

  auto* camera = World().FindByPath("/WorldCamera")->Get<eng::Camera>();
  // The size is checked first because layer 11 is indexed next.
  ASSERT_EQ(camera->layerCullDistances.size(), 32u);
  EXPECT_GT(camera->layerCullDistances[11], 0) << "details have a view distance";

  auto* screen = World().FindFirst<TVImageChanger>();
  ASSERT_NE(screen, nullptr);
  // With fewer than two pictures the screen would keep showing the same one.
  EXPECT_GE(screen->sprites.size(), 2u);
  // Loading each name shows that the picture exists, since a misspelt one would otherwise only
  // show up as a line in the log.
  for (const std::string& picture : screen->sprites) EXPECT_NE(World().Load<eng::Texture>(picture), nullptr) << picture;
  EXPECT_GE(World().FindAll<RandomIdleAnimationController>().size(), 4u);
  const auto walkers = World().FindAll<AnimatorSplineMove>();
  // This also covers the use of walkers[0] further down.
  ASSERT_GE(walkers.size(), 2u);
  for (const AnimatorSplineMove* w : walkers) {
    EXPECT_TRUE(w->Built()) << w->Owner().Path();
    EXPECT_TRUE(w->Owner().FindAllInChildren<eng::Collider>(true).empty()) << "a walker's collider is removed";
    EXPECT_NE(w->Owner().FindChild("WalkerSheen"), nullptr) << "its reflection is under it";
  }
  EXPECT_NE(World().FindFirst<ScaleRandomizer>(), nullptr);
  EXPECT_NE(World().FindFirst<EmitRenderer>(), nullptr);

  const float before = water->moveWater;
  const eng::Vec3 walkerBefore = walkers[0]->Owner().Position();
  // One run of 60 frames serves both the water and the walker, each compared with its value from
  // just before.
  Run("step 60");
  EXPECT_NE(water->moveWater, before);
  EXPECT_NE(walkers[0]->Owner().Position(), walkerBefore);
  // The log also covers the loading, so a wrong material index anywhere in the level's own set-up
  // fails here.
  EXPECT_FALSE(log.Contains(eng::LogLevel::Warning, "no material slot"));
}

TEST_F(EnvironmentLevel, TheKioskLightsUpWhileThePlayersCarPassesIt) {
  ASSERT_NO_FATAL_FAILURE(Open());
  eng::SceneObject* lit = World().FindByPath("/Environment/Kiosk/Lit");
  eng::SceneObject* sign = World().FindByPath("/Environment/Kiosk/Sign");
  eng::SceneObject* car = World().FindWithTag("Player");
  ASSERT_TRUE(lit && sign && car);
  // The unlit material is kept by pointer, so the end of the test can ask for the very same one
  // and not just a similar look.
  const eng::Material* dark = sign->Get<eng::MeshRenderer>()->SharedMaterial();
  EXPECT_FALSE(lit->ActiveSelf());
  // The car is placed beside the kiosk and not driven there. The frames that follow give the game
  // time to notice it.
  car->SetPosition({2, 0.6f, -11});
  Run("step 10");
  EXPECT_TRUE(lit->ActiveSelf()) << "the car is beside the kiosk";
  EXPECT_NE(sign->Get<eng::MeshRenderer>()->SharedMaterial(), dark);
  // 41 m further along z, well clear of the kiosk, so both the lit part and the sign must go back.
  car->SetPosition({2, 0.6f, 30});
  Run("step 10");
  EXPECT_FALSE(lit->ActiveSelf());
  EXPECT_EQ(sign->Get<eng::MeshRenderer>()->SharedMaterial(), dark);
}

}  // namespace
