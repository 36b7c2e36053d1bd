// How the car answers a tap of a steering key at cruising speeds: a short tap nudges it across a
// lane, a held key turns it, on every handling preset. (The stick's response curve is a case table
// in tests/engine/controls_test.cpp.)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/controls.h"
#include "vehicle_fixture.h"

namespace vehicletest {
namespace {

using Behavior = VehicleSettings::BehaviorType;
using eng::Action;

/// What one tap did: the heading change once the car runs straight again (degrees, positive to
/// the right) and the largest sideways acceleration on the way (m/s²).
struct TapResponse {
  float heading = 0;
  float peakLateral = 0;
  float peakSlip = 0;  // degrees between where the car points and where it goes, at most
};

class KeySteering : public VehicleTest {
protected:
  void SetUp() override {
    Ground();
    settings().controllerType = VehicleSettings::ControllerType::Keyboard;
  }

  static float Heading(const CarController& car) {
    const eng::Vec3 f = car.Owner().Forward();
    return std::atan2(f.x, f.z) * eng::kRadToDeg;
  }

  /// The car read off the keys, cruising at `kmh` down a straight, taps the right arrow for
  /// `seconds` and is left to run on for four seconds more.
  TapResponse Tap(Behavior behavior, float kmh, float seconds) {
    settings().behaviorType = behavior;
    CarController& car = SpawnCar({}, 0, /*devices=*/true);
    car.StartEngine();
    eng::RigidBody& body = *car.Owner().Get<eng::RigidBody>();
    eng::Controls& controls = rt().Single<eng::Controls>();
    Run(1.0f);
    body.SetVelocity({0, 0, kmh / 3.6f});
    // A driver's foot holding the speed; the throttle is not what is measured.
    auto step = [&] {
      controls.Hold(Action::Throttle, std::clamp((kmh - car.Speed()) * 0.2f, 0.0f, 1.0f), 1);
      Steps(1);
    };
    for (int i = 0; i < 50; ++i) step();
    const float before = Heading(car);
    TapResponse out;
    const int held = static_cast<int>(std::lround(seconds / kStep));
    // The sideways acceleration over five steps, so one step's contact jitter does not count.
    constexpr int kSpan = 5;
    std::vector<eng::Vec3> velocities{body.Velocity()};
    for (int i = 0; i < held + 200; ++i) {
      input().SetKey(eng::Key::Right, i < held);
      step();
      const eng::Vec3 v = body.Velocity();
      velocities.push_back(v);
      if (velocities.size() > kSpan) {
        const eng::Vec3 dv = v - velocities[velocities.size() - 1 - kSpan];
        out.peakLateral = std::max(out.peakLateral, std::fabs(dv.Dot(car.Owner().Right())) / (kSpan * kStep));
      }
      const float slip = std::atan2(v.Dot(car.Owner().Right()), v.Dot(car.Owner().Forward())) * eng::kRadToDeg;
      out.peakSlip = std::max(out.peakSlip, std::fabs(slip));
    }
    float turned = Heading(car) - before;
    if (turned > 180) turned -= 360;
    if (turned < -180) turned += 360;
    out.heading = turned;
    rt().Destroy(&car.Owner());
    Steps(1);
    return out;
  }
};

/// A tap at a speed and what it may do: the heading change's range (degrees), the most sideways
/// acceleration (m/s²) and slip (degrees) on the way. The ranges catch both a return to twitchy
/// steering (a quarter-second tap at 90 km/h once swung the car by 24° and set the tail sliding)
/// and a car that no longer turns.
struct TapCase {
  float kmh, seconds;
  float leastHeading, mostHeading;
  float mostLateral, mostSlip;
};

std::string Name(const ::testing::TestParamInfo<TapCase>& info) {
  return std::to_string(static_cast<int>(info.param.kmh)) + "kmh_" +
         std::to_string(static_cast<int>(std::lround(info.param.seconds * 100))) + "cs";
}

class KeyTap : public KeySteering, public ::testing::WithParamInterface<TapCase> {};

TEST_P(KeyTap, MovesTheHeadingByAsMuchAsTheTapAsks) {
  const TapCase& c = GetParam();
  const TapResponse r = Tap(Behavior::SemiArcade, c.kmh, c.seconds);  // the game's default handling
  if (std::getenv("ZEV_PRINT_STEERING"))
    std::printf("%3.0f km/h, %.2f s tap: heading %5.1f deg, peak lateral %5.2f m/s2, slip %4.1f deg\n", c.kmh, c.seconds,
                r.heading, r.peakLateral, r.peakSlip);
  EXPECT_GE(r.heading, c.leastHeading);
  EXPECT_LE(r.heading, c.mostHeading);
  EXPECT_LE(r.peakLateral, c.mostLateral);
  EXPECT_LE(r.peakSlip, c.mostSlip) << "the tail stepped out";
}

// A 0.1 s tap is a lane nudge at every speed, a half-second one a real change of direction that
// grows less as the speed rises; nothing past the tyres' grip (about 1.4 g) or into a slide.
INSTANTIATE_TEST_SUITE_P(Speeds, KeyTap,
                         ::testing::Values(TapCase{30, 0.1f, 0.5f, 5, 6.5f, 4},  TapCase{30, 0.25f, 4, 18, 14, 8},
                                           TapCase{30, 0.5f, 12, 40, 14, 10},    TapCase{60, 0.1f, 0.5f, 4, 6.5f, 3},
                                           TapCase{60, 0.25f, 4, 15, 14, 6},     TapCase{60, 0.5f, 10, 35, 14, 8},
                                           TapCase{90, 0.1f, 0.5f, 4, 6.5f, 3},  TapCase{90, 0.25f, 3, 14, 14, 6},
                                           TapCase{90, 0.5f, 8, 32, 14, 8}),
                         Name);

TEST_F(KeySteering, EveryPresetTurnsOnAHeldKeyAndOnlyNudgesOnATapAtSpeed) {
  const Behavior all[] = {Behavior::Simulator, Behavior::Racing, Behavior::SemiArcade, Behavior::Drift, Behavior::Fun};
  float held[5] = {}, slip[5] = {};
  for (int i = 0; i < 5; ++i) {
    const TapResponse tap = Tap(all[i], 90, 0.25f);
    EXPECT_GT(tap.heading, 3) << "preset " << i;
    EXPECT_LT(tap.heading, 14) << "preset " << i;
    const TapResponse turn = Tap(all[i], 60, 1);
    held[i] = turn.heading;
    slip[i] = turn.peakSlip;
    EXPECT_GT(turn.heading, 25) << "preset " << i << ": a second on the key is a real turn";
  }
  // The presets keep their characters: the grippy Fun car turns tighter than the Simulator's on
  // the same key, and the Drift car's tail comes round where the others stay in line.
  EXPECT_GT(held[4], held[0] * 1.3f);
  EXPECT_GT(slip[3], 15);
  EXPECT_LT(slip[0], 5);
}

}  // namespace
}  // namespace vehicletest
