// Tweens: eased values over their duration, loops, pausing by target, targets that go away, time.
#include "engine/tween.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;
using eng::SceneObject;
using eng::Vec3;
namespace tw = eng::tween;

std::string Str(Vec3 v) { return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")"; }

class TweenTest : public EngineTest {
public:
  // ScaleBy adds to the starting scale, so starting from 2 tells adding apart from multiplying:
  // {2, 2, 2} by {1, 0, -1} ends at {3, 2, 1}.
  SceneObject& Box(const std::string& name, Vec3 scale = {2, 2, 2}) {
    SceneObject& o = rt().CreateObject(name);
    o.SetLocalScale(scale);
    return o;
  }
};

struct EaseCase {
  std::string name;
  tw::Ease ease;
  // May exceed 1: OutBack's 1.0876975 puts x at about 3.0877 halfway, past its final 3, so the
  // result must not be clamped to the end value.
  float halfway;  // the eased fraction at half the duration
};

class TweenEase : public TweenTest, public ::testing::WithParamInterface<EaseCase> {};

// Ten frames of 0.05 s reach half of the one second; InQuad then gives {2.25, 2, 1.75}. The next
// eleven run to 1.05 s, one frame more than needed, so rounding in the summed time cannot leave
// the tween short of its end. The end value is compared exactly because the last step has to land
// on it, whatever the ease.
TEST_P(TweenEase, ScalesByTheAmountOverTheDuration) {
  const EaseCase& c = GetParam();
  SceneObject& box = Box("Box");
  const Vec3 amount{1, 0, -1};
  tw::TweenHandle h = tw::ScaleBy(box, amount, 1.0f).SetEase(c.ease);
  Frames(10, 0.05);
  const Vec3 half = Vec3{2, 2, 2} + amount * c.halfway;
  EXPECT_NEAR((box.LocalScale() - half).Length(), 0, 1e-4f) << Str(box.LocalScale());
  EXPECT_TRUE(h.IsPlaying());
  Frames(11, 0.05);
  EXPECT_EQ(box.LocalScale(), (Vec3{3, 2, 1}));
  EXPECT_FALSE(h.IsAlive());
}

INSTANTIATE_TEST_SUITE_P(Eases, TweenEase,
                         ::testing::Values(EaseCase{"Linear", tw::Ease::Linear, 0.5f}, EaseCase{"InQuad", tw::Ease::InQuad, 0.25f},
                                           EaseCase{"OutQuad", tw::Ease::OutQuad, 0.75f},
                                           EaseCase{"InOutQuad", tw::Ease::InOutQuad, 0.5f},
                                           EaseCase{"OutBack", tw::Ease::OutBack, 1.0876975f}),
                         CaseName());

struct LoopCase {
  std::string name;
  int loops;
  tw::LoopMode mode;
  // At 0.6 s the second leg is 0.1 s old, a fifth of its 0.5 s. Yoyo runs that leg backwards and
  // stands at 1 - 0.2 = 0.8, while Restart begins again from the start and stands at 0.2.
  float at06;  // fraction of the amount after 0.6 s of legs of 0.5 s
  // With Yoyo the parity of the loop count decides: two legs end at the start (0), three end away
  // from it (1).
  float end;   // fraction of the amount once done
};

class TweenLoops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, EndWhereTheirModeSaysAndCompleteOnce) {
  const LoopCase& c = GetParam();
  SceneObject& box = Box("Box", {1, 1, 1});
  int completed = 0;
  tw::ScaleBy(box, {1, 1, 1}, 0.5f).SetLoops(c.loops, c.mode).OnComplete([&] { ++completed; });
  Frames(6, 0.1);
  EXPECT_NEAR(box.LocalScale().x, 1 + c.at06, 1e-4f);
  // Brings the total to 3.6 s, well past the longest case of three legs (1.5 s), so a completion
  // fired once per leg or again after the end would show in the count.
  Frames(30, 0.1);
  EXPECT_EQ(box.LocalScale(), (Vec3::One() * (1 + c.end)));
  EXPECT_EQ(completed, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, TweenLoops,
                         ::testing::Values(LoopCase{"YoyoTwiceReturnsToTheStart", 2, tw::LoopMode::Yoyo, 0.8f, 0},
                                           LoopCase{"YoyoThriceEndsAway", 3, tw::LoopMode::Yoyo, 0.8f, 1},
                                           LoopCase{"RestartStartsEachLoopOver", 2, tw::LoopMode::Restart, 0.2f, 1}),
                         CaseName());

TEST_F(TweenTest, AnEndlessYoyoKeepsPulsingUntilKilled) {
  SceneObject& box = Box("Box", {1, 1, 1});
  int completed = 0;
  // A loop count of -1 has no last leg, so the completion can come only from Kill(true) below.
  tw::TweenHandle h = tw::ScaleBy(box, {0.5f, 0.5f, 0}, 0.5f).SetLoops(-1).OnComplete([&] { ++completed; });
  // 10.05 s is 20 legs of 0.5 s plus 0.05 s. An even number of legs is behind it, so this one
  // heads outward, a tenth of the way: 1 + 0.5 * 0.1 = 1.05.
  Frames(1005, 0.01);  // 20 legs and a tenth of one
  EXPECT_TRUE(h.IsPlaying());
  EXPECT_NEAR(box.LocalScale().x, 1.05f, 1e-3f);
  // Killing with true puts the target at the full amount and runs the completion. The second call
  // finds a dead tween and must not complete it again.
  h.Kill(true);
  EXPECT_EQ(box.LocalScale(), (Vec3{1.5f, 1.5f, 1}));
  h.Kill(true);
  Frames(10, 0.1);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(h.IsAlive());
}

TEST_F(TweenTest, PauseAllStopsOnlyThatTargetsTweens) {
  SceneObject& a = Box("A");
  SceneObject& b = Box("B");
  tw::TweenHandle grow = tw::ScaleBy(a, {2, 2, 2}, 1.0f);
  tw::MoveBy(a, {4, 0, 0}, 1.0f);
  tw::ScaleBy(b, {2, 2, 2}, 1.0f);
  Frames(5, 0.1);
  // The return value counts the tweens affected: the scale and the move on A, not the one on B. A
  // paused tween stops playing but stays alive, so its handle can still be used.
  EXPECT_EQ(tw::PauseAll(a), 2);
  EXPECT_FALSE(grow.IsPlaying());
  EXPECT_TRUE(grow.IsAlive());
  const Vec3 scaleA = a.LocalScale(), placeA = a.LocalPosition();
  Frames(3, 0.1);
  EXPECT_EQ(a.LocalScale(), scaleA);
  EXPECT_EQ(a.LocalPosition(), placeA);
  // B has run all eight frames: 2 + 2 * 0.8 = 3.6.
  EXPECT_NEAR(b.LocalScale().x, 3.6f, 1e-4f);
  EXPECT_EQ(tw::PlayAll(a), 2);
  Frames(2, 0.1);
  // A has run five frames before the pause and two after it. The three paused frames do not count,
  // which gives 2 + 2 * 0.7 = 3.4 here and 4 * 0.7 = 2.8 for the move.
  EXPECT_NEAR(a.LocalScale().x, 3.4f, 1e-4f) << "goes on from where it stopped";
  EXPECT_NEAR(a.LocalPosition().x, 2.8f, 1e-4f);
}

struct GoneCase {
  std::string name;
  bool destroyObject;  // else only the image component goes
};

class TweenTargetGone : public TweenTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(TweenTargetGone, EndsTheTweenWithoutItsCompletion) {
  SceneObject& o = Box("Icon");
  auto& image = o.Add<eng::ui::Image>();
  int completed = 0;
  // Five seconds outlast the 2.3 s this test runs, so a dead handle at the end means the tween was
  // ended with its target and did not simply finish.
  tw::TweenHandle scale = tw::ScaleBy(o, {1, 1, 1}, 5.0f).OnComplete([&] { ++completed; });
  tw::TweenHandle fade = tw::ColorTo(image, eng::Color::Clear(), 1.0f).OnComplete([&] { ++completed; });
  Frames(3, 0.1);
  EXPECT_NEAR(image.color.a, 0.7f, 1e-4f);
  if (GetParam().destroyObject) rt().Destroy(&o);
  else rt().Destroy(&image);
  // Checked with no frame in between: the handle has to report the end right after Destroy, before
  // another update comes.
  EXPECT_FALSE(fade.IsAlive()) << "ends as soon as its target is on its way out";
  Frames(20, 0.1);
  EXPECT_FALSE(fade.IsAlive());
  // The scale tween targets the object and the fade its image, so removing just the image leaves
  // the scaling alive.
  EXPECT_EQ(scale.IsAlive(), !GetParam().destroyObject);
  EXPECT_EQ(completed, 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, TweenTargetGone,
                         ::testing::Values(GoneCase{"Object", true}, GoneCase{"ImageComponent", false}), CaseName());

TEST_F(TweenTest, UnscaledTweensRunWhileTheGameIsPaused) {
  SceneObject& menu = Box("Menu", {1, 1, 1});
  SceneObject& car = Box("Car", {1, 1, 1});
  tw::ScaleBy(menu, {1, 0, 0}, 1.0f).SetUnscaledTime();
  tw::ScaleBy(car, {1, 0, 0}, 1.0f);
  // The car advances by about 0.5e-9 s in these five frames, while the menu's tween takes the
  // unscaled 0.5 s and reaches 1.5.
  rt().Time().timeScale = 1e-9f;
  Frames(5, 0.1);
  EXPECT_NEAR(menu.LocalScale().x, 1.5f, 1e-4f);
  EXPECT_NEAR(car.LocalScale().x, 1.0f, 1e-6f);
}

/// Starts a tween from inside its own render hook, as a button handler run by the UI pass would.
struct TweenStarter : eng::RuntimeSystem {
  SceneObject* target = nullptr;
  tw::TweenHandle started;
  void Render() override {
    // An empty handle tests false, so the tween starts in the first Render with a target and later
    // frames do not start another.
    if (target && !started) started = tw::ScaleTo(*target, {4, 4, 4}, 1.0f);
  }
};

TEST_F(TweenTest, ATweenMadeInAnotherSystemsHookIsSafeAndRunsThatFrame) {
  SceneObject& box = Box("Box", {2, 2, 2});
  TweenStarter starter;
  starter.target = &box;
  rt().AddSystem(&starter);
  Frames(1, 0.1);
  EXPECT_TRUE(starter.started.IsPlaying());
  Frames(5, 0.1);
  // The tween made during the first frame's Render already advances in that frame; 2 + 2 * 0.6 =
  // 3.2 needs all six steps, and missing the first would give 3.0.
  EXPECT_NEAR(box.LocalScale().x, 3.2f, 1e-4f) << "six frames of 0.1 s";
  // The starter is a local of this test while the runtime belongs to the fixture, so it has to be
  // taken out before it goes out of scope.
  rt().RemoveSystem(&starter);
}

TEST_F(TweenTest, HandlesOutliveTheirRuntime) {
  tw::TweenHandle h = tw::ScaleBy(Box("Box"), {1, 1, 1}, 1.0f);
  MakeRuntime();
  EXPECT_FALSE(h.IsAlive());
  // Calls on a handle whose runtime is gone must do nothing and still return a handle to chain on.
  h.SetEase(tw::Ease::OutBack).Pause().Kill(true);
}

}  // namespace
}  // namespace enginetest
