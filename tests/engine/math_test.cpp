// Rotation helpers: Euler angles in and out of quaternions, and which way a rotation turns things.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/math.h"

namespace enginetest {
namespace {

using eng::Quat;
using eng::Vec3;

// Angles compared on the circle, so 359.99 and 0 are close.
void ExpectSameAngles(Vec3 actual, Vec3 expected) {
  // Takes the shorter way round the circle. 359 and 1 differ by 358, which gives 2, and 350 and
  // -10 differ by 360, which gives 0.
  auto gap = [](float a, float b) {
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::fmin(d, 360.0f - d);
  };
  EXPECT_LT(gap(actual.x, expected.x), 1e-2f) << actual.x << " vs " << expected.x;
  EXPECT_LT(gap(actual.y, expected.y), 1e-2f) << actual.y << " vs " << expected.y;
  EXPECT_LT(gap(actual.z, expected.z), 1e-2f) << actual.z << " vs " << expected.z;
}

class EulerRoundTrip : public ::testing::TestWithParam<Vec3> {};

TEST_P(EulerRoundTrip, GivesBackTheAnglesInZeroTo360) {
  const Vec3 e = Quat::FromEuler(GetParam()).ToEuler();
  // The range is half open: a full turn has to come back as 0, not 360.
  for (float a : {e.x, e.y, e.z}) {
    EXPECT_GE(a, 0.0f);
    EXPECT_LT(a, 360.0f);
  }
  // Negative input returns as its positive equivalent, so {-30, -90, 0} may come back as {330,
  // 270, 0}.
  ExpectSameAngles(e, GetParam());
}

// At a pitch of 90 or 270 yaw and roll turn about the same axis, so many angle triples give one
// rotation. Those cases have no roll, which requires ToEuler to put the whole turn into yaw.
INSTANTIATE_TEST_SUITE_P(Angles, EulerRoundTrip,
                         ::testing::Values(Vec3{0, 0, 0}, Vec3{30, 45, 60}, Vec3{350, 200, 10}, Vec3{-30, -90, 0},
                                           Vec3{0, 180, 0}, Vec3{89, 10, 20}, Vec3{271, 300, 359},
                                           Vec3{90, 30, 0}, Vec3{270, 120, 0}));

struct TurnCase {
  std::string name;
  Vec3 euler;
  Vec3 input;
  Vec3 expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TurnCase.
void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }
struct TurnName {
  // GoogleTest needs these names to be unique in the suite and made of letters, digits or
  // underscores.
  std::string operator()(const ::testing::TestParamInfo<TurnCase>& p) const { return p.param.name; }
};

class EulerTurns : public ::testing::TestWithParam<TurnCase> {};

TEST_P(EulerTurns, RotateVectorsInTheEngineAxes) {
  // In RollBeforeYaw, roll takes up to left and yaw then takes left to forward. In the other order
  // yaw would leave up alone and the result would be left.
  const Vec3 v = Quat::FromEuler(GetParam().euler) * GetParam().input;
  EXPECT_NEAR(v.x, GetParam().expected.x, 1e-5f);
  EXPECT_NEAR(v.y, GetParam().expected.y, 1e-5f);
  EXPECT_NEAR(v.z, GetParam().expected.z, 1e-5f);
}

// y up, z forward, x right; the last two pin the order z, then x, then y.
INSTANTIATE_TEST_SUITE_P(
    Axes, EulerTurns,
    ::testing::Values(TurnCase{"YawRightTurnsForwardToRight", {0, 90, 0}, Vec3::Forward(), Vec3::Right()},
                      TurnCase{"PitchDownTurnsForwardDown", {90, 0, 0}, Vec3::Forward(), -Vec3::Up()},
                      TurnCase{"RollTurnsUpToLeft", {0, 0, 90}, Vec3::Up(), -Vec3::Right()},
                      TurnCase{"PitchBeforeYaw", {90, 90, 0}, Vec3::Forward(), -Vec3::Up()},
                      TurnCase{"RollBeforeYaw", {0, 90, 90}, Vec3::Up(), Vec3::Forward()}),
    TurnName());

}  // namespace
}  // namespace enginetest
