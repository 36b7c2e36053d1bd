// When the HUD's touch controls show on a desktop and on a phone, and that they drive the car whenever they show.
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "engine/controls.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "flow/TouchControls.h"
#include "vehicle/CarController.h"
#include "vehicle/Instruments.h"
#include "vehicle/VehicleSettings.h"

namespace {

// ---- the rule alone ---------------------------------------------------------------------------------

/// One stretch of frames of the same doing, and whether the controls show at its end.
struct Stretch {
  // Fed unchanged to every update of the stretch, so a touch that begins belongs in a stretch of
  // one frame.
  TouchControlsRule::Frame frame;
  float seconds;
  bool shown;
};

// The stretches run in order on one rule, so a later one starts from whatever count the earlier
// ones left.
struct RuleCase {
  const char* name;
  std::vector<Stretch> stretches;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

constexpr TouchControlsRule::Frame kIdle{}, kKeys{.keyDriving = true}, kTap{.touchBegan = true},
    kHeldAndKeys{.touchHeld = true, .keyDriving = true}, kPhoneKeys{.phone = true, .keyDriving = true};
// Durations in the cases are written relative to this, so they keep their meaning when the rule's
// constant is tuned.
constexpr float kHide = TouchControlsRule::kHideAfterSeconds;

class TouchRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(TouchRule, ShowsOnATouchAndHidesAfterAWhileOfKeyDriving) {
  TouchControlsRule rule;
  EXPECT_TRUE(rule.Shown()) << "a newcomer sees them first";
  int i = 0;
  for (const Stretch& s : GetParam().stretches) {
    // Rounds to the nearest frame: a tap of 1.0f / 60 seconds must give one update, and plain
    // truncation could turn a product just under 1 into none.
    const int frames = static_cast<int>(s.seconds * 60 + 0.5f);
    for (int f = 0; f < frames; ++f) rule.Update(s.frame, 1.0f / 60);
    EXPECT_EQ(rule.Shown(), s.shown) << "after stretch " << i;
    ++i;
  }
}

// Stretches stop half a second or less from the limit to pin it from both sides. In the first case
// kHide - 0.5 seconds of keys leave the controls up, and one more second brings the total to kHide
// + 0.5 and hides them.
INSTANTIATE_TEST_SUITE_P(
    Cases, TouchRule,
    ::testing::Values(
        RuleCase{"KeyDrivingHidesThem", {{kKeys, kHide - 0.5f, true}, {kKeys, 1, false}}},
        // Standing still with the keys up counts nothing; the driving adds up across pauses.
        RuleCase{"OnlyDrivingCounts", {{kIdle, 60, true}, {kKeys, kHide / 2, true}, {kIdle, 10, true}, {kKeys, kHide / 2 + 0.1f, false}}},
        RuleCase{"ATouchBringsThemBackAndRestartsTheCount",
                 {{kKeys, kHide + 1, false}, {kTap, 1.0f / 60, true}, {kKeys, kHide - 0.5f, true}, {kKeys, 1, false}}},
        // A thumb on the gas while the keys steer: the controls are in use.
        RuleCase{"AFingerOnThemKeepsThem", {{kHeldAndKeys, kHide * 3, true}, {kKeys, kHide + 0.1f, false}}},
        RuleCase{"APhoneAlwaysShowsThem", {{kPhoneKeys, kHide * 4, true}}}),
    [](const ::testing::TestParamInfo<RuleCase>& p) { return std::string(p.param.name); });

TEST(TouchRule, PickingAControlTypeShowsThemAndRestartsTheCount) {
  TouchControlsRule rule;
  for (int f = 0; f < (kHide + 1) * 60; ++f) rule.Update(kKeys, 1.0f / 60);
  ASSERT_FALSE(rule.Shown());
  rule.Reveal();
  EXPECT_TRUE(rule.Shown());
  // Stays half a second short of the limit, counted from Reveal. The kHide + 1 seconds driven
  // before it would already be past the limit if they still counted.
  for (int f = 0; f < (kHide - 0.5f) * 60; ++f) rule.Update(kKeys, 1.0f / 60);
  EXPECT_TRUE(rule.Shown());
}

// ---- in a level ------------------------------------------------------------------------------------

class TouchControlsInLevel : public flowtest::GameFixture {
protected:
  eng::Runtime& World() { return host.World(); }
  eng::Input& Input() { return World().Single<eng::Input>(); }
  /// Level 1 entered straight by name (no garage, the Keyboard controller type), past its dialog.
  void Open() {
    Run("scene load Level1");
    Run("step 2");
    Run("click /Canvas/SelectControls/Box/BtnOk");
    Run("wait 1");
    // Looked up only after the level has loaded, because these pointers refer to objects of that
    // scene. A test that loads the scene again has to look them up afresh.
    controls = World().FindByPath("/Canvas/Controls");
    ASSERT_NE(controls, nullptr);
    touch = controls->Get<TouchControls>();
    group = controls->Get<eng::ui::CanvasGroup>();
    ASSERT_TRUE(touch && group);
    // A missing player becomes a null car, which the next assertion reports instead of the lookup
    // crashing.
    car = World().FindWithTag("Player") ? World().FindWithTag("Player")->Get<CarController>() : nullptr;
    ASSERT_NE(car, nullptr);
  }
  /// Frames of 1/60 s with a key held (the host's own step moves the input's edges on).
  void HoldKey(eng::Key k, float seconds) {
    Input().SetKey(k, true);
    host.Step(static_cast<int>(seconds * 60));
    Input().SetKey(k, false);
    // One more frame lets the game see the key released before the test goes on.
    host.Step(1);
  }
  // The pointer moves before the button goes down so that the press lands at this point; press and
  // release each get a frame of their own.
  void Click(eng::Vec2 at) {
    Input().SetMousePosition(at);
    Input().SetMouseButton(eng::MouseButton::Left, true);
    host.Step(1);
    Input().SetMouseButton(eng::MouseButton::Left, false);
    host.Step(1);
  }
  // Not the opposite of FullyHidden: during a fade the alpha lies between 0 and 1 and both are
  // false.
  bool FullyShown() const { return touch->Shown() && group->alpha == 1 && group->blocksRaycasts; }
  bool FullyHidden() const { return !touch->Shown() && group->alpha == 0 && !group->blocksRaycasts; }

  eng::SceneObject* controls = nullptr;
  TouchControls* touch = nullptr;
  eng::ui::CanvasGroup* group = nullptr;
  CarController* car = nullptr;
};

TEST_F(TouchControlsInLevel, KeyDrivingFadesThemOutAndAClickBringsThemBack) {
  // A failed ASSERT inside Open only returns from Open, so this wrapper is what stops the test
  // before it uses null pointers.
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_TRUE(FullyShown());
  HoldKey(eng::Key::W, TouchControlsRule::kHideAfterSeconds + 0.5f);
  host.Step(30);  // the fade
  EXPECT_TRUE(FullyHidden());
  EXPECT_TRUE(VehicleSettings::Instance().screenControlsHidden);
  // A click on the empty road between the controls.
  Click({640, 400});
  // The decision flips with the click itself, while the alpha needs the following half second of
  // frames to catch up.
  EXPECT_TRUE(touch->Shown());
  host.Step(30);
  EXPECT_TRUE(FullyShown());
  EXPECT_FALSE(VehicleSettings::Instance().screenControlsHidden);
}

TEST_F(TouchControlsInLevel, GamepadDrivingFadesThemOutToo) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Input().SetPadConnected(0, true);
  Input().SetPadAxis(0, eng::PadAxis::RightTrigger, 0.8f);
  // The trigger is never released, so the extra second covers both passing the limit and the fade.
  host.Step(static_cast<int>((TouchControlsRule::kHideAfterSeconds + 1) * 60));
  EXPECT_TRUE(FullyHidden());
}

TEST_F(TouchControlsInLevel, APhoneKeepsThemWhateverDrives) {
  // Set before the level opens, so the device already counts as a phone when the controls start.
  Input().SetAccelerometerPresent(true);
  ASSERT_NO_FATAL_FAILURE(Open());
  HoldKey(eng::Key::W, TouchControlsRule::kHideAfterSeconds * 2);
  EXPECT_TRUE(FullyShown());
}

TEST_F(TouchControlsInLevel, TheOnScreenGasDrivesALevelEnteredByName) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // Guards the premise: the pedal has to work even though the chosen controller type is the
  // keyboard.
  ASSERT_EQ(VehicleSettings::Instance().controllerType, VehicleSettings::ControllerType::Keyboard);
  Run("call /Canvas OnScreenPedals OnGasDown");
  Run("wait 3");
  Run("call /Canvas OnScreenPedals OnGasUp");
  EXPECT_GT(car->Speed(), 20) << "the shown GAS button did not drive the car";
  // The read-out says what the needle measures.
  const eng::SceneObject* readout = World().FindByPath("/Canvas/Instruments/Speedometer/Readout");
  const Speedometr* gauge = World().FindFirst<Speedometr>();
  ASSERT_TRUE(readout && gauge);
  // Compared with the gauge's own value, not the car's speed, so text and needle must agree. The
  // qualifier before :: names the namespace, since lookup there ignores the local pointer of the
  // same name.
  EXPECT_EQ(readout->Get<eng::ui::Text>()->text, gauge::SpeedReadout(gauge->currentSpeed));
}

TEST_F(TouchControlsInLevel, OnlyTheChosenSteeringShows) {
  struct Case {
    const char* toggle;
    bool wheel, arrows;
  } cases[] = {{"Tilt", false, false}, {"Arrows", false, true}, {"WheelToggle", true, false}};
  // Each case reloads the level to get the selection dialog back, and the toggle is picked before
  // BtnOk closes it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toggle);
    Run("scene load Level1");
    Run("step 2");
    Run(std::string("click /Canvas/SelectControls/Box/") + c.toggle);
    Run("click /Canvas/SelectControls/Box/BtnOk");
    Run("step 2");
    // The result is dereferenced even where the object should be off, so this relies on FindByPath
    // finding inactive objects too.
    EXPECT_EQ(World().FindByPath("/Canvas/Controls/Wheel")->ActiveSelf(), c.wheel);
    EXPECT_EQ(World().FindByPath("/Canvas/Controls/SteerLeft")->ActiveSelf(), c.arrows);
    EXPECT_EQ(World().FindByPath("/Canvas/Controls/SteerRight")->ActiveSelf(), c.arrows);
  }
}

}  // namespace
