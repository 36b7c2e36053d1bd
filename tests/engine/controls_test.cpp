// The controls: default bindings per device, dead zones, the ramp of digital presses, remapping,
// the on-screen device and holds on actions.
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/controls.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

using eng::Action;
using eng::Controls;
using eng::Device;
using eng::Key;
using eng::PadAxis;
using eng::PadButton;
using eng::ScreenControl;
using testsupport::CaseName;

/// A fresh input and the default controls, with an on-screen device the test sets.
class ControlsTest : public ::testing::Test {
protected:
  // The controls ask this function for the on-screen values, so a test only writes into the screen
  // array and the next read sees it. The lambda refers to the fixture, which owns the controls and
  // so lives as long as they do.
  ControlsTest() {
    controls.SetScreenSource([this](ScreenControl c) { return screen[static_cast<int>(c)]; });
  }
  // Needed before any stick, trigger or pad button counts, since a slot that is not connected
  // reads nothing.
  void Pad() { in.SetPadConnected(0, true); }
  /// Starts the next frame of the input and the controls.
  void NextFrame() {
    // The input and the controls have to step together: the input turns new presses into held
    // ones, while the controls count the frames of a hold. Stepping only one would leave presses
    // or holds a frame behind.
    in.BeginFrame();
    controls.NewFrame(++frame);
  }

  eng::Input in;
  Controls controls;
  float screen[static_cast<int>(ScreenControl::Count)] = {};
  int64_t frame = 0;
};

// ---- the default table ------------------------------------------------------------------------------

struct BindingCase {
  // A default binding given as the act of pressing it and the value its action must then read.
  const char* name;
  Action action;
  // Gets both the input and the screen array, because a row may press either; each helper below
  // ignores the one it has no use for.
  std::function<void(eng::Input&, float*)> press;
  float value;  // what the action reads while pressed
};

class DefaultBindings : public ControlsTest, public ::testing::WithParamInterface<BindingCase> {};

TEST_P(DefaultBindings, GiveTheirActionItsValueAndNothingAtRest) {
  const BindingCase& c = GetParam();
  // The pad is connected for the keyboard and screen rows as well, so they also show that a pad at
  // rest adds nothing.
  Pad();
  EXPECT_EQ(controls.Value(in, c.action), 0) << "at rest";
  c.press(in, screen);
  EXPECT_FLOAT_EQ(controls.Value(in, c.action), c.value);
}

// These helpers return the press as a function to run later. They capture by value, since their
// arguments are gone by the time the test calls it.
auto KeyPress(Key k) {
  return [k](eng::Input& in, float*) { in.SetKey(k, true); };
}
auto PadPress(PadButton b) {
  return [b](eng::Input& in, float*) { in.SetPadButton(0, b, true); };
}
auto PadMove(PadAxis a, float v) {
  return [a, v](eng::Input& in, float*) { in.SetPadAxis(0, a, v); };
}
// The strength defaults to 1, a full press; the wheel rows pass their own, including one beyond
// the range.
auto ScreenPress(ScreenControl c, float v = 1) {
  return [c, v](eng::Input&, float* screen) { screen[static_cast<int>(c)] = v; };
}

// Some inputs stand in two rows because a driving and a menu action share them, such as the Up key
// for Throttle and MenuUp. The wheel at 2 must read 1, as values are kept in the action's range.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultBindings,
    ::testing::Values(
        BindingCase{"SteerRightArrow", Action::Steer, KeyPress(Key::Right), 1},
        BindingCase{"SteerD", Action::Steer, KeyPress(Key::D), 1},
        BindingCase{"SteerLeftArrow", Action::Steer, KeyPress(Key::Left), -1},
        BindingCase{"SteerA", Action::Steer, KeyPress(Key::A), -1},
        BindingCase{"SteerBothWaysCancels", Action::Steer,
                    [](eng::Input& in, float*) {
                      // An arrow for one side and a letter for the other, so the two sides must
                      // cancel across different bindings: -1 and 1 give 0.
                      in.SetKey(Key::Left, true);
                      in.SetKey(Key::D, true);
                    }, 0},
        BindingCase{"SteerStick", Action::Steer, PadMove(PadAxis::LeftX, -1), -1},
        BindingCase{"SteerScreenRight", Action::Steer, ScreenPress(ScreenControl::Right), 1},
        BindingCase{"SteerScreenLeft", Action::Steer, ScreenPress(ScreenControl::Left), -1},
        BindingCase{"SteerScreenWheel", Action::Steer, ScreenPress(ScreenControl::Wheel, 0.3f), 0.3f},
        BindingCase{"SteerWheelClamped", Action::Steer, ScreenPress(ScreenControl::Wheel, 2), 1},
        BindingCase{"ThrottleUp", Action::Throttle, KeyPress(Key::Up), 1},
        BindingCase{"ThrottleW", Action::Throttle, KeyPress(Key::W), 1},
        BindingCase{"ThrottleTrigger", Action::Throttle, PadMove(PadAxis::RightTrigger, 0.4f), 0.4f},
        BindingCase{"ThrottleScreenGas", Action::Throttle, ScreenPress(ScreenControl::Gas), 1},
        BindingCase{"BrakeDown", Action::Brake, KeyPress(Key::Down), 1},
        BindingCase{"BrakeS", Action::Brake, KeyPress(Key::S), 1},
        BindingCase{"BrakeTrigger", Action::Brake, PadMove(PadAxis::LeftTrigger, 0.7f), 0.7f},
        BindingCase{"BrakeScreen", Action::Brake, ScreenPress(ScreenControl::Brake), 1},
        BindingCase{"HandbrakeSpace", Action::Handbrake, KeyPress(Key::Space), 1},
        BindingCase{"HandbrakePadSouth", Action::Handbrake, PadPress(PadButton::South), 1},
        BindingCase{"HandbrakeScreen", Action::Handbrake, ScreenPress(ScreenControl::Handbrake), 1},
        BindingCase{"HornH", Action::Horn, KeyPress(Key::H), 1},
        BindingCase{"HighBeamL", Action::HighBeam, KeyPress(Key::L), 1},
        BindingCase{"IndicatorLeftZ", Action::IndicatorLeft, KeyPress(Key::Z), 1},
        BindingCase{"HazardX", Action::Hazard, KeyPress(Key::X), 1},
        BindingCase{"IndicatorRightV", Action::IndicatorRight, KeyPress(Key::V), 1},
        BindingCase{"CameraC", Action::Camera, KeyPress(Key::C), 1},
        BindingCase{"PauseEscape", Action::Pause, KeyPress(Key::Escape), 1},
        BindingCase{"GearR", Action::Gear, KeyPress(Key::R), 1},
        BindingCase{"ShiftUpShift", Action::ShiftUp, KeyPress(Key::LeftShift), 1},
        BindingCase{"ShiftUpShoulder", Action::ShiftUp, PadPress(PadButton::RightShoulder), 1},
        BindingCase{"ShiftDownCtrl", Action::ShiftDown, KeyPress(Key::LeftCtrl), 1},
        BindingCase{"ShiftDownShoulder", Action::ShiftDown, PadPress(PadButton::LeftShoulder), 1},
        BindingCase{"MenuUpArrow", Action::MenuUp, KeyPress(Key::Up), 1},
        BindingCase{"MenuUpDpad", Action::MenuUp, PadPress(PadButton::DpadUp), 1},
        BindingCase{"MenuDownDpad", Action::MenuDown, PadPress(PadButton::DpadDown), 1},
        BindingCase{"MenuLeftArrow", Action::MenuLeft, KeyPress(Key::Left), 1},
        BindingCase{"MenuRightDpad", Action::MenuRight, PadPress(PadButton::DpadRight), 1},
        BindingCase{"MenuConfirmEnter", Action::MenuConfirm, KeyPress(Key::Enter), 1},
        BindingCase{"MenuConfirmPadSouth", Action::MenuConfirm, PadPress(PadButton::South), 1},
        BindingCase{"MenuBackEscape", Action::MenuBack, KeyPress(Key::Escape), 1}),
    CaseName{});

TEST_F(ControlsTest, APressShowsForOneFrameAndAReleaseTheFrameItHappens) {
  // No new frame is started here: the press must show in the same frame in which the key goes
  // down.
  in.SetKey(Key::H, true);
  EXPECT_TRUE(controls.Pressed(in, Action::Horn));
  EXPECT_TRUE(controls.Held(in, Action::Horn));
  NextFrame();
  EXPECT_FALSE(controls.Pressed(in, Action::Horn)) << "still held, no new press";
  EXPECT_TRUE(controls.Held(in, Action::Horn));
  // The release likewise shows at once, in the frame the key goes up, and Held is false in that
  // same frame.
  in.SetKey(Key::H, false);
  EXPECT_TRUE(controls.Released(in, Action::Horn));
  EXPECT_FALSE(controls.Held(in, Action::Horn));
}

TEST_F(ControlsTest, DevicesLeftOutOfTheMaskAreNotHeard) {
  // The screen presses the gas while the keyboard steers, so each query below has an active device
  // that its mask must leave out.
  screen[static_cast<int>(ScreenControl::Gas)] = 1;
  in.SetKey(Key::Right, true);
  EXPECT_EQ(controls.Value(in, Action::Throttle, eng::DeviceBit(Device::Keyboard)), 0);
  EXPECT_EQ(controls.Value(in, Action::Throttle, eng::DeviceBit(Device::ScreenButtons)), 1);
  // The Right key is down, but only the gamepad is asked, so steering reads 0.
  EXPECT_EQ(controls.Value(in, Action::Steer, eng::DeviceBit(Device::Gamepad)), 0);
  // A disconnected gamepad reads nothing.
  in.SetPadAxis(0, PadAxis::RightTrigger, 1);
  EXPECT_EQ(controls.Value(in, Action::Throttle, eng::DeviceBit(Device::Gamepad)), 0);
}

// ---- dead zones -------------------------------------------------------------------------------------

TEST_F(ControlsTest, TheStickSteersOnACurvePastItsDeadZone) {
  Pad();
  // Past the dead zone the travel is rescaled to 0..1 and raised to the 1.6th power: fine near
  // the centre, the whole lock at the end, the same both ways.
  const struct {
    // The default dead zone is 0.15. A stick at 0.575 has travelled 0.425 of 0.85, which is 0.5,
    // and 0.5 to the 1.6th power is 0.32988. At 0.2 it is 0.05 / 0.85 = 0.0588, giving 0.01075.
    float stick, steer;
  } cases[] = {{0.1f, 0},          {-0.15f, 0},         {0.2f, 0.01075f},  {0.3f, 0.06230f},
               {0.575f, 0.32988f}, {-0.575f, -0.32988f}, {0.8f, 0.65102f}, {1, 1}, {-1, -1}};
  for (const auto& c : cases) {
    in.SetPadAxis(0, PadAxis::LeftX, c.stick);
    EXPECT_NEAR(controls.Value(in, Action::Steer), c.steer, 1e-4f) << "stick " << c.stick;
  }
  // The triggers stay straight: half a pull is half the pedal.
  in.SetPadAxis(0, PadAxis::RightTrigger, 0.5f);
  EXPECT_FLOAT_EQ(controls.Value(in, Action::Throttle), 0.5f);
}

TEST_F(ControlsTest, TiltSteersPastTwoDegreesAndFullyAtTwentyFive) {
  const eng::DeviceMask tilt = eng::DeviceBit(Device::Tilt);
  const struct {
    // The range from 2 to 25 degrees is mapped in a straight line: 13.5 gives (13.5 - 2) / (25 -
    // 2) = 0.5. Angles past 25, such as 60, stay at 1.
    float degrees, steer;
  } cases[] = {{1.5f, 0}, {-1.5f, 0}, {13.5f, 0.5f}, {-13.5f, -0.5f}, {25, 1}, {60, 1}};
  for (const auto& c : cases) {
    // The sideways part is the sine of the angle while y stays at -1, so the vector is not of unit
    // length. The expected values hold only if the angle is taken from x by its arcsine, not from
    // the ratio of x to y.
    in.SetAcceleration({std::sin(c.degrees * eng::kDegToRad), -1, 0});
    EXPECT_NEAR(controls.Value(in, Action::Steer, tilt), c.steer, 1e-4f) << c.degrees << " degrees";
  }
}

// ---- the ramp ---------------------------------------------------------------------------------------

TEST_F(ControlsTest, KeySteeringRampsOutSlowlyAndBackQuickly) {
  // At 50 steps a second, steering moves by 2.5 * 0.02 = 0.05 a step on the way out and by 5 *
  // 0.02 = 0.1 on the way back.
  constexpr float dt = 0.02f;
  in.SetKey(Key::D, true);
  float steer = 0;
  steer = controls.Follow(Action::Steer, steer, controls.Read(in, Action::Steer), dt);
  EXPECT_FLOAT_EQ(steer, 2.5f * dt) << "out at 2.5 per second";
  // One step is done already, so full lock is reached after 19 of these; the last one shows that
  // the ramp stops at 1 and does not overshoot.
  for (int i = 0; i < 20; ++i) steer = controls.Follow(Action::Steer, steer, controls.Read(in, Action::Steer), dt);
  EXPECT_FLOAT_EQ(steer, 1) << "held at full lock after 0.4 s and on";
  in.SetKey(Key::D, false);
  in.SetKey(Key::A, true);
  // The target is now -1, but the wheel is still on the right, so the faster return rate applies:
  // 1 becomes 0.9.
  steer = controls.Follow(Action::Steer, steer, controls.Read(in, Action::Steer), dt);
  EXPECT_FLOAT_EQ(steer, 1 - 5.0f * dt) << "steering the other way comes back at 5 per second";
  in.SetKey(Key::A, false);
  // The second step back, from 0.9 to 0.8. The 10 in the expected value is two steps at 5 per
  // second, not a doubled rate.
  steer = controls.Follow(Action::Steer, steer, controls.Read(in, Action::Steer), dt);
  EXPECT_FLOAT_EQ(steer, 1 - 10.0f * dt) << "so does letting go";
}

TEST_F(ControlsTest, PedalsRampAndATriggerWinsOnlyWhenPushedFurther) {
  constexpr float dt = 0.02f;
  Pad();
  in.SetKey(Key::W, true);
  // A key aims at 1 but moves the pedal by only 6 * 0.02 = 0.12 in the first step.
  float gas = controls.Follow(Action::Throttle, 0, controls.Read(in, Action::Throttle), dt);
  EXPECT_FLOAT_EQ(gas, 6.0f * dt);
  NextFrame();
  in.SetKey(Key::W, false);
  // With the key up, the trigger alone sets the pedal, so it jumps from 0.12 to 0.5 without a
  // ramp.
  in.SetPadAxis(0, PadAxis::RightTrigger, 0.5f);
  gas = controls.Follow(Action::Throttle, gas, controls.Read(in, Action::Throttle), dt);
  EXPECT_FLOAT_EQ(gas, 0.5f) << "an analog pedal is taken as it is";
  // The key's target of 1 is beyond the trigger's 0.5, so the key takes over and ramps from where
  // the pedal stands: 0.5 + 0.12 = 0.62.
  in.SetKey(Key::W, true);
  gas = controls.Follow(Action::Throttle, gas, controls.Read(in, Action::Throttle), dt);
  EXPECT_FLOAT_EQ(gas, 0.5f + 6.0f * dt) << "the key pushes further than the trigger: it ramps";
}

TEST_F(ControlsTest, TheStickReplacesTheKeysWhileItReads) {
  Pad();
  in.SetKey(Key::D, true);
  in.SetPadAxis(0, PadAxis::LeftX, -0.575f);
  // D pulls to the right and the wheel stands at 0.8, yet the result is the stick's own value on
  // its curve, in one step. Neither the key nor the previous position is mixed in.
  EXPECT_NEAR(controls.Follow(Action::Steer, 0.8f, controls.Read(in, Action::Steer), 0.02f), -0.32988f, 1e-4f);
}

// ---- remapping and the on-screen device --------------------------------------------------------------

TEST_F(ControlsTest, ARemappedActionHearsItsNewBindingOnlyUntilReset) {
  // The list replaces the action's bindings rather than adding to them, so H, the default, must
  // fall silent.
  controls.SetBindings(Action::Horn, {eng::Binding::OnKey(Key::K)});
  in.SetKey(Key::H, true);
  EXPECT_FALSE(controls.Held(in, Action::Horn));
  in.SetKey(Key::K, true);
  EXPECT_TRUE(controls.Held(in, Action::Horn));
  EXPECT_TRUE(controls.Pressed(in, Action::Horn));
  EXPECT_FALSE(controls.Held(in, Action::Camera)) << "other actions keep their keys";
  controls.ResetBindings();
  // H has been down since the start. With K released, only the restored default can make the horn
  // read as held.
  in.SetKey(Key::K, false);
  EXPECT_TRUE(controls.Held(in, Action::Horn));
}

TEST_F(ControlsTest, OnScreenButtonsAndKeysGiveTheSameValuesAndRamp) {
  // Each on-screen button is paired with a key for the same action and side, so both must aim at
  // the same value.
  const struct {
    Action action;
    ScreenControl button;
    Key key;
  } pairs[] = {{Action::Throttle, ScreenControl::Gas, Key::W},
               {Action::Brake, ScreenControl::Brake, Key::S},
               {Action::Steer, ScreenControl::Left, Key::A},
               {Action::Steer, ScreenControl::Right, Key::D},
               {Action::Handbrake, ScreenControl::Handbrake, Key::Space}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(Controls::Name(p.action));
    screen[static_cast<int>(p.button)] = 1;
    // Both runs start from 0 and take one step of the same length, so equal results mean the same
    // target and the same ramp. For the gas that is 0.12.
    const float onScreen = controls.Follow(p.action, 0, controls.Read(in, p.action), 0.02f);
    // Cleared before the key goes down; otherwise the second reading would hear both devices and
    // prove nothing about the key.
    screen[static_cast<int>(p.button)] = 0;
    in.SetKey(p.key, true);
    const float byKey = controls.Follow(p.action, 0, controls.Read(in, p.action), 0.02f);
    NextFrame();
    in.SetKey(p.key, false);
    // Guards the comparison below, which would also pass if neither input did anything.
    EXPECT_NE(onScreen, 0);
    EXPECT_FLOAT_EQ(onScreen, byKey);
  }
}

// ---- holds and names --------------------------------------------------------------------------------

TEST_F(ControlsTest, AHoldActsForItsFramesInPlaceOfTheDevices) {
  // The key stays down through the whole hold. It would steer to 1, so reading -0.4 shows the hold
  // in its place, and reading 1 afterwards shows the key coming back.
  in.SetKey(Key::D, true);
  // The last argument counts frames, and the hold starts with the next frame, not the current one.
  // Two frames asked for now are therefore the two that the loop starts.
  controls.Hold(Action::Steer, -0.4f, 2);
  controls.Hold(Action::Horn, 1, 2);
  EXPECT_FALSE(controls.Holding(Action::Horn)) << "from the next frame on";
  for (int f = 1; f <= 2; ++f) {
    NextFrame();
    SCOPED_TRACE(f);
    EXPECT_FLOAT_EQ(controls.Value(in, Action::Steer), -0.4f);
    EXPECT_TRUE(controls.Held(in, Action::Horn));
    // A hold acts like a key going down: the press shows in its first frame only, and the second
    // is plain holding.
    EXPECT_EQ(controls.Pressed(in, Action::Horn), f == 1);
    EXPECT_FALSE(controls.Released(in, Action::Horn));
  }
  // The first frame after the hold. The horn reports its release here and in no later frame, just
  // as for a key that was let go.
  NextFrame();
  EXPECT_FLOAT_EQ(controls.Value(in, Action::Steer), 1) << "the key again";
  EXPECT_FALSE(controls.Held(in, Action::Horn));
  EXPECT_TRUE(controls.Released(in, Action::Horn));
  NextFrame();
  EXPECT_FALSE(controls.Released(in, Action::Horn));

  // The 5 is well past the pedal's range of 0 to 1, so it must read as 1.
  controls.Hold(Action::Throttle, 5, 1);
  NextFrame();
  EXPECT_FLOAT_EQ(controls.Value(in, Action::Throttle), 1) << "held values stay in the action's range";
}

TEST_F(ControlsTest, EveryActionIsFoundByItsName) {
  // Walks the whole table by number, so two actions with the same name would fail here: Find could
  // return only one of them.
  for (int i = 0; i < Controls::kActions; ++i) {
    const Action a = static_cast<Action>(i);
    EXPECT_EQ(Controls::Find(Controls::Name(a)), a) << Controls::Name(a);
  }
  // A name of two words is written in lower case with an underscore. These names also form the
  // keys of the stored bindings, so changing one would orphan what players have saved.
  EXPECT_EQ(Controls::Find("indicator_left"), Action::IndicatorLeft);
  EXPECT_FALSE(Controls::Find("Steer").has_value()) << "names are exact";
  EXPECT_FALSE(Controls::Find("").has_value());
}

}  // namespace
}  // namespace enginetest
