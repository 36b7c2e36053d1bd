// Bodies under gravity, forces and constraints: resting without jitter, swept fast motion, kinematic
// pushing, freezes, the spin limit, bodies added at run time, scene files, and interpolation.
#include <cmath>
#include <memory>

#include "physics/physics_fixture.h"
#include "engine/reflect_codec.h"

namespace physicstest {
namespace {

using enginetest::CaseName;
using enginetest::PrintTo;
using eng::RigidBody;
using eng::SceneObject;
using eng::Vec3;

// ---- coming to rest --------------------------------------------------------------------------------

struct RestCase {
  const char* name;
  std::function<void(PhysicsTest&, RigidBody&)> shape;  // adds the falling body's collider
  // Chooses a triangle mesh as ground instead of the fixture's box.
  bool meshGround;
  float restHeight;  // of the body's origin above the ground's top, m
};

class Rest : public PhysicsTest, public ::testing::WithParamInterface<RestCase> {};

// Checked in two stages: nearly still after two seconds, then truly at rest, since a body can pass
// the first with a slow creep that only the second shows.
TEST_P(Rest, FallingBodyLandsAndStaysStill) {
  const RestCase& c = GetParam();
  // Declared outside the branch so that it outlives it: the collider gets only a raw pointer, and
  // the mesh is needed through all the stepping below.
  std::unique_ptr<eng::Mesh> groundMesh;
  if (c.meshGround) {
    groundMesh = std::make_unique<eng::Mesh>();
    FlatMesh(*groundMesh, 20);
    SceneObject& g = rt().CreateObject("Ground");
    g.Add<eng::MeshCollider>().mesh = groundMesh.get();
  } else {
    Ground();
  }
  RigidBody& rb = Body("Falling", {0, 2, 0});
  // The collider goes on after the body exists but before the first step, so the body never
  // simulates without a shape.
  c.shape(*this, rb);

  Seconds(2);
  EXPECT_NEAR(rb.Owner().Position().y, c.restHeight, 0.03f);
  EXPECT_LT(rb.Velocity().Length(), 0.05f);
  EXPECT_LT(rb.AngularVelocity().Length(), 0.05f);

  // Then it settles for good: asleep, and not creeping.
  Seconds(2);
  // Taken only after four seconds, so the bounce and the last settling do not count as creep; the
  // next second may move the body by less than 0.1 mm.
  const Vec3 settled = rb.Owner().Position();
  Seconds(1);
  EXPECT_TRUE(rb.IsSleeping());
  EXPECT_LT((rb.Owner().Position() - settled).Length(), 1e-4f);
  // The falling body is the only one, and the ground does not count as awake.
  EXPECT_EQ(world.AwakeBodyCount(), 0);
}

// The rest height is the distance from the body's origin to its lowest point, such as 0.5 for a 1
// m box and the radius for a sphere.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Rest,
    ::testing::Values(
        RestCase{"BoxOnBox", [](PhysicsTest&, RigidBody& rb) { rb.Owner().Add<eng::BoxCollider>(); }, false, 0.5f},
        RestCase{"SphereOnBox", [](PhysicsTest&, RigidBody& rb) { rb.Owner().Add<eng::SphereCollider>().radius = 0.4f; },
                 false, 0.4f},
        RestCase{"LyingCapsule",
                 [](PhysicsTest&, RigidBody& rb) {
                   auto& cap = rb.Owner().Add<eng::CapsuleCollider>();
                   cap.radius = 0.3f;
                   cap.height = 1.5f;
                   // Lies on its side, so it rests at its radius, 0.3, and not at half its height,
                   // 0.75.
                   cap.direction = 0;
                 },
                 false, 0.3f},
        RestCase{"ScaledBoxOnTriangleMesh",
                 [](PhysicsTest&, RigidBody& rb) {
                   // A 1 m box squashed to half its height rests at 0.5 / 2 = 0.25.
                   rb.Owner().SetLocalScale({2, 0.5f, 2});
                   rb.Owner().Add<eng::BoxCollider>();
                 },
                 true, 0.25f},
        RestCase{"ConvexMeshFromItsFilter",
                 [](PhysicsTest&, RigidBody& rb) {
                   // The collider is given no mesh of its own, so the hull has to come from the
                   // filter on the same object.
                   CubeMesh(rb.Owner().Add<eng::MeshFilter>().OwnMesh(), 0.6f);
                   rb.Owner().Add<eng::MeshCollider>().convex = true;
                 },
                 false, 0.3f + 0.01f}),  // a hull keeps a centimetre of margin around it
    CaseName());

// ---- fast bodies and thin ground ---------------------------------------------------------------------

struct FastCase {
  const char* name;
  bool offsetCentre;  // a centre of mass off the shape makes the body a compound
  bool continuous;
  // The expected outcome: true means the ball ends up below the plate.
  bool passesThrough;
};

class FastBody : public PhysicsTest, public ::testing::WithParamInterface<FastCase> {};

// A ball is shot down at a plate much thinner than its travel in one step, so only a sweep along
// the path can find the contact.
TEST_P(FastBody, SweptMotionStopsAtAThinPlate) {
  const FastCase& c = GetParam();
  Ground(0.05f, {10, 0.1f, 10});  // a plate from -0.05 to 0.05 m
  RigidBody& rb = Ball("Shot", {0, 3, 0}, 0.1f);
  if (c.offsetCentre) rb.centerOfMass = Vec3{0, 0.03f, 0};
  rb.continuous = c.continuous;
  rb.SetVelocity({0, -70, 0});  // 252 km/h: 1.4 m per step, 14 times the plate

  // The lowest point over all steps is kept because the final height alone would not show a ball
  // that went through and was pushed back.
  float lowest = 3;
  for (int i = 0; i < 50; ++i) {
    Steps(1);
    lowest = std::min(lowest, rb.Owner().Position().y);
  }
  if (c.passesThrough) {
    // With no sweep the ball stands near 0.2 m after two steps and near -1.2 m after three.
    // Neither position touches the plate, so no overlap is ever seen.
    EXPECT_LT(rb.Owner().Position().y, -1.0f);
  } else {
    // The centre may not even reach the middle of the plate.
    EXPECT_GT(lowest, 0.0f);
    // The plate's top at 0.05 plus the radius of 0.1.
    EXPECT_NEAR(rb.Owner().Position().y, 0.15f, 0.03f);
  }
}

// The last case is the control: it shows the same shot does tunnel without the sweep, so the first
// two hold because of it.
INSTANTIATE_TEST_SUITE_P(Sweeps, FastBody,
                         ::testing::Values(FastCase{"Sphere", false, true, false},
                                           FastCase{"SphereWithOffsetCentre", true, true, false},
                                           FastCase{"SweepOffTunnels", false, false, true}),
                         CaseName());

// ---- kinematic bodies --------------------------------------------------------------------------------

TEST_F(PhysicsTest, KinematicBodyMovedByMovePositionPushesADynamicOne) {
  Ground();
  RigidBody& pusher = Crate("Pusher", {-2, 0.5f, 0});
  pusher.isKinematic = true;
  // Carries the pusher along +x at 2 m/s.
  pusher.Owner().Add<Mover>().velocity = {2, 0, 0};
  // The facing sides start at x = -1.5 and -0.4, so contact comes after 1.1 m, about 0.55 s in.
  // The box also starts 0.1 m above the ground and has to drop first.
  RigidBody& box = Crate("Box", {0, 0.5f, 0}, {0.8f, 0.8f, 0.8f});
  Seconds(0.2f);
  // At 0.2 s the pusher is still 0.7 m away, so the box really is asleep when it arrives.
  box.Sleep();  // a sleeping body is still woken by what pushes it

  Seconds(2);
  // The pusher went exactly where it was sent, at the speed that takes.
  EXPECT_NEAR(pusher.Owner().Position().x, -2 + 2 * 2.2f, 1e-3f);
  // Gravity must not move a kinematic body.
  EXPECT_NEAR(pusher.Owner().Position().y, 0.5f, 1e-4f);
  EXPECT_NEAR(pusher.Velocity().x, 2, 0.05f);
  // The box was shoved ahead of it, and stays clear of it.
  EXPECT_GT(box.Owner().Position().x, pusher.Owner().Position().x + 0.85f);
  // The check before this one allows for half of each width, 0.5 + 0.4 = 0.9, less 5 cm of
  // tolerance.
  EXPECT_GT(box.Owner().Position().x, 1.5f);
}

TEST_F(PhysicsTest, TeleportingAKinematicBodyGivesItNoSpeed) {
  RigidBody& k = Crate("Lift", {0, 0, 0});
  k.isKinematic = true;
  // Gives the world a pose for the body at the origin, so that the jump has something to be
  // measured against.
  Steps(2);
  // SetPosition, not MovePosition: read as motion, 5 m in one 0.02 s step would be 250 m/s, and
  // anything touching the lift would be thrown.
  k.Owner().SetPosition({0, 5, 0});
  Steps(1);
  EXPECT_EQ(k.Owner().Position(), (Vec3{0, 5, 0}));
  EXPECT_LT(k.Velocity().Length(), 1e-4f);
}

// ---- freezes and the spin limit -----------------------------------------------------------------------

struct FreezeCase {
  const char* name;
  uint32_t constraints;
  std::function<void(RigidBody&)> push;              // applied every step
  std::function<void(const RigidBody&, Vec3 start)> check;
};

class Freeze : public PhysicsTest, public ::testing::WithParamInterface<FreezeCase> {};

// No ground is made, so only the constraints, gravity and each case's push act on the crate.
TEST_P(Freeze, FrozenAxesHold) {
  const FreezeCase& c = GetParam();
  RigidBody& rb = Crate("Frozen", {0, 3, 0}, {1, 0.5f, 2});
  rb.constraints = c.constraints;
  // A starting yaw makes the held rotation something other than identity, so a freeze that reset
  // the rotation would be noticed.
  rb.Owner().SetEuler({0, 30, 0});
  const Vec3 start = rb.Owner().Position();
  // The push is repeated before each of the 50 steps, one second in all, so a constraint that
  // leaks a little per step adds up to a visible error.
  for (int i = 0; i < 50; ++i) {
    c.push(rb);
    Steps(1);
  }
  c.check(rb, start);
}

INSTANTIATE_TEST_SUITE_P(
    Constraints, Freeze,
    ::testing::Values(
        FreezeCase{"AllRotationAgainstTorque", eng::kFreezeRotation,
                   [](RigidBody& rb) { rb.AddTorque({40, 25, -30}); },
                   [](const RigidBody& rb, Vec3) {
                     const eng::Quat q = rb.Owner().Rotation(), want = eng::Quat::FromEuler({0, 30, 0});
                     // The absolute value is needed because q and -q are the same rotation, with
                     // dot products of 1 and -1.
                     EXPECT_NEAR(std::fabs(q.x * want.x + q.y * want.y + q.z * want.z + q.w * want.w), 1.0f, 1e-6f);
                     EXPECT_LT(rb.AngularVelocity().Length(), 1e-6f);
                     EXPECT_LT(rb.Owner().Position().y, 0);  // still falls
                   }},
        FreezeCase{"HeightAgainstGravityAndAForce", eng::kFreezePositionY,
                   [](RigidBody& rb) { rb.AddForceAtPosition({5, -30, 0}, rb.Owner().Position() + Vec3{0.5f, 0, 0}); },
                   [](const RigidBody& rb, Vec3 start) {
                     // Compared exactly: a frozen axis may not drift even by rounding. The force
                     // pushes down at 0.5 m to the side, which gives 0.5 × -30 = -15 N·m about z
                     // and explains the spin expected below.
                     EXPECT_EQ(rb.Owner().Position().y, start.y);
                     EXPECT_GT(rb.Owner().Position().x, start.x + 0.5f);
                     EXPECT_GT(rb.AngularVelocity().Length(), 0.1f);  // the off-centre push still turns it
                   }},
        FreezeCase{"YawOnly", eng::kFreezeRotationY,
                   [](RigidBody& rb) { rb.AddTorque({0, 50, 10}); },
                   [](const RigidBody& rb, Vec3) {
                     // The torque about y is five times the one about z, yet only z may turn.
                     EXPECT_NEAR(rb.AngularVelocity().y, 0, 1e-5f);
                     EXPECT_GT(std::fabs(rb.AngularVelocity().z), 0.1f);
                   }}),
    CaseName());

TEST_F(PhysicsTest, MaxAngularVelocityCapsSpin) {
  RigidBody& rb = Crate("Spinner", {0, 0, 0});
  rb.useGravity = false;
  // With drag off, the cap is the only thing that can stop the spin from growing.
  rb.angularDrag = 0;
  rb.maxAngularVelocity = 3;
  float fastest = 0;
  for (int i = 0; i < 50; ++i) {
    rb.AddTorque({0, 500, 200});
    Steps(1);
    fastest = std::max(fastest, rb.AngularVelocity().Length());
  }
  EXPECT_LE(fastest, 3.0f + 1e-4f);
  // Shows that the cap was really reached; a torque too weak to get there would pass the check
  // above.
  EXPECT_GT(fastest, 2.9f);
  // No step follows, so the limit has to hold for a speed set directly too.
  rb.SetAngularVelocity({0, 100, 0});
  EXPECT_NEAR(rb.AngularVelocity().Length(), 3, 1e-4f);
}

TEST_F(PhysicsTest, ForceModesScaleByMassOrNot) {
  // One step of each mode on a 4 kg body, gravity off: Δv = F·dt/m, a·dt, J/m, Δv.
  struct Mode {
    eng::ForceMode mode;
    float expected;
  };
  // With a 0.02 s step the expected speeds are 0.5, 2, 25 and 100 m/s, far enough apart that
  // mixing up two modes cannot pass.
  for (const Mode m : {Mode{eng::ForceMode::Force, 100 * kStep / 4}, Mode{eng::ForceMode::Acceleration, 100 * kStep},
                       Mode{eng::ForceMode::Impulse, 100.0f / 4}, Mode{eng::ForceMode::VelocityChange, 100}}) {
    RigidBody& rb = Crate("Pushed", {0, 0, 0});
    rb.mass = 4;
    rb.useGravity = false;
    // Lets the new body enter the world at rest, so the speed read later comes from the push
    // alone.
    Steps(1);
    rb.AddForce({100, 0, 0}, m.mode);
    Steps(1);
    EXPECT_NEAR(rb.Velocity().x, m.expected, 1e-3f) << static_cast<int>(m.mode);
    // Every crate is made at the origin, so this one has to be gone before the next appears or the
    // two would overlap.
    rt().Destroy(&rb.Owner());
    Steps(1);
  }
}

// ---- bodies added later, scene files, no physics -------------------------------------------------------

TEST_F(PhysicsTest, BodyAddedAtRunTimeStartsSimulating) {
  Ground();
  SceneObject& crate = rt().CreateObject("Crate");
  crate.SetPosition({0, 3, 0});
  crate.Add<eng::BoxCollider>();
  Seconds(0.5f);
  // Exact, because a collider without a body must not move at all.
  EXPECT_EQ(crate.Position().y, 3);  // static so far
  ASSERT_TRUE(world.Raycast({0, 10, 0}, {0, -1, 0}).has_value());

  RigidBody& rb = crate.Add<RigidBody>();
  Seconds(0.2f);
  // Under normal gravity 0.2 s gives about 0.2 m of fall and 2 m/s, so these limits leave plenty
  // of slack.
  EXPECT_LT(crate.Position().y, 2.9f);
  EXPECT_LT(rb.Velocity().y, -1);
  Seconds(2);
  EXPECT_NEAR(crate.Position().y, 0.5f, 0.03f);

  // And taking it away again leaves a static box where it came to rest.
  rt().Destroy(&rb);
  // Only the body component was destroyed, so `rb` is dead but the crate lives on. A very short
  // frame lets the removal go through before the crate is moved.
  Frames(1, 0.001);
  crate.SetPosition({0, 2, 0});
  Seconds(0.5f);
  // Hanging in the air at exactly 2 m shows that no body is simulating it any more.
  EXPECT_EQ(crate.Position().y, 2);
  const auto hit = world.Raycast({0, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(hit.has_value());
  // The crate's centre at 2 plus half its height: the collider has followed the move.
  EXPECT_NEAR(hit->point.y, 2.5f, 1e-3f);
  EXPECT_FALSE(hit->rigidBody);
}

class SceneFile : public PhysicsTest {};

TEST_F(SceneFile, SceneWithABodyAndABoxLoadsAndSimulates) {
  // The ground is 1 m thick and centred at -0.5, so its top is at 0. The crate's box is 0.5 high
  // and centred 0.25 up, which puts its underside at the object's origin.
  content.Write("scenes/Drop.json", R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20], "friction": 0.8}}]},
    {"name": "Crate", "position": [0, 3, 0], "layer": 4,
     "components": [{"type": "RigidBody", "fields": {"mass": 2.5, "angularDrag": 0.1, "constraints": 112}},
                    {"type": "BoxCollider", "fields": {"size": [0.5, 0.5, 0.5], "center": [0, 0.25, 0]}}]}
  ]})");
  rt().SetSceneList({"Drop"});
  ASSERT_TRUE(rt().LoadScene("Drop"));
  // A frame of zero length finishes the load without simulating, so the fields below are read
  // before anything has moved.
  Frames(1, 0);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  SceneObject* crate = rt().FindByPath("/Crate");
  ASSERT_NE(crate, nullptr);
  auto* rb = crate->Get<RigidBody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->mass, 2.5f);
  // The file's 112 has to equal the rotation freeze flags.
  EXPECT_EQ(rb->constraints, eng::kFreezeRotation);
  EXPECT_EQ(crate->Get<eng::BoxCollider>()->center, (Vec3{0, 0.25f, 0}));

  Seconds(2);
  EXPECT_NEAR(crate->Position().y, 0, 0.02f);  // the box sits above the object's origin
  EXPECT_LT(rb->Velocity().Length(), 0.05f);
}

// Builds its own runtime instead of using the fixture, registering the component types but never
// installing a world.
TEST(PhysicsNotInstalled, ComponentsDoNothingAndDoNotCrash) {
  eng::log::SetEcho(false);
  eng::LogCapture log;
  enginetest::TempContent content;
  eng::Runtime rt(eng::RuntimeConfig{content.Dir()});
  eng::RegisterPhysicsTypes();
  SceneObject& o = rt.CreateObject("Crate");
  o.SetPosition({0, 3, 0});
  auto& rb = o.Add<RigidBody>();
  auto& box = o.Add<eng::BoxCollider>();
  rb.AddForce({0, 100, 0});
  rb.AddTorque({0, 100, 0}, eng::ForceMode::Impulse);
  rb.SetVelocity({1, 2, 3});
  // With no world to carry out the move, it has to land on the object itself, as the position
  // check below expects.
  rb.MovePosition({0, 4, 0});
  rb.Sleep();
  for (int i = 0; i < 10; ++i) rt.Frame(0.02);
  EXPECT_EQ(eng::PhysicsWorld::Of(rt), nullptr);
  EXPECT_EQ(o.Position(), (Vec3{0, 4, 0}));
  EXPECT_EQ(rb.Velocity(), (Vec3{1, 2, 3}));
  // The link from collider to body must be found without a world, and the bounds follow from the
  // object: 4 + 0.5 = 4.5.
  EXPECT_EQ(box.AttachedRigidBody(), &rb);
  EXPECT_NEAR(box.WorldBounds().max.y, 4.5f, 1e-5f);
  // Removing the components must work without a world as well, so the log is read only after this
  // frame.
  rt.Destroy(&o);
  rt.Frame(0.02);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

TEST_F(PhysicsTest, InstallingLaterPicksUpWhatIsAlreadyThere) {
  // Starts over with a runtime that has no physics yet; the new world is reached through `late`.
  MakeRuntime();
  Ground();
  RigidBody& rb = Crate("Crate", {0, 2, 0});
  Steps(5);
  // Nothing simulates yet, so the crate must not have moved at all.
  EXPECT_EQ(rb.Owner().Position().y, 2);
  eng::PhysicsWorld& late = eng::InstallPhysics(rt());
  // A second install must return the existing world, not a new one.
  EXPECT_EQ(&eng::InstallPhysics(rt()), &late);
  // Counts the crate; the ground has no body.
  EXPECT_EQ(late.BodyCount(), 1);
  Seconds(2);
  EXPECT_NEAR(rb.Owner().Position().y, 0.5f, 0.03f);
}

// ---- interpolation -------------------------------------------------------------------------------------

TEST_F(PhysicsTest, InterpolatedPoseLiesBetweenTheLastTwoSteps) {
  RigidBody& rb = Ball("Drop", {0, 10, 0});
  rb.interpolate = true;
  rb.SetVelocity({3, 0, 0});
  // Frames of exactly one step leave no time over, so the next frame starts from alpha 0.
  Frames(3, kStep);
  const Vec3 before = rb.Owner().Position();
  rt().Frame(0.03);  // one step, and half of the next
  // Position() gives the pose of the latest step, not the blended one, which is why the halfway
  // point can be worked out from the two readings.
  const Vec3 after = rb.Owner().Position();
  const float alpha = world.InterpolationAlpha();
  EXPECT_NEAR(alpha, 0.5f, 1e-3f);
  const Vec3 mid = rb.InterpolatedPosition(alpha);
  EXPECT_NEAR(mid.x, (before.x + after.x) * 0.5f, 1e-4f);
  EXPECT_NEAR(mid.y, (before.y + after.y) * 0.5f, 1e-4f);
  EXPECT_EQ(rb.InterpolatedPosition(1), after);
  EXPECT_EQ(rb.InterpolatedPosition(0), before);

  // A teleport reads as where code put it, and the next step does not smear across the jump.
  rb.Owner().SetPosition({50, 10, 0});
  EXPECT_EQ(rb.InterpolatedPosition(0.5f), (Vec3{50, 10, 0}));
  // This 0.01 s joins the 0.01 left over and completes one step. Alpha 0 then reads the pose
  // before that step, which has to be the teleported one and not the old place near x = 0.
  rt().Frame(0.01);
  EXPECT_GT(rb.InterpolatedPosition(0).x, 49.9f);
}

}  // namespace
}  // namespace physicstest
