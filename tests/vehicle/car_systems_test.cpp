// The car's lamps, damage messages and dents, the player's devices, and the shared driving settings.
#include <any>
#include <cmath>
#include <functional>

#include "engine/mesh_shapes.h"
#include "engine/render_components.h"
#include "vehicle_fixture.h"

namespace vehicletest {
namespace {

using Indicator = CarController::IndicatorMode;
using Controller = VehicleSettings::ControllerType;


// Puts cars through simulated time and checks what shows from outside: active lamps, moved mesh
// vertices, rumble requests and the inputs the car ends up with. This base lays the ground and
// offers the lamp check, and the parameterised suites that spawn a car derive from it, each
// pairing a table of cases with one test body. The device and reverse tests write the shared
// settings first, then spawn the car, then hold a control and let time run before they look.
// ControlTypes needs no car and tests the settings alone.
class CarSystems : public VehicleTest {
protected:
  void SetUp() override { Ground(); }
  // Reads the lamp object's own active flag. A name that is not found under Lamps counts as unlit,
  // so a lamp's name must match the car's hierarchy for an expected "off" to mean anything.
  static bool Lit(const CarController& car, const char* lamp) {
    const eng::SceneObject* o = car.Owner().FindChild(std::string("Lamps/") + lamp);
    return o && o->ActiveSelf();
  }
};

// ---- lamps ------------------------------------------------------------------------------------------

struct IndicatorCase {
  Indicator mode;
  // Which sides should flash during the lit half of the blink; both stay dark in the other half.
  bool left, right;
};

class Indicators : public CarSystems, public ::testing::WithParamInterface<IndicatorCase> {};

TEST_P(Indicators, BlinkTheirOwnLamps) {
  CarController& car = SpawnCar();
  Steps(1);
  car.SetIndicatorMode(GetParam().mode);
  // The phase is combined with the case's sides, so a side that is not selected must be dark in
  // the lit phase too. The trace names the phase in a failure, since the same four checks run
  // three times.
  const auto expect = [&](bool on, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(Lit(car, "IndicatorLeftFront"), on && GetParam().left);
    EXPECT_EQ(Lit(car, "IndicatorLeftRear"), on && GetParam().left);
    EXPECT_EQ(Lit(car, "IndicatorRightFront"), on && GetParam().right);
    EXPECT_EQ(Lit(car, "IndicatorRightRear"), on && GetParam().right);
  };
  Run(0.1f);  // a new mode lights at once
  expect(true, "first half of the blink");
  Run(0.36f);
  expect(false, "second half");
  Run(0.36f);
  expect(true, "next blink");
  EXPECT_EQ(car.GetIndicatorMode(), GetParam().mode);
}

// Off goes through the same three samples and must stay dark in all of them.
INSTANTIATE_TEST_SUITE_P(Modes, Indicators,
                         ::testing::Values(IndicatorCase{Indicator::Off, false, false},
                                           IndicatorCase{Indicator::Right, false, true},
                                           IndicatorCase{Indicator::Left, true, false},
                                           IndicatorCase{Indicator::All, true, true}));

TEST_F(CarSystems, HazardLightsBlinkInStepAtTheirPeriodWhateverTheFrameRate) {
  // Frames of 0.1 s do not divide the 0.35 s half cycle: a blink that started each phase afresh
  // from the frame it ran out in would stretch every phase to 0.4 s.
  CarController& car = SpawnCar();
  Steps(1);
  car.SetIndicatorMode(Indicator::All);
  int blinks = 0;
  bool was = false;
  // Drives the runtime frame by frame instead of through Run, because the coarse 0.1 s frame is
  // the point of the test.
  for (int frame = 0; frame < 200; ++frame) {  // 20 s
    input().BeginFrame();
    rt().Frame(0.1);
    const bool lit = Lit(car, "IndicatorLeftFront");
    // Opposite corners of the car must agree on every frame, not just on average. The assertion
    // stops at the first frame that differs.
    ASSERT_EQ(Lit(car, "IndicatorRightRear"), lit) << "frame " << frame;
    // Counts only the change from dark to lit, so a phase spanning several frames is one blink. As
    // was starts false, the first lit frame counts as well.
    if (lit && !was) ++blinks;
    was = lit;
  }
  // 20 s at 0.7 s a blink is about 28.6, so 28 or 29 passes. Phases stretched to 0.4 s would give
  // about 25 and fail.
  EXPECT_NEAR(blinks, 20.0f / 0.7f, 1.0f);
}

TEST_F(CarSystems, LampsFollowHighBeamBrakesAndReverse) {
  CarController& car = SpawnRunningCar();
  Steps(1);
  // The lamps have to start dark, or the lit checks below would prove nothing.
  EXPECT_FALSE(Lit(car, "HighBeamLeft"));
  EXPECT_FALSE(Lit(car, "BrakeLightLeft"));
  EXPECT_FALSE(Lit(car, "ReverseLight"));
  car.SetHighBeam(true);
  car.brakeInput = 1;
  Steps(1);
  EXPECT_TRUE(Lit(car, "HighBeamLeft"));
  EXPECT_TRUE(Lit(car, "HighBeamRight"));
  EXPECT_TRUE(Lit(car, "BrakeLightRight"));
  car.SetHighBeam(false);
  car.brakeInput = 0;
  // Reverse is engaged after a shift delay, so a whole second is run before the reverse lamp is
  // checked.
  car.ChangeGear(-1);
  Run(1);
  EXPECT_FALSE(Lit(car, "HighBeamLeft"));
  EXPECT_FALSE(Lit(car, "BrakeLightRight"));
  EXPECT_TRUE(Lit(car, "ReverseLight"));
}

TEST_F(CarSystems, ALampWithALightHasTheLightSwitchedAndStaysShown) {
  CarController& car = SpawnCar();
  eng::SceneObject* lamp = car.Owner().FindChild("Lamps/HighBeamLeft");
  // The lamp object is shown beforehand, so that the last check can tell switching the light from
  // hiding the object.
  lamp->SetActive(true);
  // The renderer's light, which the car finds by its type's name.
  eng::Light& light = lamp->Add<eng::Light>();
  car.SetEnabled(false);  // a lamp's light is looked for each time it is switched
  car.SetEnabled(true);
  car.SetHighBeam(true);
  Steps(1);
  EXPECT_TRUE(light.Enabled());
  car.SetHighBeam(false);
  Steps(1);
  EXPECT_FALSE(light.Enabled());
  // With a light present only the light's enabled flag changes. Lit would still report this lamp
  // as on, which is why the test reads the light itself.
  EXPECT_TRUE(lamp->ActiveSelf());
}

// ---- damage -----------------------------------------------------------------------------------------

struct DamageCase {
  const char* name;
  bool authored;       // the panel is one of the car's own deform meshes
  bool handed;         // the panel comes in through the damage messages
  bool thenReset;      // and the list is reset again before the crash
  bool damageEnabled;
  // The expected outcome: whether any vertex of the panel may have moved.
  bool dented;
};

class Damage : public CarSystems, public ::testing::WithParamInterface<DamageCase> {};

// Drives a car into a wall with a panel on its nose and measures how far the panel's vertices
// moved. The panel reaches the car either through its deformMeshes field or through messages, and
// must be dented only if it is still listed and damage is on.
TEST_P(Damage, ACrashDentsTheMeshesTheCarWasGiven) {
  const DamageCase& c = GetParam();
  Box("Wall", {10, 3, 1}, 3, 0, 12);
  CarController& car = SpawnCar();
  // A finely cut panel across the car's nose, facing forwards.
  eng::SceneObject& panel = rt().CreateObject("Panel", &car.Owner());
  panel.SetLocalPosition({0, 0.6f, 2.15f});
  panel.SetLocalEuler({-90, 0, 0});
  eng::MeshFilter& filter = panel.Add<eng::MeshFilter>();
  eng::shapes::Plane(filter.OwnMesh(), {1.8f, 0.8f}, 12, 6);
  // A copy, not a reference: the dents are looked for in the filter's mesh, and the old positions
  // are needed again to check the repair.
  const std::vector<eng::Vec3> before = filter.mesh->positions;

  if (c.authored) car.deformMeshes = {&filter};
  if (c.handed) {
    // Length first, then the element, then SetDeformation to finish. A std::any gives its value
    // back only as the exact type put in, hence the explicit int32_t and the Ref in place of a
    // plain pointer.
    EXPECT_EQ(car.Owner().Send("SetDeformMeshesLength", std::any(int32_t{1})), 1);
    EXPECT_EQ(car.Owner().Send("SetDeformMeshes", std::any(eng::Ref<eng::MeshFilter>(&filter))), 1);
    EXPECT_EQ(car.Owner().Send("SetDeformation"), 1);
  }
  if (c.thenReset) {
    // Empties the list that was just handed over. SetDeformation is then sent again with no new
    // part, so the panel must come through the crash unmarked.
    EXPECT_EQ(car.Owner().Send("ResetDeformMeshes"), 1);
    EXPECT_EQ(car.Owner().Send("SetDeformation"), 1);
  }
  car.SetDamageEnabled(c.damageEnabled);
  // 40 km/h is about 11.1 m/s; in the 2 s that follow the car would get some 22 m along z if
  // nothing stopped it, well past the wall at 12.
  car.Owner().Get<eng::RigidBody>()->SetVelocity({0, 0, 40 / 3.6f});
  Run(2);
  ASSERT_LT(car.Owner().Position().z, 12);  // it stopped at the wall

  const eng::Mesh& after = *filter.mesh;
  float most = 0;
  // The largest shift of a single vertex. Positions are in the panel's own space, so the car's
  // travel does not count as a dent.
  for (size_t i = 0; i < before.size(); ++i) most = std::max(most, (after.positions[i] - before[i]).Length());
  if (c.dented) {
    EXPECT_GT(most, 0.02f);
    // The small margin allows for float rounding when a vertex is pushed to the full limit.
    EXPECT_LE(most, car.maxDeformation + 1e-4f);
    car.RepairDamage();
    // Repair has to bring back the very same values, as the vectors are compared exactly.
    EXPECT_EQ(filter.mesh->positions, before);
  } else {
    // Exactly zero, with no tolerance: an undented mesh must not be touched at all.
    EXPECT_EQ(most, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, Damage,
                         ::testing::Values(DamageCase{"OwnMesh", true, false, false, true, true},
                                           DamageCase{"HandedPart", false, true, false, true, true},
                                           DamageCase{"HandedThenReset", false, true, true, true, false},
                                           DamageCase{"DamageOff", true, false, false, false, false}),
                         [](const auto& c) { return std::string(c.param.name); });

class Rumble : public CarSystems, public ::testing::WithParamInterface<bool> {};

// The parameter says whether the player drives. Both runs have the same crash, so only the driver
// can account for the difference.
TEST_P(Rumble, AHardHitShakesThePadOfThePlayersCarOnly) {
  const bool player = GetParam();
  Box("Wall", {20, 3, 1}, 3, 0, 12);
  CarController& car = SpawnCar({}, 0, player);
  car.Owner().Get<eng::RigidBody>()->SetVelocity({0, 0, 40 / 3.6f});
  std::vector<eng::Input::RumbleRequest> rumbles;
  for (int i = 0; i < 100; ++i) {
    Steps(1);
    // Requests are collected after every step, so the list keeps them in the order they came and
    // rumbles[0] is the first.
    for (const auto& r : input().TakeRumbles()) rumbles.push_back(r);
  }
  ASSERT_LT(car.Owner().Position().z, 12);
  if (!player) {
    EXPECT_TRUE(rumbles.empty());
    return;
  }
  ASSERT_FALSE(rumbles.empty());
  EXPECT_GT(rumbles[0].strength, 0.3f);
  EXPECT_GT(rumbles[0].seconds, 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, Rumble, ::testing::Bool());

// ---- the player's devices ---------------------------------------------------------------------------

struct DeviceCase {
  const char* name;
  Controller type;
  bool tilt, wheel;
  // Puts the devices into the state under test; it is called once and the state is then held while
  // time runs.
  std::function<void(eng::Input&, OnScreenPedals&, VehicleSettings&)> hold;
  int steer;  // the sign the steering takes
  bool gas;
};

class Devices : public CarSystems, public ::testing::WithParamInterface<DeviceCase> {};

// Holds a device for half a second, checks the steering's sign and the throttle, then lets
// everything go and expects the inputs to return to rest.
TEST_P(Devices, SteerAndDriveTheCarByTheControllerType) {
  const DeviceCase& c = GetParam();
  settings().controllerType = c.type;
  settings().useTiltSteering = c.tilt;
  settings().useWheelSteering = c.wheel;
  eng::SceneObject& hud = rt().CreateObject("Hud");
  OnScreenPedals& pedals = hud.Add<OnScreenPedals>();
  CarController& car = SpawnCar({}, 0, true);
  car.StartEngine();
  // Gives the engine time to start, so that the speed check depends on the controls alone.
  Run(1);
  c.hold(input(), pedals, settings());
  Run(0.5f);
  // Reduces the steering to -1, 0 or 1, treating anything within 0.05 of the centre as straight.
  EXPECT_EQ(car.steerInput > 0.05f ? 1 : car.steerInput < -0.05f ? -1 : 0, c.steer);
  EXPECT_EQ(car.gasInput > 0.5f, c.gas);
  EXPECT_EQ(car.Speed() > 3, c.gas);
  // Whatever it read is let go of with the devices.
  hud.SetActive(false);
  input().ReleaseAll();
  input().SetPadConnected(0, false);
  // Level pose: the tilt case's formula gives (0, -1, 0) at an angle of zero.
  input().SetAcceleration({0, -1, 0});
  // The wheel's value is kept in the settings, not in Input, so it has to be zeroed by hand.
  settings().screenInput.wheel = 0;
  Run(1);
  EXPECT_NEAR(car.steerInput, 0, 0.01f);
  EXPECT_EQ(car.gasInput, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Controllers, Devices,
    ::testing::Values(
        DeviceCase{"Keys", Controller::Keyboard, false, false,
                   [](eng::Input& in, OnScreenPedals&, VehicleSettings&) {
                     in.SetKey(eng::Key::W, true);
                     in.SetKey(eng::Key::D, true);
                   },
                   1, true},
        DeviceCase{"KeyboardIgnoresTheScreenWhileItsControlsAreHidden", Controller::Keyboard, false, false,
                   [](eng::Input&, OnScreenPedals& p, VehicleSettings& s) {
                     s.screenControlsHidden = true;
                     p.OnGasDown();
                     p.OnLeftDown();
                   },
                   0, false},
        DeviceCase{"KeyboardHearsTheScreenWhileItsControlsShow", Controller::Keyboard, false, false,
                   [](eng::Input&, OnScreenPedals& p, VehicleSettings&) {
                     p.OnGasDown();
                     p.OnLeftDown();
                   },
                   -1, true},
        DeviceCase{"Gamepad", Controller::Keyboard, false, false,
                   [](eng::Input& in, OnScreenPedals&, VehicleSettings&) {
                     // The pad is read under the Keyboard controller type; there is no separate
                     // type for it in this table.
                     in.SetPadConnected(0, true);
                     in.SetPadAxis(0, eng::PadAxis::LeftX, -0.8f);
                     in.SetPadAxis(0, eng::PadAxis::RightTrigger, 0.9f);
                   },
                   -1, true},
        DeviceCase{"ScreenButtons", Controller::Mobile, false, false,
                   [](eng::Input&, OnScreenPedals& p, VehicleSettings&) {
                     p.OnGasDown();
                     p.OnRightDown();
                   },
                   1, true},
        DeviceCase{"Tilt", Controller::Mobile, true, false,
                   [](eng::Input& in, OnScreenPedals& p, VehicleSettings&) {
                     const float a = -20 * eng::kDegToRad;
                     // A unit gravity vector leaning 20 degrees: about (-0.34, -0.94, 0). Negative
                     // x steers left.
                     in.SetAcceleration({std::sin(a), -std::cos(a), 0});
                     p.OnGasDown();
                   },
                   -1, true},
        DeviceCase{"ScreenWheel", Controller::Mobile, false, true,
                   [](eng::Input&, OnScreenPedals& p, VehicleSettings& s) {
                     s.screenInput.wheel = 0.5f;
                     p.OnGasDown();
                   },
                   1, true},
        DeviceCase{"CustomReadsNothing", Controller::Custom, false, false,
                   [](eng::Input& in, OnScreenPedals& p, VehicleSettings&) {
                     // Key and pedal are both held, yet with Custom neither may reach the car.
                     in.SetKey(eng::Key::W, true);
                     in.SetKey(eng::Key::A, true);
                     p.OnGasDown();
                   },
                   0, false}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(CarSystems, ScreenWheelValueSteersInProportion) {
  settings().controllerType = Controller::Mobile;
  // Type 2 selects the wheel, without which the value below would not steer.
  settings().SetControlType(2);
  CarController& car = SpawnCar({}, 0, true);
  settings().screenInput.wheel = -0.35f;
  Run(0.2f);
  EXPECT_FLOAT_EQ(car.steerInput, -0.35f);
  settings().screenInput.wheel = 2;  // out of range
  Run(0.2f);
  // 2 is limited to full lock, 1.
  EXPECT_FLOAT_EQ(car.steerInput, 1);
}

struct ReverseCase {
  bool autoReverse;
  // -1 is reverse, 0 is first gear.
  int gearAfterHoldingBack;
};

class AutoReverse : public CarSystems, public ::testing::WithParamInterface<ReverseCase> {};

// Holds the back key at rest. With auto reverse the car shifts and drives backwards; without it
// the key only brakes and the gear stays.
TEST_P(AutoReverse, HoldingBackAtAStandstill) {
  settings().controllerType = Controller::Keyboard;
  settings().autoReverse = GetParam().autoReverse;
  CarController& car = SpawnCar({}, 0, true);
  car.StartEngine();
  Run(1);
  EXPECT_EQ(car.AutoReverse(), GetParam().autoReverse);
  input().SetKey(eng::Key::S, true);
  Run(2);
  EXPECT_EQ(car.CurrentGear(), GetParam().gearAfterHoldingBack);
  if (GetParam().autoReverse) {
    EXPECT_LT(ForwardSpeed(car), -1);  // back is the throttle in reverse
    EXPECT_GT(car.gasInput, 0.5f);
    // Forward brakes it, then takes first again.
    input().SetKey(eng::Key::S, false);
    input().SetKey(eng::Key::W, true);
    Run(0.2f);
    // Still rolling backwards, so the forward key must act as the brake before it becomes the
    // throttle.
    EXPECT_GT(car.brakeInput, 0.5f);
    Run(3);
    // At least first: the car may already have shifted up by now.
    EXPECT_GE(car.CurrentGear(), 0);
    EXPECT_GT(ForwardSpeed(car), 1);
  } else {
    EXPECT_LT(car.Speed(), 0.1f);  // only braking
    EXPECT_GT(car.brakeInput, 0.5f);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, AutoReverse, ::testing::Values(ReverseCase{true, -1}, ReverseCase{false, 0}));

// ---- the shared settings ----------------------------------------------------------------------------

struct ControlTypeCase {
  int32_t type;
  // The expected return value, then the two steering flags afterwards.
  bool accepted, tilt, wheel;
};

class ControlTypes : public VehicleTest, public ::testing::WithParamInterface<ControlTypeCase> {};

TEST_P(ControlTypes, PickTheSteering) {
  VehicleSettings& s = settings();
  // Both flags on is a state no accepted type leaves behind. A refused type, such as 5 or -1, must
  // therefore leave both on, while 1 must clear both.
  s.useTiltSteering = true;
  s.useWheelSteering = true;
  EXPECT_EQ(s.SetControlType(GetParam().type), GetParam().accepted);
  EXPECT_EQ(s.useTiltSteering, GetParam().tilt);
  EXPECT_EQ(s.useWheelSteering, GetParam().wheel);
}

INSTANTIATE_TEST_SUITE_P(Types, ControlTypes,
                         ::testing::Values(ControlTypeCase{0, true, true, false}, ControlTypeCase{1, true, false, false},
                                           ControlTypeCase{2, true, false, true}, ControlTypeCase{5, false, true, true},
                                           ControlTypeCase{-1, false, true, true}));

TEST_F(CarSystems, TheSettingsAreOnePerRuntime) {
  settings().behaviorType = VehicleSettings::BehaviorType::Drift;
  settings().screenInput.gas = true;
  EXPECT_EQ(&settings(), &VehicleSettings::Instance());
  rt().ResetSingle<VehicleSettings>();
  // Fetched anew after the reset, as a reference taken earlier would belong to the old instance.
  // The changed behaviour and the held pedal must both be back at their defaults.
  EXPECT_EQ(settings().behaviorType, VehicleSettings::BehaviorType::SemiArcade);
  EXPECT_FALSE(settings().screenInput.gas);
}

}  // namespace
}  // namespace vehicletest
