// Trigger and contact callbacks: their order, what they carry, who hears them, the layer matrix, and
// what happens when one side goes away.
#include "physics/physics_fixture.h"

namespace physicstest {
namespace {

using enginetest::CaseName;
using enginetest::PrintTo;
using eng::RigidBody;
using eng::SceneObject;
using eng::Vec3;
using Strings = std::vector<std::string>;

// ---- triggers -----------------------------------------------------------------------------------------

struct TriggerCase {
  const char* name;
  bool triggerOnBody;  // else the static zone is the trigger
};

class Trigger : public PhysicsTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(Trigger, ReportsEnterStayAndExitOnceEachInOrder) {
  // The zone spans y 4 to 6. A ball of radius 0.25 overlaps it while its centre is between 6.25
  // and 3.75, which is 2.5 m of fall.
  eng::BoxCollider& zone = Ground(6, {2, 2, 2});
  zone.Owner().SetName("Zone");
  // Exactly one of the two colliders is a trigger in each case, and both objects must hear the
  // events either way.
  zone.isTrigger = !GetParam().triggerOnBody;
  Probe& zoneProbe = ProbeOn(zone.Owner());
  RigidBody& ball = Ball("Ball", {0, 8, 0}, 0.25f);
  ball.Owner().Get<eng::SphereCollider>()->isTrigger = GetParam().triggerOnBody;
  Probe& ballProbe = ProbeOn(ball.Owner());

  Seconds(1.5f);  // falls through the zone and well past it
  // Makes sure that the ball is far below the zone, so a missing exit cannot be blamed on too
  // short a run.
  ASSERT_LT(ball.Owner().Position().y, 0);
  EXPECT_EQ(zoneProbe.Folded(), (Strings{"enter:Ball", "stay:Ball", "exit:Ball"}));
  EXPECT_EQ(ballProbe.Folded(), (Strings{"enter:Zone", "stay:Zone", "exit:Zone"}));
  // Folding hides direct repeats, so two enters in a row would pass the checks above. The plain
  // counts catch them.
  EXPECT_EQ(zoneProbe.Count("enter:Ball"), 1);
  EXPECT_EQ(zoneProbe.Count("exit:Ball"), 1);
  // About 2.5 m of fall at 6 to 8 m/s: some fifteen steps inside.
  EXPECT_GE(zoneProbe.Count("stay:Ball"), 8);
  EXPECT_EQ(zoneProbe.Count("stay:Ball"), ballProbe.Count("stay:Zone"));
}

INSTANTIATE_TEST_SUITE_P(Sides, Trigger,
                         ::testing::Values(TriggerCase{"StaticZone", false}, TriggerCase{"RidingOnTheBody", true}),
                         CaseName());

// ---- contacts -----------------------------------------------------------------------------------------

TEST_F(PhysicsTest, ContactReportsBeginAndEndWithTheOtherCollider) {
  eng::BoxCollider& ground = Ground();
  Probe& groundProbe = ProbeOn(ground.Owner());
  // The crate's bottom starts 1 m above the ground, so it lands after about 0.45 s at sqrt(2 *
  // 9.81 * 1) = 4.4 m/s. That leaves about a second, or some fifty steps, of lasting contact.
  RigidBody& crate = Crate("Crate", {0, 1.5f, 0});
  Probe& crateProbe = ProbeOn(crate.Owner());

  Seconds(1.5f);
  ASSERT_EQ(crateProbe.begins.size(), 1u);
  const eng::Contact& mine = crateProbe.begins.front();
  EXPECT_EQ(mine.other.get(), &ground);
  EXPECT_GT(mine.normal.Dot({0, 1, 0}), 0.99f);          // from the ground towards the crate
  EXPECT_NEAR(mine.relativeVelocity.y, 4.4f, 0.4f);      // the ground rushing up at it, sqrt(2 g h)
  EXPECT_NEAR(mine.point.y, 0, 0.05f);
  ASSERT_EQ(groundProbe.begins.size(), 1u);
  const eng::Contact& theirs = groundProbe.begins.front();
  EXPECT_EQ(theirs.other.get(), crate.Owner().Get<eng::BoxCollider>());
  // The same contact told from the ground's side: the normal and the relative velocity both change
  // sign, as each is given from the listener's point of view.
  EXPECT_GT(theirs.normal.Dot({0, -1, 0}), 0.99f);
  EXPECT_LT(theirs.relativeVelocity.y, -4.0f);
  EXPECT_GT(crateProbe.Count("touch:Ground"), 20);
  EXPECT_TRUE(crateProbe.ends.empty());

  // Moved away by setting its position. Two steps are enough for the end to be reported and far
  // too few for the crate to fall back and begin a new contact.
  crate.Owner().SetPosition({0, 5, 0});
  Steps(2);
  EXPECT_EQ(crateProbe.Folded(), (Strings{"begin:Ground", "touch:Ground", "end:Ground"}));
  EXPECT_EQ(groundProbe.Folded(), (Strings{"begin:Crate", "touch:Crate", "end:Crate"}));
  ASSERT_EQ(crateProbe.ends.size(), 1u);
  EXPECT_EQ(crateProbe.ends.front().other.get(), &ground);
}

struct LayerCase {
  const char* name;
  bool ignore;
};

class LayerMatrix : public PhysicsTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerMatrix, IgnoredLayersPassThroughEachOther) {
  eng::BoxCollider& ground = Ground();
  ground.Owner().SetLayer(9);
  Probe& groundProbe = ProbeOn(ground.Owner());
  RigidBody& ball = Ball("Ball", {0, 1, 0});
  ball.Owner().SetLayer(8);
  // The ball's bottom is 0.5 m above the ground and one step of 0.02 s moves it only millimetres,
  // so the two have not touched yet.
  Steps(1);  // already in the world when the matrix changes
  world.IgnoreLayerCollision(8, 9, GetParam().ignore);
  // Asked with the layers in the opposite order to the call above, since the setting holds for the
  // pair both ways.
  EXPECT_EQ(world.LayersCollide(9, 8), !GetParam().ignore);
  // Changing one pair must leave the others alone, here layer 8 with itself.
  EXPECT_TRUE(world.LayersCollide(8, 8));

  Seconds(1.5f);
  if (GetParam().ignore) {
    EXPECT_LT(ball.Owner().Position().y, -2);
    EXPECT_TRUE(groundProbe.events.empty());
  } else {
    // At rest the centre is one radius, 0.5 m, above the ground's top at 0.
    EXPECT_NEAR(ball.Owner().Position().y, 0.5f, 0.03f);
    EXPECT_EQ(groundProbe.Count("begin:Ball"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Matrix, LayerMatrix,
                         ::testing::Values(LayerCase{"Ignored", true}, LayerCase{"Colliding", false}), CaseName());

// ---- one side going away ------------------------------------------------------------------------------

struct LeaveCase {
  const char* name;
  // Called once, after the zone has reported enter and stay. It either removes the ball directly
  // or sets a hook on the zone's probe that does so in a later step.
  std::function<void(PhysicsTest&, RigidBody& ball, Probe& zone)> leave;
  bool ballGone;
  int ballHearsExit;  // its own components hear it only while they are still active
};

class Leaving : public PhysicsTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(Leaving, ExitIsDeliveredOnceWhenOneSideGoesAway) {
  eng::BoxCollider& zone = Ground(2, {4, 4, 4});
  zone.Owner().SetName("Zone");
  zone.isTrigger = true;
  Probe& zoneProbe = ProbeOn(zone.Owner());
  RigidBody& ball = Ball("Ball", {0, 0, 0});
  ball.isKinematic = true;  // parked inside
  Probe& ballProbe = ProbeOn(ball.Owner());
  // Turns false once the object is destroyed. After the leave action the test asks this first,
  // because `ball` and `ballProbe` may then refer to something that no longer exists.
  const eng::Ref<SceneObject> ballObject(&ball.Owner());
  Steps(3);
  ASSERT_EQ(zoneProbe.Folded(), (Strings{"enter:Ball", "stay:Ball"}));

  GetParam().leave(*this, ball, zoneProbe);
  Steps(4);
  EXPECT_EQ(zoneProbe.Folded(), (Strings{"enter:Ball", "stay:Ball", "exit:Ball"}));
  EXPECT_EQ(zoneProbe.Count("exit:Ball"), 1);
  EXPECT_EQ(static_cast<bool>(ballObject), !GetParam().ballGone);
  if (!GetParam().ballGone) {
    EXPECT_EQ(ballProbe.Count("exit:Zone"), GetParam().ballHearsExit);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Leaving,
    ::testing::Values(
        LeaveCase{"DestroyedBetweenSteps",
                  [](PhysicsTest& test, RigidBody& ball, Probe&) {
                    test.rt().Destroy(&ball.Owner());
                    test.Frames(1, 0.001);  // no step: it goes at the end of this frame
                  },
                  true, 0},
        LeaveCase{"DestroyedFromItsOwnCallback",
                  [](PhysicsTest&, RigidBody&, Probe& zone) {
                    // The hook receives the bare event name, without the ":Ball" that is written
                    // to the list, so it is compared with "stay" alone.
                    zone.hook = [](Probe& self, const std::string& event, eng::Collider& other) {
                      if (event == "stay") self.World().Destroy(&other.Owner());
                    };
                  },
                  true, 0},
        LeaveCase{"DestroyedAndTheFrameRunsMoreSteps",
                  [](PhysicsTest& test, RigidBody& ball, Probe&) {
                    test.rt().Destroy(&ball.Owner());
                    // A single frame long enough for three fixed steps. They run with the ball
                    // already marked for destruction, and the exit must still come only once.
                    test.Frames(1, 3 * PhysicsTest::kStep);
                  },
                  true, 0},
        LeaveCase{"Deactivated", [](PhysicsTest&, RigidBody& ball, Probe&) { ball.Owner().SetActive(false); }, false, 0},
        LeaveCase{"ColliderDisabled",
                  [](PhysicsTest&, RigidBody& ball, Probe&) { ball.Owner().Get<eng::SphereCollider>()->SetEnabled(false); },
                  false, 1}),
    CaseName());

TEST_F(PhysicsTest, DestroyingTheOtherSideInsideAContactCallbackIsSafe) {
  eng::BoxCollider& ground = Ground();
  Probe& groundProbe = ProbeOn(ground.Owner());
  groundProbe.hook = [](Probe& self, const std::string& event, eng::Collider& other) {
    if (event == "begin") self.World().Destroy(&other.Owner());
  };
  // The crates are 1 m wide and 1.5 m apart, so they never touch each other, and each starts 0.1 m
  // above the ground. Each begin event then destroys a different crate.
  for (int i = 0; i < 3; ++i) Crate("Crate", {1.5f * static_cast<float>(i), 0.6f, 0});
  Seconds(0.5f);
  EXPECT_EQ(groundProbe.Count("begin:Crate"), 3);
  // The probe reads the other object's name when a contact ends, so each crate must still be
  // reachable when its end is delivered.
  EXPECT_EQ(groundProbe.Count("end:Crate"), 3);
  EXPECT_EQ(rt().FindByPath("/Crate"), nullptr);
  // The ground has a collider but no RigidBody, so it does not count as a body.
  EXPECT_EQ(world.BodyCount(), 0);
}

// ---- colliders on children ----------------------------------------------------------------------------

TEST_F(PhysicsTest, ChildCollidersEventsReachTheBodysObject) {
  eng::BoxCollider& ground = Ground();
  Probe& groundProbe = ProbeOn(ground.Owner());
  SceneObject& post = rt().CreateObject("Post");
  post.SetPosition({1.4f, 0.2f, 0});
  post.Add<eng::BoxCollider>().size = {0.4f, 0.4f, 0.4f};
  Probe& postProbe = ProbeOn(post);

  // The car has a body but no collider of its own. All its shapes come from the two children
  // below.
  RigidBody& car = Body("Car", {0, 1, 0});
  Probe& carProbe = ProbeOn(car.Owner());
  SceneObject& bumper = rt().CreateObject("Bumper", &car.Owner());
  bumper.SetLocalPosition({0, -0.3f, 0});
  bumper.Add<eng::BoxCollider>().size = {1, 0.4f, 1};
  Probe& bumperProbe = ProbeOn(bumper);
  SceneObject& sensor = rt().CreateObject("Sensor", &car.Owner());
  auto& field = sensor.Add<eng::SphereCollider>();
  // The post's nearest edge is at x = 1.2 and its top at y = 0.4. From the starting height of 1
  // the distance is about 1.34 m, out of reach; at the resting height of 0.5 it is about 1.2 m, so
  // the sensor enters during the fall.
  field.radius = 1.3f;
  field.isTrigger = true;

  Seconds(1.5f);
  // The bumper's centre is 0.3 m below the car's and it is 0.4 m high, so its bottom lies 0.5 m
  // below the car's position.
  EXPECT_NEAR(car.Owner().Position().y, 0.5f, 0.03f);  // the bumper's bottom on the ground
  EXPECT_EQ(carProbe.Count("begin:Ground"), 1);
  // The object that holds the collider hears the contact as well as the object that holds the
  // body.
  EXPECT_EQ(bumperProbe.Count("begin:Ground"), 1);
  // The other side is told the collider that touched it, so the ground reads "Bumper" and not
  // "Car".
  EXPECT_EQ(groundProbe.Count("begin:Bumper"), 1);
  EXPECT_EQ(groundProbe.begins.front().other.get(), bumper.Get<eng::BoxCollider>());
  // The sensor reaches the post; the bumper does not.
  EXPECT_EQ(carProbe.Count("enter:Post"), 1);
  EXPECT_EQ(postProbe.Count("enter:Sensor"), 1);
  EXPECT_EQ(postProbe.Count("begin:Bumper"), 0);
  // Events go to the collider's own object and to the body's object, not to a sibling: the bumper
  // hears nothing of what the sensor meets.
  EXPECT_EQ(bumperProbe.Count("enter:Post"), 0);
}

}  // namespace
}  // namespace physicstest
