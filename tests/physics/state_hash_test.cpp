// The physics world's part of the simulation digest: the bodies' state, whatever order they were
// made in and wherever the world keeps them.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/state_hash.h"
#include "physics_fixture.h"

namespace {

using physicstest::PhysicsTest;

struct Layout {
  bool reversed = false;  // B made before A
  bool decoy = false;     // a third body made first and destroyed, so the others change places
  float heightOfA = 1;    // m
};

class StateHashTest : public PhysicsTest {
protected:
  /// Two crates, apart, fall onto the ground and settle for a second in a fresh runtime.
  uint64_t Drop(const Layout& l) {
    MakeRuntime();
    eng::InstallPhysics(rt());
    Ground();
    if (l.decoy) rt().Destroy(&Crate("Decoy", {10, 1, 0}).Owner());
    if (l.reversed) {
      Crate("B", {3, 2, 0});
      Crate("A", {0, l.heightOfA, 0});
    } else {
      Crate("A", {0, l.heightOfA, 0});
      Crate("B", {3, 2, 0});
    }
    Seconds(1);
    return eng::HashSimulationState(rt());
  }
};

TEST_F(StateHashTest, FollowsTheBodiesNotTheOrderTheyWereMadeIn) {
  const uint64_t plain = Drop({});
  EXPECT_EQ(Drop({.reversed = true}), plain);
  EXPECT_EQ(Drop({.decoy = true}), plain);
  EXPECT_EQ(Drop({.reversed = true, .decoy = true}), plain);
  // One crate starting a float's last bit higher ends elsewhere.
  EXPECT_NE(Drop({.heightOfA = std::nextafter(1.0f, 2.0f)}), plain);
}

}  // namespace
