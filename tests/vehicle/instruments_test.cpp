// Needle gauges: the read-out texts, the car's dashboard, and the stand-alone speed and rev needles.
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/ui.h"
#include "flow/GameController3.h"
#include "support/test_support.h"
#include "vehicle/Instruments.h"
#include "vehicle_fixture.h"

namespace vehicletest {
namespace {

using testsupport::CaseName;
using testsupport::PrintTo;

/// The needle stands `clockwise` degrees round: a local rotation of −`clockwise` about z and none
/// about x or y (q and −q are the same rotation).
void ExpectTurned(const eng::SceneObject& needle, float clockwise) {
  // For unit quaternions this dot product is the cosine of half the angle between the two
  // rotations, so 1 or -1 means they match. The tolerance of 1e-5 lets the needle be off by about
  // half a degree. A tilt about x or y lowers the product too, so it fails the same check.
  const eng::Quat q = needle.LocalRotation();
  const eng::Quat e = eng::Quat::AngleAxis(-clockwise, {0, 0, 1});
  const float dot = q.x * e.x + q.y * e.y + q.z * e.z + q.w * e.w;
  EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << needle.Name() << " is not turned " << clockwise << " degrees";
}

// ---- read-out texts ---------------------------------------------------------------------------------

struct SpeedTextCase {
  const char* name;
  float speed, multiplier;
  const char* text;
};

class SpeedTexts : public ::testing::TestWithParam<SpeedTextCase> {};

TEST_P(SpeedTexts, TruncateTowardZeroWithoutSign) {
  EXPECT_EQ(gauge::SpeedText(GetParam().speed, GetParam().multiplier), GetParam().text);
}

// The multiplier applies before the cut: 100 × 0.621371 = 62.1371 gives "62". A value too large
// for a 32-bit integer stops at 2147483647, and NaN reads as "0".
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedTexts,
    ::testing::Values(SpeedTextCase{"Reversing", -12.7f, 1, "12"}, SpeedTextCase{"BelowOne", 0.9f, 1, "0"},
                      SpeedTextCase{"NeverRoundsUp", 99.99f, 1, "99"},
                      SpeedTextCase{"Multiplied", 100, 0.621371f, "62"},
                      SpeedTextCase{"BeyondInt32", 1e12f, 1, "2147483647"},
                      SpeedTextCase{"NotANumber", std::nanf(""), 1, "0"}),
    CaseName());

// As with the bare speed text, the fraction and the sign are dropped: -12.7 reads "12 km/h", so
// reversing shows a plain speed.
TEST(SpeedReadout, IsTheTruncatedSpeedInKilometresPerHour) {
  const struct {
    float kmh;
    const char* text;
  } cases[] = {{0, "0 km/h"}, {87.9f, "87 km/h"}, {-12.7f, "12 km/h"}, {250, "250 km/h"}};
  for (const auto& c : cases) EXPECT_EQ(gauge::SpeedReadout(c.kmh), c.text) << c.kmh;
}

struct RpmTextCase {
  const char* name;
  float rpm;
  const char* text;
};

class RpmTexts : public ::testing::TestWithParam<RpmTextCase> {};

// The shortest digits that read back as the same float: no padding zeros, no float noise.
TEST_P(RpmTexts, ShortestRoundTrip) {
  const std::string text = gauge::RpmText(GetParam().rpm);
  EXPECT_EQ(text, GetParam().text);
  // strtof stops at the space before the unit, so the whole label can be parsed. The comparison is
  // exact on purpose: a digit too few would read back as a neighbouring float.
  EXPECT_EQ(std::strtof(text.c_str(), nullptr), GetParam().rpm);
}

INSTANTIATE_TEST_SUITE_P(Cases, RpmTexts,
                         ::testing::Values(RpmTextCase{"Whole", 6800, "6800 rpm"}, RpmTextCase{"Zero", 0, "0 rpm"},
                                           RpmTextCase{"Fraction", 1234.5f, "1234.5 rpm"},
                                           RpmTextCase{"NoFloatNoise", 0.1f, "0.1 rpm"},
                                           RpmTextCase{"NotRounded", 912.3456f, "912.3456 rpm"}),
                         CaseName());

// The arguments are value, full-scale value, angle at zero and angle at full scale. With a full
// scale of 0 a plain division would give 0/0, which is NaN, or 5/0, which is infinity. The
// expected results are the two ends of the sweep instead: -90 for no value, 180 for a positive
// one.
TEST(NeedleAngle, EmptyScaleNeverGivesNaN) {
  EXPECT_EQ(gauge::NeedleAngle(0, 0, -90, 180), -90);
  EXPECT_EQ(gauge::NeedleAngle(5, 0, -90, 180), 180);
}

// ---- Dashboard --------------------------------------------------------------------------------------

class DashboardTest : public VehicleTest {
protected:
  void SetUp() override { Ground(); }

  eng::SceneObject& Needle(const char* name) { return rt().CreateObject(name); }
  // The placeholder text lets a test tell a label that was never written from one that was given a
  // zero or empty value.
  eng::ui::Text& Label(const char* name) {
    eng::ui::Text& t = rt().CreateObject(name).Add<eng::ui::Text>();
    t.text = "untouched";
    return t;
  }
  // Checks the unit, then returns the number in front of it. Because the rpm text round-trips,
  // callers may compare the result with the engine's rpm using exact equality. A label still
  // reading "untouched" fails the suffix check.
  static float RpmOf(const eng::ui::Text& label) {
    const std::string suffix = " rpm";
    EXPECT_GT(label.text.size(), suffix.size());
    EXPECT_EQ(label.text.substr(label.text.size() - suffix.size()), suffix) << label.text;
    return std::strtof(label.text.c_str(), nullptr);
  }
};

TEST_F(DashboardTest, NeedlesAndLabelsFollowTheCar) {
  CarController& car = SpawnRunningCar();
  Dashboard& dash = car.Owner().Add<Dashboard>();
  eng::SceneObject& revs = Needle("Revs");
  eng::SceneObject& speed = Needle("Speed");
  eng::ui::Text& revsLabel = Label("RevsLabel");
  eng::ui::Text& speedLabel = Label("SpeedLabel");
  // Each gauge takes its needle, its label, the angle at zero and the angle at full scale. Both
  // sweeps here span 240 degrees but start at different angles, so mixing up the two gauges would
  // show.
  dash.tahometer = {revs, revsLabel, -30, 210};
  dash.speedometer = {speed, speedLabel, 10, 250};
  // Scales the speed label only; the needle is still expected to follow the unscaled speed.
  dash.speedMultiplier = 0.5f;
  // 20 m/s is 72 km/h, which leaves room above the 50 km/h asserted below for what the car loses
  // in the step.
  car.Owner().Get<eng::RigidBody>()->SetVelocity(car.Owner().Forward() * 20.0f);
  Steps(1);

  const float kmh = car.Speed();
  ASSERT_GT(kmh, 50);
  // Below the maximum the needle is not pinned at its end, so the linear formula that follows
  // holds.
  ASSERT_LT(kmh, car.MaxSpeed());
  ExpectTurned(speed, 10 + 240 * kmh / car.MaxSpeed());
  EXPECT_EQ(speedLabel.text, std::to_string(static_cast<int>(kmh * 0.5f)));
  const float rpm = car.EngineRpm();
  ASSERT_GT(rpm, 0);
  ExpectTurned(revs, -30 + 240 * rpm / car.MaxEngineRpm());
  EXPECT_EQ(RpmOf(revsLabel), rpm);
}

TEST_F(DashboardTest, RevsAboveMaximumPinTheNeedleButNotTheLabel) {
  CarController& car = SpawnRunningCar();
  car.maxEngineRpm = 500;  // below idle: the engine sits at the limiter
  Dashboard& dash = car.Owner().Add<Dashboard>();
  eng::SceneObject& revs = Needle("Revs");
  eng::ui::Text& label = Label("RevsLabel");
  dash.tahometer = {revs, label, 0, 180};
  Run(0.5f);
  // Guards the test's premise: without an overrun, a needle at the end of its sweep would prove
  // nothing about pinning.
  ASSERT_GT(car.EngineRpm(), car.MaxEngineRpm());
  ExpectTurned(revs, 180);
  EXPECT_EQ(RpmOf(label), car.EngineRpm());
}

// One needle without its label, one label without its needle, and a barometer nothing drives.
TEST_F(DashboardTest, MissingPartsAreSkipped) {
  CarController& car = SpawnRunningCar();
  Dashboard& dash = car.Owner().Add<Dashboard>();
  eng::SceneObject& speed = Needle("Speed");
  eng::ui::Text& revsLabel = Label("RevsLabel");
  eng::SceneObject& baro = Needle("Baro");
  eng::ui::Text& baroLabel = Label("BaroLabel");
  // Only the needle is assigned, so the angles keep their defaults; the expectation below relies
  // on a sweep from 0 to 180 degrees.
  dash.speedometer.transform = speed;
  dash.tahometer.uiPresentation = revsLabel;
  dash.barometer = {baro, baroLabel, 45, 90};
  // A tilt about x gives the needle a pose that no turn about z alone could produce, so any write
  // to it would be noticed. Both barometer parts are present, so it is not skipped for lack of
  // one.
  baro.SetLocalEuler({10, 0, 0});
  const eng::Quat baroRest = baro.LocalRotation();
  car.Owner().Get<eng::RigidBody>()->SetVelocity(car.Owner().Forward() * 10.0f);
  Steps(1);

  ExpectTurned(speed, 180 * car.Speed() / car.MaxSpeed());
  EXPECT_EQ(revsLabel.text, "untouched");
  EXPECT_EQ(baro.LocalRotation(), baroRest);
  EXPECT_EQ(baroLabel.text, "untouched");
}

// ---- Speedometr and Tachometr -----------------------------------------------------------------------

/// A driving session on an object tagged "MAIN" whose player's car is a free-flying box.
class GaugeTest : public VehicleTest {
protected:
  // Without gravity, drag or anything to touch at 50 m up, the body keeps the velocity a test
  // gives it, so the expected speeds can be worked out exactly.
  GaugeTest() {
    eng::SceneObject& main = rt().CreateObject("Main");
    main.SetTag("MAIN");
    session = &main.Add<GameController3>();
    car = &rt().CreateObject("Car");
    car->SetPosition({0, 50, 0});
    car->Add<eng::BoxCollider>();
    body = &car->Add<eng::RigidBody>();
    body->useGravity = false;
    body->drag = 0;
    body->angularDrag = 0;
    session->SetPlayerCar(car);
  }

  GameController3* session = nullptr;
  eng::SceneObject* car = nullptr;
  eng::RigidBody* body = nullptr;
};

struct NeedleCase {
  const char* name;
  bool tachometer;
  float value;  // km/h shown by the speed needle before it measures, or the rpm put in
  bool set;     // whether the value is put in at all
  float clockwise;
};

class DefaultNeedles : public GaugeTest, public ::testing::WithParamInterface<NeedleCase> {};

// A single step comes before the speed needle's first measurement on its third frame, so the speed
// put in is still the one shown, even though the car stands still.
TEST_P(DefaultNeedles, RestBetweenTheirPointerAngles) {
  const NeedleCase& c = GetParam();
  eng::SceneObject& needle = rt().CreateObject("Needle");
  if (c.tachometer) {
    Tachometr& t = needle.Add<Tachometr>();
    if (c.set) t.SetCurrentRPM(c.value);
  } else {
    needle.Add<Speedometr>().currentSpeed = c.value;
  }
  Steps(1);
  ExpectTurned(needle, c.clockwise);
}

// The sweep runs from -90 to 180 degrees, over 150 km/h or 8000 rpm. Half scale is -90 + 270 × 75
// / 150 = 45. Negative revs count by their size: -2000 gives -90 + 270 × 2000 / 8000 = -22.5.
// Values beyond the top stay at 180.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultNeedles,
    ::testing::Values(NeedleCase{"SpeedZero", false, 0, true, -90}, NeedleCase{"SpeedHalf", false, 75, true, 45},
                      NeedleCase{"SpeedTop", false, 150, true, 180}, NeedleCase{"SpeedBeyondTop", false, 400, true, 180},
                      NeedleCase{"RevsUnset", true, 0, false, -90}, NeedleCase{"RevsHalf", true, 4000, true, 45},
                      NeedleCase{"RevsNegative", true, -2000, true, -22.5f},
                      NeedleCase{"RevsBeyondTop", true, 9000, true, 180}),
    CaseName());

struct MotionCase {
  const char* name;
  eng::Vec3 euler;     // the car's pose, degrees
  eng::Vec3 velocity;  // world, m/s
  float kmh;
};

class SpeedMeasurement : public GaugeTest, public ::testing::WithParamInterface<MotionCase> {};

// Ground speed in the car's own plane: motion along its up axis is left out.
TEST_P(SpeedMeasurement, IgnoresMotionAlongTheCarsUpAxis) {
  car->SetEuler(GetParam().euler);
  body->SetVelocity(GetParam().velocity);
  Speedometr& gauge = rt().CreateObject("Needle").Add<Speedometr>();
  // Three frames are the fewest that include a measurement.
  Steps(3);
  EXPECT_NEAR(gauge.currentSpeed, GetParam().kmh, 0.01f);
}

// Speeds are the in-plane length times 3.6: (3, 0, 4) has length 5, hence 18 km/h. Rolled 90
// degrees about z, the car's up axis lies level, so a fall of 10 m/s is motion in its own plane
// and counts in full as 36.
INSTANTIATE_TEST_SUITE_P(Cases, SpeedMeasurement,
                         ::testing::Values(MotionCase{"Forward", {}, {0, 0, 10}, 36},
                                           MotionCase{"Sideways", {}, {10, 0, 0}, 36},
                                           MotionCase{"Diagonal", {}, {3, 0, 4}, 18},
                                           MotionCase{"Falling", {}, {0, -10, 0}, 0},
                                           MotionCase{"ForwardWhileFalling", {}, {0, -10, 5}, 18},
                                           MotionCase{"OnItsSideFalling", {0, 0, 90}, {0, -10, 0}, 36}),
                         CaseName());

TEST_F(GaugeTest, SpeedometrMeasuresEveryThirdFrameAndTurnsEveryFrame) {
  body->SetVelocity({0, 0, 10});
  eng::SceneObject& needle = rt().CreateObject("Needle");
  Speedometr& gauge = needle.Add<Speedometr>();
  gauge.currentSpeed = 15;  // the scene's value stands until the first measurement
  // Measurements fall on frames 3 and 6. The velocity doubles before frame 4, yet the reading
  // stays at 36 until frame 6 brings 72.
  const float expected[] = {15, 15, 36, 36, 36, 72, 72};
  for (int frame = 1; frame <= 7; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    if (frame == 4) body->SetVelocity({0, 0, 20});
    Steps(1);
    EXPECT_NEAR(gauge.currentSpeed, expected[frame - 1], 0.01f);
    // Checked on each frame, including those without a measurement: at 15 km/h the needle stands
    // at -90 + 270 × 15 / 150 = -63 degrees.
    ExpectTurned(needle, -90 + 270 * gauge.currentSpeed / 150);
  }
}

// The session may spawn the player's car after the gauge started.
TEST_F(GaugeTest, SpeedometrPicksUpACarSpawnedLater) {
  // Takes away the car the fixture assigned, so the gauge starts with none and its first
  // measurement leaves the speed at 0.
  session->SetPlayerCar(nullptr);
  body->SetVelocity({0, 0, 10});
  Speedometr& gauge = rt().CreateObject("Needle").Add<Speedometr>();
  Steps(3);
  EXPECT_EQ(gauge.currentSpeed, 0);
  session->SetPlayerCar(car);
  // Three more frames reach the next measurement, where the new car is found.
  Steps(3);
  EXPECT_NEAR(gauge.currentSpeed, 36, 0.01f);
  EXPECT_EQ(gauge.PlayerCar(), car);
}

// Built on the plain vehicle fixture, which unlike GaugeTest adds no session object here.
TEST_F(VehicleTest, GaugesWithoutASessionWarnAndStillTurn) {
  eng::LogCapture log;
  eng::SceneObject& needle = rt().CreateObject("Needle");
  needle.Add<Tachometr>().SetCurrentRPM(8000);
  Steps(3);
  ExpectTurned(needle, 180);
  // Three frames but one warning: it must not repeat with each frame.
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1u);
}

}  // namespace
}  // namespace vehicletest
