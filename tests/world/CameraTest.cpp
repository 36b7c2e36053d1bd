// The camera helpers: the orbit camera's gestures, spin, limits and placement.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "engine/runtime.h"
#include "support/test_support.h"
#include "world/MouseOrbitImproved.h"

namespace {

// Runs an orbit camera around a still target at 60 frames a second, feeding it touches and wheel
// turns and reading back its angles, distance and position. The camera object is built inactive,
// so a test can change settings before Start activates it and runs the first frame. Frames runs
// the runtime first and begins the next input frame afterwards, so input set between calls is seen
// by exactly the next frame. The pitch limits are also tested alone, through a static function.
constexpr double kFrame = 1.0 / 60.0;

// The wide limits show that wrapping comes before clamping: 370 within -360 to 360 becomes 10,
// where clamping first would leave 360.
TEST(OrbitPitch, IsWrappedOnceAndHeldWithinTheLimits) {
  struct Case {
    float pitch, min, max, held;
  };
  const Case cases[] = {
      {95, 10, 80, 80},      // above the top limit
      {-370, 10, 80, 10},    // one turn below: -10, then the bottom limit
      {-370, -360, 360, -10},
      {370, -360, 360, 10},
      {-730, -1000, 1000, -370},  // wrapped once only
      {45, 10, 80, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pitch << " in " << c.min << ".." << c.max);
    EXPECT_FLOAT_EQ(MouseOrbitImproved::ClampPitch(c.pitch, c.min, c.max), c.held);
  }
}

class OrbitScene : public ::testing::Test {
protected:
  OrbitScene() {
    eng::log::SetEcho(false);
    // Opens the first input frame; after that, Frames opens the next one itself.
    input().BeginFrame();
    targetObject.SetPosition({3, 1, -2});
    cameraObject.SetActive(false);
    cameraObject.Add<eng::Camera>();
    orbit = &cameraObject.Add<MouseOrbitImproved>();
    orbit->target = &targetObject;
    // The starting pitch is read from the object's own rotation, which is why tests expect 30
    // degrees after Start.
    cameraObject.SetEuler({30, 0, 0});
  }
  ~OrbitScene() override { eng::log::SetEcho(true); }
  eng::Input& input() { return rt.Single<eng::Input>(); }
  void Start() {
    cameraObject.SetActive(true);
    Frames(1);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      rt.Frame(kFrame);
      input().BeginFrame();
    }
  }
  /// One frame with finger 0 dragged by `delta` pixels (the first frame puts it down).
  void Drag(eng::Vec2 delta) {
    // The touch's own delta stays zero in all three phases, so the turn has to come from the
    // change in position. Lifting the finger at the end lets the next Drag start afresh.
    input().SetTouch({0, {500, 300}, {}, eng::TouchPhase::Began});
    Frames(1);
    input().SetTouch({0, eng::Vec2{500, 300} + delta, {}, eng::TouchPhase::Moved});
    Frames(1);
    input().SetTouch({0, eng::Vec2{500, 300} + delta, {}, eng::TouchPhase::Ended});
    Frames(1);
  }

  // Members are built in this order: the capture before the runtime it listens to, and the runtime
  // before the two objects it creates.
  eng::LogCapture log;
  eng::Runtime rt{eng::RuntimeConfig{testsupport::GameContentDir()}};
  eng::SceneObject& targetObject = rt.CreateObject("Car");
  eng::SceneObject& cameraObject = rt.CreateObject("Camera");
  MouseOrbitImproved* orbit = nullptr;
};

TEST_F(OrbitScene, SitsAtItsDistanceLookingAtTheTarget) {
  orbit->autoRotate = false;
  orbit->distance = 4;
  Start();
  EXPECT_NEAR(orbit->Pitch(), 30, 1e-3f);
  const eng::Vec3 toTarget = targetObject.Position() - cameraObject.Position();
  EXPECT_NEAR(toTarget.Length(), 4, 1e-4f);
  EXPECT_NEAR(toTarget.Normalized().Dot(cameraObject.Forward()), 1, 1e-5f);
  // At 30 degrees and distance 4 the camera should be 4 × sin 30° = 2 above the target.
  EXPECT_GT(cameraObject.Position().y, targetObject.Position().y) << "a pitch down means the camera is above";
}

TEST_F(OrbitScene, WithoutAutomaticSpinItStaysStillBetweenGestures) {
  orbit->autoRotate = false;
  Start();
  const eng::Vec3 at = cameraObject.Position();
  // Two seconds, in which the automatic spin would have turned it by 20 degrees.
  Frames(120);
  EXPECT_FLOAT_EQ(orbit->Yaw(), 0);
  EXPECT_NEAR((cameraObject.Position() - at).Length(), 0, 1e-5f);
}

TEST_F(OrbitScene, ADragTurnsItAndHoldsTheSpinOffForFiveSeconds) {
  Start();
  // Start has already run one frame, so 59 more make the full second.
  Frames(59);  // one second of spin at 10°/s
  EXPECT_NEAR(orbit->TargetYaw(), 10, 0.05f);
  const float before = orbit->TargetYaw();
  Drag({10, 4});  // 10 px right: 10 × 175 × 0.02 = 35°; 4 px up: 4 × 75 × 0.02 = 6° less pitch
  EXPECT_TRUE(orbit->IsManualRotate());
  // Drag runs three frames, yet just one frame's worth of spin, about 0.17 degrees, is added to
  // the 35: manual control stops the rest.
  EXPECT_NEAR(orbit->TargetYaw(), before + 35 + 10 * kFrame, 1e-3f);
  EXPECT_NEAR(orbit->TargetPitch(), 24, 1e-3f);
  const float held = orbit->TargetYaw();
  Frames(60 * 4);
  EXPECT_TRUE(orbit->IsManualRotate());
  EXPECT_FLOAT_EQ(orbit->TargetYaw(), held) << "no spin during manual control";
  // Six seconds after the drag in all, past the five-second hold.
  Frames(60 * 2);
  EXPECT_FALSE(orbit->IsManualRotate());
  EXPECT_GT(orbit->TargetYaw(), held) << "the spin resumes";
}

TEST_F(OrbitScene, TouchesAreIgnoredWithoutUseTouch) {
  orbit->UseTouch(false);
  Start();
  Drag({50, 0});
  EXPECT_FALSE(orbit->IsManualRotate());
}

TEST_F(OrbitScene, SpreadingFingersOrTheWheelChangeTheDistance) {
  orbit->pinchSpeed = 1;
  Start();
  input().SetTouch({0, {400, 300}, {}, eng::TouchPhase::Began});
  input().SetTouch({1, {600, 300}, {}, eng::TouchPhase::Began});
  Frames(1);
  // Read after the frame that puts both fingers down, so their first gap of 200 pixels is only the
  // reference and changes nothing.
  const float start = orbit->distance;
  input().SetTouch({0, {390, 300}, {}, eng::TouchPhase::Moved});
  input().SetTouch({1, {610, 300}, {}, eng::TouchPhase::Moved});
  Frames(1);
  EXPECT_NEAR(orbit->distance, start + 2, 1e-4f) << "20 px apart at 1 per 10 px: out by 2";
  input().SetTouch({0, {400, 300}, {}, eng::TouchPhase::Moved});
  input().SetTouch({1, {600, 300}, {}, eng::TouchPhase::Moved});
  Frames(1);
  EXPECT_NEAR(orbit->distance, start, 1e-4f) << "pinching brings it back in";
  input().SetTouch({0, {400, 300}, {}, eng::TouchPhase::Ended});
  input().SetTouch({1, {600, 300}, {}, eng::TouchPhase::Ended});
  // Both fingers are lifted in a frame of their own, so the wheel's effect is measured without a
  // pinch mixed in.
  Frames(1);
  input().AddWheel(1);
  Frames(1);
  EXPECT_NEAR(orbit->distance, start - MouseOrbitImproved::kWheelPixels / 10, 1e-4f) << "the wheel away: closer";
  EXPECT_TRUE(orbit->IsManualRotate());
}

// Angles are stored as the equivalent nearest to where the camera stands. From 20, a yaw of -170
// is 190 degrees away but 190 is only 170 away, so 190 is kept. Pitch is treated alike: from 30,
// -200 becomes 160.
TEST_F(OrbitScene, SetAngleTakesTheNearWayRound) {
  struct Case {
    eng::Vec2 start, set, stored;
  };
  const Case cases[] = {
      {{20, 30}, {-170, 40}, {190, 40}},
      {{20, 30}, {100, 60}, {100, 60}},
      {{200, 30}, {-90, 30}, {270, 30}},
      {{20, 30}, {20, -200}, {20, 160}},
  };
  orbit->autoRotate = false;
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.set.x << ", " << c.set.y);
    // Sets the angle that the second call is measured against.
    orbit->SetAngle(c.start);
    orbit->SetAngle(c.set);
    EXPECT_FLOAT_EQ(orbit->TargetYaw(), c.stored.x);
    EXPECT_FLOAT_EQ(orbit->TargetPitch(), c.stored.y);
  }
}

TEST_F(OrbitScene, ABodyOnTheCameraHasItsRotationFrozen) {
  // Physics and the body are in place before Start, so the camera finds the body when it is
  // activated.
  eng::InstallPhysics(rt);
  auto& body = cameraObject.Add<eng::RigidBody>();
  body.useGravity = false;
  Start();
  // Masking first means every rotation bit must be set, while other constraints do not matter.
  EXPECT_EQ(body.constraints & eng::kFreezeRotation, static_cast<uint32_t>(eng::kFreezeRotation));
}

}  // namespace
