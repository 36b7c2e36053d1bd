// The player's remapping of the controls: press-to-bind and its conflicts, the stored bindings
// read at start, and the feel settings (dead zone, sensitivity, tilt rest).
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/controls.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

using eng::Action;
using eng::Binding;
using eng::BindSlot;
using eng::Controls;
using eng::Device;
using eng::Key;
using eng::PadAxis;
using eng::PadButton;

// One attempt to bind an input to a slot. When ok is false, conflict names the action that already
// uses the input; an empty conflict then means that the input was refused for another reason, such
// as belonging to a different device than the slot.
struct RemapCase {
  const char* name;
  BindSlot slot;
  Binding binding;
  bool ok;
  std::optional<Action> conflict;
};

class Remap : public ::testing::TestWithParam<RemapCase> {};

TEST_P(Remap, TakesAFreeInputAndRefusesOneItsContextUses) {
  const RemapCase& c = GetParam();
  Controls controls;
  // The bindings as text, taken before the attempt, so that a refusal can be checked against
  // everything the action had and not just the one slot.
  const std::string before = controls.Encode(c.slot.action);
  const eng::RemapResult r = controls.Remap(c.slot, c.binding);
  EXPECT_EQ(r.ok, c.ok);
  EXPECT_EQ(r.conflict, c.conflict);
  if (!c.ok) {
    EXPECT_EQ(controls.Encode(c.slot.action), before) << "a refused remap changes nothing";
    return;
  }
  // A slot can return several bindings, so the new one is searched for rather than expected at a
  // fixed place. Only kind and code are compared, not the scale.
  const std::vector<Binding> now = controls.SlotBindings(c.slot);
  ASSERT_FALSE(now.empty());
  bool found = false;
  for (const Binding& b : now) found = found || (b.kind == c.binding.kind && b.code == c.binding.code);
  EXPECT_TRUE(found);
}

// An action does not clash with itself on the same side, so Throttle may take W again. Steer's two
// sides do clash: A already steers left and is refused for the right. Driving and menu actions may
// share a key, as W does for Throttle and MenuUp, but Screenshot is refused even a driving key
// such as H.
INSTANTIATE_TEST_SUITE_P(
    Table, Remap,
    ::testing::Values(
        RemapCase{"FreeKey", {Action::Throttle, Device::Keyboard, 1}, Binding::OnKey(Key::I), true, std::nullopt},
        RemapCase{"SameKeyAgain", {Action::Throttle, Device::Keyboard, 1}, Binding::OnKey(Key::W), true, std::nullopt},
        RemapCase{"AnotherDrivingAction", {Action::Throttle, Device::Keyboard, 1}, Binding::OnKey(Key::S), false, Action::Brake},
        RemapCase{"TheOtherSteeringSide", {Action::Steer, Device::Keyboard, 1}, Binding::OnKey(Key::A), false, Action::Steer},
        // The arrows steer and move through menus: one action of each context may share a key.
        RemapCase{"MenuMoveOnADrivingKey", {Action::MenuUp, Device::Keyboard, 1}, Binding::OnKey(Key::W), true, std::nullopt},
        RemapCase{"ScreenshotClashesEverywhere", {Action::Screenshot, Device::Keyboard, 1}, Binding::OnKey(Key::H), false, Action::Horn},
        RemapCase{"PadButton", {Action::Horn, Device::Gamepad, 1}, Binding::OnPadButton(PadButton::North), true, std::nullopt},
        RemapCase{"PadButtonInUse", {Action::Horn, Device::Gamepad, 1}, Binding::OnPadButton(PadButton::South), false, Action::Handbrake},
        RemapCase{"PadAxisInUse", {Action::Throttle, Device::Gamepad, 1}, Binding::OnPadAxis(PadAxis::LeftX, 0), false, Action::Steer},
        RemapCase{"PadAxis", {Action::Steer, Device::Gamepad, 1}, Binding::OnPadAxis(PadAxis::RightX, 0), true, std::nullopt},
        RemapCase{"PadInputInAKeyboardSlot", {Action::Horn, Device::Keyboard, 1}, Binding::OnPadButton(PadButton::North), false, std::nullopt}),
    testsupport::CaseName{});

TEST(RemapSteering, AButtonForOneSideKeepsTheStickForBoth) {
  Controls controls;
  eng::Input in;
  in.SetPadConnected(0, true);
  // Only the left side (-1) is rebound. The stick serves both sides through one axis, so dropping
  // it along with the left side would also take away steering right.
  ASSERT_TRUE(controls.Remap({Action::Steer, Device::Gamepad, -1}, Binding::OnPadButton(PadButton::West)).ok);
  in.SetPadButton(0, PadButton::West, true);
  EXPECT_FLOAT_EQ(controls.Value(in, Action::Steer), -1) << "the new button steers left";
  // The button is let go before the stick moves, so that the value read next comes from the stick
  // alone.
  in.SetPadButton(0, PadButton::West, false);
  in.SetPadAxis(0, PadAxis::LeftX, 1);
  EXPECT_FLOAT_EQ(controls.Value(in, Action::Steer), 1) << "the stick still steers";
}

TEST(StoredBindings, ARemapIsStoredAndReadByTheNextStart) {
  eng::MemorySettingsStore store;
  {
    // These controls live only inside the block, so the store is the one thing that can carry the
    // bindings over to the next ones.
    Controls controls;
    ASSERT_TRUE(controls.Remap({Action::Throttle, Device::Keyboard, 1}, Binding::OnKey(Key::I)).ok);
    ASSERT_TRUE(controls.Remap({Action::Steer, Device::Keyboard, -1}, Binding::OnKey(Key::J)).ok);
    ASSERT_TRUE(controls.Save(store));
  }
  // Only what differs from the defaults is kept, so a later build's new defaults reach the rest.
  EXPECT_EQ(store.Keys(), (std::vector<std::string>{"Bindings_steer", "Bindings_throttle"}));

  Controls next;
  next.Load(store);
  eng::Input in;
  in.SetKey(Key::I, true);
  in.SetKey(Key::J, true);
  EXPECT_FLOAT_EQ(next.Value(in, Action::Throttle), 1);
  EXPECT_FLOAT_EQ(next.Value(in, Action::Steer), -1);
  eng::Input old;
  old.SetKey(Key::W, true);
  EXPECT_FLOAT_EQ(next.Value(old, Action::Throttle), 0) << "W was replaced";

  // Back to the defaults: the stored entries go.
  next.ResetToDefaults();
  // Saving has to remove the entries of actions that are back at their defaults. If it merely
  // skipped them, the old remaps would return at the next load.
  ASSERT_TRUE(next.Save(store));
  EXPECT_TRUE(store.Keys().empty());
}

TEST(StoredBindings, AnUnreadableEntryIsLoggedAndLeavesTheDefaults) {
  // Each text is refused as a whole, among them an unknown key name (key:Nope) and an unknown kind
  // of input (joystick:3).
  const char* bad[] = {"key:Nope", "key:W:x", "axis:LeftX:1:2:1", "axis:LeftX:1", "joystick:3", "key:Unknown"};
  for (const char* text : bad) {
    eng::MemorySettingsStore store;
    store.SetText("Bindings_throttle", text);
    // The capture is made anew for each text and before the load, so the single error counted
    // below belongs to this entry.
    eng::LogCapture log;
    Controls controls;
    controls.Load(store);
    EXPECT_EQ(controls.Encode(Action::Throttle), Controls().Encode(Action::Throttle)) << text;
    ASSERT_EQ(log.Count(eng::LogLevel::Error), 1u) << text;
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the rest of the message free.
    EXPECT_EQ(log.Lines()[0].message.rfind("Controls: the stored bindings of throttle are unreadable", 0), 0u) << text;
  }
}

TEST(StoredBindings, TheTextReadsBackToTheSameTable) {
  Controls controls;
  for (int i = 0; i < Controls::kActions; ++i) {
    const Action a = static_cast<Action>(i);
    Controls other;
    // Emptied first, so that only Decode can bring the bindings back. With the defaults left in
    // place, a Decode that changed nothing would pass as well.
    other.SetBindings(a, {});
    ASSERT_TRUE(other.Decode(a, controls.Encode(a))) << Controls::Name(a);
    EXPECT_EQ(other.Encode(a), controls.Encode(a)) << Controls::Name(a);
  }
}

struct DeadZoneCase {
  float deadZone, stick, steer;
};

TEST(DeadZone, TheStickReadsRestInsideItAndTheRestRescaled) {
  // Steering follows the travel past the dead zone to the 1.6th power.
  auto past = [](float dz, float v) { return std::pow((v - dz) / (1 - dz), 1.6f); };
  // With a dead zone of 0.15 and the stick at 0.5, the travel is 0.35 / 0.85 = 0.412, and to the
  // 1.6th power about 0.242. Negative rows negate the result instead of passing a negative stick,
  // as the power of a negative base would not be a number. A stick exactly at the edge reads 0,
  // and so does NaN.
  const DeadZoneCase cases[] = {
      {0.15f, 0.0f, 0},     {0.15f, 0.1f, 0},      {0.15f, 0.15f, 0},  {0.15f, 0.5f, past(0.15f, 0.5f)},
      {0.15f, -0.5f, -past(0.15f, 0.5f)},          {0.15f, 1.0f, 1},   {0.15f, -1.0f, -1},
      {0.3f, 0.25f, 0},     {0.3f, 0.65f, past(0.3f, 0.65f)},          {0.0f, 0.2f, std::pow(0.2f, 1.6f)},
      {0.15f, std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const DeadZoneCase& c : cases) {
    Controls controls;
    eng::ControlTuning t;
    t.padDeadZone = c.deadZone;
    controls.SetTuning(t);
    eng::Input in;
    in.SetPadConnected(0, true);
    in.SetPadAxis(0, PadAxis::LeftX, c.stick);
    EXPECT_NEAR(controls.Value(in, Action::Steer), c.steer, 1e-5f) << "dead zone " << c.deadZone << ", stick " << c.stick;
  }
}

TEST(Tuning, OutOfRangeValuesAreClampedAndTheTiltRestMovesStraight) {
  Controls controls;
  eng::ControlTuning t;
  // NaN has no nearest bound to be clamped to, so the default dead zone takes its place. The other
  // two go to the ends of their ranges: 50 becomes 2 and -1 becomes 0.25.
  t.padDeadZone = std::numeric_limits<float>::quiet_NaN();
  t.steerSensitivity = 50;
  t.keyRamp = -1;
  t.tiltZeroDegrees = 20;
  controls.SetTuning(t);
  EXPECT_FLOAT_EQ(controls.Tuning().padDeadZone, eng::Input::kDeadZone);
  EXPECT_FLOAT_EQ(controls.Tuning().steerSensitivity, 2);
  EXPECT_FLOAT_EQ(controls.Tuning().keyRamp, 0.25f);
  // The ramp setting scales the action's default rate, so the clamped 0.25 must arrive here as
  // well and not just in the stored tuning.
  EXPECT_FLOAT_EQ(controls.Setup(Action::Steer).rise, Controls::Defaults(Action::Steer).rise * 0.25f);

  eng::Input in;
  // A lean of 20 degrees, the same as the rest angle set above, so the difference is zero.
  // Measured from upright it would be far past the tilt's dead zone.
  const float lean = std::sin(20 * eng::kDegToRad);
  in.SetAcceleration({lean, -1, 0});
  EXPECT_NEAR(controls.Value(in, Action::Steer, eng::DeviceBit(Device::Tilt)), 0, 1e-4f) << "the calibrated lean is straight";
}

TEST(Captured, TakesTheFirstPressButNeverEscape) {
  eng::Input in;
  // Escape stays down for the whole test: it is not offered as a binding, and it must not keep K
  // from being found either.
  in.SetKey(Key::Escape, true);
  EXPECT_FALSE(Controls::Captured(in, Device::Keyboard));
  in.SetKey(Key::K, true);
  const std::optional<Binding> b = Controls::Captured(in, Device::Keyboard);
  ASSERT_TRUE(b);
  EXPECT_EQ(Controls::Label(*b), "K");
  in.SetPadConnected(0, true);
  // K is still held, but a capture for the gamepad listens only to the pad. The sign of the scale
  // records which way the axis was pushed, so that a binding made from it follows that direction.
  in.SetPadAxis(0, PadAxis::RightY, -0.8f);
  const std::optional<Binding> axis = Controls::Captured(in, Device::Gamepad);
  ASSERT_TRUE(axis);
  EXPECT_EQ(axis->kind, Binding::Kind::PadAxis);
  EXPECT_LT(axis->scale, 0) << "pushed the negative way";
}

TEST(PlayerPad, APadPluggedInAnySlotDrivesAtOnce) {
  // (slots connected, the slot whose stick is pushed, what steering reads)
  const struct {
    // With slots 1 and 3 connected, slot 1 drives and slot 3 is ignored. A single pad drives from
    // whichever slot it is in, as the row with slot 2 shows.
    std::vector<int> connected;
    int pushed;
    float steer;
  } cases[] = {{{0}, 0, 1}, {{2}, 2, 1}, {{1, 3}, 1, 1}, {{1, 3}, 3, 0}, {{}, 0, 0}};
  for (const auto& c : cases) {
    eng::Input in;
    Controls controls;
    for (int p : c.connected) in.SetPadConnected(p, true);
    // The stick is pushed even in the row without a pad, to show that an unconnected slot reads 0.
    in.SetPadAxis(c.pushed, PadAxis::LeftX, 1);
    in.SetPadButton(c.pushed, PadButton::South, true);
    EXPECT_FLOAT_EQ(controls.Value(in, Action::Steer), c.steer) << "pushed on slot " << c.pushed;
    // An expected steer other than 0 means that the pushed slot is the player's, and exactly then
    // its button must count too.
    EXPECT_EQ(controls.Pressed(in, Action::Handbrake), c.steer != 0) << "pressed on slot " << c.pushed;
  }
  // The first pad pulled out: the one left takes over.
  eng::Input in;
  Controls controls;
  in.SetPadConnected(0, true);
  in.SetPadConnected(1, true);
  in.SetPadAxis(1, PadAxis::RightTrigger, 1);
  EXPECT_FLOAT_EQ(controls.Value(in, Action::Throttle), 0);
  // The trigger on slot 1 has been down all along and was ignored. Unplugging slot 0 makes it
  // count at once, without a new movement.
  in.SetPadConnected(0, false);
  EXPECT_FLOAT_EQ(controls.Value(in, Action::Throttle), 1);
}

}  // namespace
}  // namespace enginetest
