// The on-screen steering wheel: its value, its return when released, and presses through the UI.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "GameTypes.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "engine/clock.h"
#include "engine/ui.h"
#include "vehicle/CarController.h"
#include "vehicle/SteeringWheel.h"
#include "vehicle/VehicleSettings.h"
#include "support/test_support.h"

namespace {

// Tests the wheel at three depths: as a bare object stepped by hand, behind a canvas that receives
// touches, and in a loaded scene with a car. In the bare tests pointer calls only take effect on
// the angle once Step has run. In the fixture a touch goes through the input and the UI to the
// wheel during a runtime frame, and the wheel then updates its image, its group's alpha and the
// shared VehicleSettings. Those settings outlive a test, so a test that changes them has to put
// them back.
class SteeringWheelTest : public ::testing::Test {
protected:
  SteeringWheelTest() {
    eng::log::SetEcho(false);
    RegisterGameTypes();
    rt_ = std::make_unique<eng::Runtime>(eng::RuntimeConfig{testsupport::GameContentDir()});
    // The UI is installed and the screen sized before the canvas exists, so the first layout
    // already works with 1280 by 720.
    eng::InstallUi(*rt_);
    input().SetScreenSize({1280, 720});
    eng::SceneObject& canvas = rt_->CreateObject("Canvas");
    canvas.Add<eng::ui::RectBox>();
    canvas.Add<eng::ui::Canvas>();
    eng::SceneObject& img = rt_->CreateObject("Wheel");
    img.SetParent(&canvas);
    img.Add<eng::ui::RectBox>().sizeDelta = {200, 200};  // centred on the screen: (640, 360)
    group = &img.Add<eng::ui::CanvasGroup>();
    eng::ui::Image& image = img.Add<eng::ui::Image>();
    // The wheel component sits on an object of its own and reaches the image by reference, so
    // touches on the image have to find their way to it.
    wheel = &rt_->CreateObject("HUD").Add<SteeringWheel>();
    wheel->steeringWheel = &image;
    Frame();
    // A second frame, so that tests begin with the image laid out and the wheel started.
    Frame();
  }
  ~SteeringWheelTest() override { eng::log::SetEcho(true); }

  eng::Input& input() { return rt_->Single<eng::Input>(); }
  void Frame() {
    input().BeginFrame();
    rt_->Frame(1.0 / 60);
  }
  void Touch(eng::Vec2 at, eng::TouchPhase phase) {
    // BeginFrame comes before SetTouch, so the touch belongs to the frame that is about to run.
    input().BeginFrame();
    input().SetTouch({.fingerId = 1, .position = at, .deltaPosition = {}, .phase = phase});
    rt_->Frame(1.0 / 60);
  }

  std::unique_ptr<eng::Runtime> rt_;
  SteeringWheel* wheel = nullptr;
  eng::ui::CanvasGroup* group = nullptr;
};

TEST(SteeringWheelValue, InputIsTheAngleShareInHundredthsWithHalvesToEven) {
  struct Case {
    float angle, maxAngle, input;
  } cases[] = {{250, 500, 0.5f}, {500, 500, 1}, {-500, 500, -1}, {0, 500, 0}, {2.5f, 500, 0.0f},
               {7.5f, 500, 0.02f}, {-2.5f, 500, 0.0f}, {12.5f, 500, 0.02f}};
  for (const Case& c : cases) {
    SteeringWheel w;
    w.maxAngle = c.maxAngle;
    w.wheelAngle = c.angle;
    EXPECT_FLOAT_EQ(w.GetInput(), c.input) << c.angle;
  }
}

TEST(SteeringWheelValue, AngleRoundsDown) {
  SteeringWheel w;
  w.wheelAngle = -0.5f;
  // Cutting off the fraction would give 0 here; only rounding down gives -1.
  EXPECT_EQ(w.GetAngle(), -1);
  w.wheelAngle = 12.9f;
  EXPECT_EQ(w.GetAngle(), 12);
}

// Left and right both read 90, so the angle alone cannot tell the direction of a turn; the wheel
// also needs the pointer's side. A pointer exactly on the centre reads 0 rather than NaN.
TEST(SteeringWheelValue, PointerAngleIsUnsignedFromStraightUp) {
  struct Case {
    eng::Vec2 p;
    float degrees;
  } cases[] = {{{0, 10}, 0}, {{10, 0}, 90}, {{-10, 0}, 90}, {{0, -10}, 180}, {{0, 0}, 0}, {{10, 10}, 45}};
  for (const Case& c : cases) EXPECT_NEAR(SteeringWheel::PointerAngle(c.p, {0, 0}), c.degrees, 1e-4) << c.p.x << "," << c.p.y;
}

// The last step stops at zero instead of overshooting: 25, 15, 5, then 0 and not -5. Step takes no
// time, so the speed is degrees per call.
TEST(SteeringWheelValue, ReleasedWheelReturnsByItsFreeSpeedPerFrame) {
  struct Case {
    float start, speed;
    std::vector<float> frames;
  } cases[] = {{25, 10, {15, 5, 0}}, {-25, 10, {-15, -5, 0}}, {20, 10, {10, 0, 0}}, {0, 10, {0}}};
  for (const Case& c : cases) {
    SteeringWheel w;
    w.wheelAngle = c.start;
    w.wheelFreeSpeed = c.speed;
    for (float expected : c.frames) {
      w.Step();
      EXPECT_FLOAT_EQ(w.wheelAngle, expected) << "from " << c.start;
    }
  }
}

TEST(SteeringWheelValue, HeldWheelFollowsThePointerAndClampsOrIgnoresIt) {
  SteeringWheel w;
  w.PointerDown({0, 100});  // straight up from the centre at (0, 0)
  w.Drag({100, 0});         // a quarter turn clockwise
  w.Step();
  EXPECT_NEAR(w.wheelAngle, 90, 1e-3);
  w.Drag({-100, 0});  // across the bottom: from 90 on the right to 90 on the left is no change...
  w.Step();
  // The pointer angle falls from 90 to 45, but on the left side a falling angle is a clockwise
  // turn, so 45 is added to 90.
  w.Drag({-100, 100});  // ...then up the left side turns it on clockwise
  w.Step();
  EXPECT_NEAR(w.wheelAngle, 135, 1e-3);

  w.Drag({3, 3});  // inside the dead zone: the angle stays
  w.Step();
  EXPECT_NEAR(w.wheelAngle, 135, 1e-3);

  w.Interactable = false;
  w.Drag({100, 0});
  w.Step();
  EXPECT_NEAR(w.wheelAngle, 135, 1e-3);

  w.Interactable = true;
  w.maxAngle = 100;
  // The wheel already stands at 135, beyond the new limit of 100, so this step must bring it back
  // to the limit and the input to exactly 1.
  w.Drag({100, 0.001f});
  w.Step();
  EXPECT_FLOAT_EQ(w.wheelAngle, 100);
  EXPECT_FLOAT_EQ(w.GetInput(), 1);
}

TEST_F(SteeringWheelTest, TouchesThroughTheUiPassTurnAndReleaseTheWheel) {
  EXPECT_FLOAT_EQ(group->alpha, wheel->defaultAlpha);
  // 90 pixels above the centre, still inside the 200-pixel image, so the press lands on it and
  // starts at pointer angle 0.
  Touch({640, 450}, eng::TouchPhase::Began);
  EXPECT_TRUE(wheel->isPressed());
  // The centre is the laid-out image's, taken when pressed (the first layout comes after start).
  EXPECT_NEAR(wheel->wheelCenter.x, 640, 1);
  EXPECT_NEAR(wheel->wheelCenter.y, 360, 1);
  Touch({690, 430}, eng::TouchPhase::Moved);
  Touch({730, 360}, eng::TouchPhase::Moved);
  Frame();
  EXPECT_NEAR(wheel->wheelAngle, 90, 2);
  EXPECT_FLOAT_EQ(group->alpha, wheel->activeAlpha);
  // The image turns by the negative of the wheel's angle, as positive z is anticlockwise. The
  // remainder makes 270 and -90 count as equal.
  EXPECT_NEAR(std::remainder(wheel->steeringWheel->Owner().LocalEuler().z + wheel->wheelAngle, 360.0f), 0, 0.5);

  VehicleSettings& vs = VehicleSettings::Instance();
  // Kept for restoring at the end, because the settings instance is shared with other tests.
  const bool before = vs.useWheelSteering;
  vs.useWheelSteering = true;
  Frame();
  EXPECT_FLOAT_EQ(vs.screenInput.wheel, wheel->GetInput());

  Touch({730, 360}, eng::TouchPhase::Ended);
  Frame();
  EXPECT_FALSE(wheel->isPressed());
  EXPECT_FLOAT_EQ(group->alpha, wheel->defaultAlpha);
  // From about 90, the released wheel must have gone back at least 10 degrees.
  EXPECT_LE(wheel->wheelAngle, 90 - 10);
  vs.useWheelSteering = before;
  vs.screenInput.wheel = 0;
}

// With no movement between press and release, letting go cannot depend on a drag having begun.
TEST_F(SteeringWheelTest, ATapWithoutDragLetsGoOfTheWheel) {
  Touch({640, 450}, eng::TouchPhase::Began);
  EXPECT_TRUE(wheel->isPressed());
  Touch({640, 450}, eng::TouchPhase::Ended);
  Frame();
  EXPECT_FALSE(wheel->isPressed());
}

}  // namespace

namespace {

// The driving test scene loads without errors, its player's car drives on the Up key and its
// computer drivers move.
TEST(DrivingTestScene, PlayerCarDrivesOnTheUpKeyAndComputerCarsMove) {
  eng::log::SetEcho(false);
  RegisterGameTypes();
  eng::MemorySettingsStore store;
  eng::ManualClock clock;
  eng::services::Binding binding(store, clock);
  // Capturing starts before the runtime is built, so errors logged while the scene loads are
  // caught too.
  eng::LogCapture log;
  eng::Runtime rt(eng::RuntimeConfig{testsupport::GameContentDir()});
  eng::InstallPhysics(rt);
  eng::InstallUi(rt);
  rt.SetSceneList({"DrivingTest"});
  ASSERT_TRUE(rt.LoadScene("DrivingTest"));
  eng::Input& in = rt.Single<eng::Input>();
  in.SetScreenSize({1280, 720});
  in.BeginFrame();
  rt.Frame(0.02);
  eng::SceneObject* player = rt.FindWithTag("Player");
  ASSERT_NE(player, nullptr);
  CarController* car = player->Get<CarController>();
  ASSERT_NE(car, nullptr);
  eng::SceneObject* ai = rt.FindByPath("/AICar0");
  ASSERT_NE(ai, nullptr);
  const eng::Vec3 aiStart = ai->Position();
  for (int i = 0; i < 50; ++i) {  // the engine starts within about a second
    in.BeginFrame();
    rt.Frame(0.02);
  }
  // Set once and left down: the key has to stay held through the BeginFrame calls of the next 150
  // frames, three seconds.
  in.SetKey(eng::Key::Up, true);
  for (int i = 0; i < 150; ++i) {
    in.BeginFrame();
    rt.Frame(0.02);
  }
  EXPECT_GT(car->Speed(), 20.0f);
  EXPECT_GT((ai->Position() - aiStart).Length(), 2.0f);
  // Warnings are allowed; a single error line fails the test.
  for (const eng::LogLine& l : log.Lines()) EXPECT_NE(l.level, eng::LogLevel::Error) << l.message;
  eng::log::SetEcho(true);
}

}  // namespace
