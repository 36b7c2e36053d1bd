// Deep water, path traffic and its wheels, loose poles and the trigger sensors, on real physics.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/mesh_shapes.h"
#include "engine/path_follower.h"
#include "engine/render.h"
#include "support/test_support.h"
#include "vehicle/Hazards.h"
#include "vehicle_fixture.h"

namespace vehicletest {
namespace {

using testsupport::CaseName;
using Mode = VehicleCamera::CameraMode;

// Groundwork shared by the fixtures below: trigger zones, panels and code-moved bodies are built
// in a fresh scene, and the captured log lets TearDown fail a test whose behaviour looked right
// but logged an error.
class Hazards : public VehicleTest {
protected:
  // Derived fixtures add their own SetUp but leave this alone, so the check for logged errors
  // holds for their tests too.
  void TearDown() override { EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u); }
  /// Something moved by code that triggers see: a kinematic body with a 1 m sphere.
  eng::SceneObject& Mover(const std::string& name, eng::Vec3 at, int layer = 0, const std::string& tag = "Untagged") {
    eng::SceneObject& o = rt().CreateObject(name);
    o.SetPosition(at);
    o.SetLayer(layer);
    o.SetTag(tag);
    eng::RigidBody& body = o.Add<eng::RigidBody>();
    body.isKinematic = true;
    body.useGravity = false;
    o.Add<eng::SphereCollider>();
    return o;
  }
  /// A static trigger volume; inactive when asked, so fields can be set before it wakes.
  eng::SceneObject& Zone(const std::string& name, eng::Vec3 at, eng::Vec3 size, bool active = true,
                         eng::SceneObject* parent = nullptr) {
    eng::SceneObject& o = rt().CreateObject(name, parent);
    o.SetActive(active);
    o.SetPosition(at);
    eng::BoxCollider& box = o.Add<eng::BoxCollider>();
    box.isTrigger = true;
    box.size = size;
    return o;
  }
  // Stands in for a HUD panel. Tests usually start it in the state opposite to the expected one,
  // so that a change is visible.
  eng::SceneObject& Panel(const std::string& name, bool shown) {
    eng::SceneObject& o = rt().CreateObject(name);
    o.SetActive(shown);
    return o;
  }

  eng::LogCapture log;
};

// ---- deep water ---------------------------------------------------------------------------------------

class Water : public Hazards {
protected:
  // Order matters: the zone is made inactive, the controller's links are filled in, and activation
  // comes last, because the controller does its set-up when it is enabled. Panels start shown and
  // the sound paused so that the set-up has something to undo.
  void SetUp() override {
    camera = &rt().CreateObject("Camera").Add<VehicleCamera>();
    camera->SetCameraMode(Mode::FPS);
    effect = &rt().CreateObject("Effects").Add<eng::PostEffect>();
    // An uncommon value, so a restored saturation can be told from a plain reset to 1.
    effect->saturation = 0.8f;
    wasted = &Panel("Wasted", true);
    restart = &Panel("Restart", true);
    // Centred at y -5 and 10 m high, the water reaches from y -10 up to 0 and 10 m out to each
    // side. A car at {0, -2, 0} is in it, one at {0, 5, 40} is well clear.
    eng::SceneObject& water = Zone("Water", {0, -5, 0}, {20, 10, 20}, false);
    drown = &water.Add<DrownController>();
    drown->cameraController = camera;
    drown->colorCorrection = effect;
    drown->wastedGUI = wasted;
    drown->restartGui = restart;
    // Every layer except 9, which the mask test uses for its boat.
    drown->collisionMask = ~(1u << 9);
    eng::audio::SetPaused(true);
    water.SetActive(true);
  }
  /// A car of two colliders, as real ones are: each enters and stays on its own.
  eng::SceneObject& Car(eng::Vec3 at) {
    eng::SceneObject& car = Mover("Car", at);
    eng::SceneObject& cabin = rt().CreateObject("Cabin", &car);
    cabin.SetLocalPosition({0, 0.8f, 0});
    cabin.Add<eng::BoxCollider>();
    return car;
  }
  float TimeScale() { return rt().Time().timeScale; }
  /// Frames until a fixed step has run (a slowed game may take more than one frame for it).
  void UntilStep() {
    // The count is taken on entry, so a step that ran before the call does not satisfy the wait.
    const int64_t before = rt().Time().fixedStepCount;
    RunUntil([&] { return rt().Time().fixedStepCount > before; }, 5);
  }

  VehicleCamera* camera = nullptr;
  eng::PostEffect* effect = nullptr;
  eng::SceneObject *wasted = nullptr, *restart = nullptr;
  DrownController* drown = nullptr;
};

TEST_F(Water, EnablingHidesThePanelsAndResumesTheSound) {
  EXPECT_FALSE(wasted->ActiveSelf());
  EXPECT_FALSE(restart->ActiveSelf());
  EXPECT_FALSE(eng::audio::Paused());
  EXPECT_EQ(eng::audio::ListenerVolume(), 1.0f);
  EXPECT_EQ(drown->defaultSaturation, 0.8f);
}

// Covers the way out while the game is still slowing: camera mode, time scale, saturation, volume,
// panels and sound must return to what they were before the car went in.
TEST_F(Water, DrivingInSwitchesToTpsAndLeavingBeforeTheStopPutsAllBack) {
  eng::SceneObject& car = Car({0, 5, 40});
  // Two steps outside first, so that the move below is a real entry and not a start inside the
  // zone.
  Steps(2);
  car.SetPosition({0, -2, 0});
  UntilStep();
  EXPECT_EQ(camera->GetCameraMode(), Mode::TPS);
  EXPECT_TRUE(wasted->ActiveSelf());
  // After about 3 s the curve gives (1 + 1.2)·e^(-1.2), roughly 0.66, so the game is clearly
  // slowed yet far from the stop at 0.05.
  Run(3);
  EXPECT_LT(TimeScale(), 1.0f);
  EXPECT_GT(TimeScale(), 0.05f);
  EXPECT_LT(effect->saturation, 0.8f);
  // Exact equality is meant: the volume is the time scale itself, not a fade of its own.
  EXPECT_EQ(eng::audio::ListenerVolume(), TimeScale());
  car.SetPosition({0, 5, 40});
  UntilStep();
  EXPECT_EQ(camera->GetCameraMode(), Mode::FPS);
  EXPECT_EQ(TimeScale(), 1.0f);
  EXPECT_EQ(effect->saturation, 0.8f);
  EXPECT_EQ(eng::audio::ListenerVolume(), 1.0f);
  EXPECT_FALSE(wasted->ActiveSelf());
  EXPECT_FALSE(restart->ActiveSelf());
  EXPECT_FALSE(eng::audio::Paused());
}

// The boat starts inside the water, so the cleared bit 9 of the mask is what keeps the controller
// from reacting.
TEST_F(Water, CollidersOutsideTheMaskAreIgnored) {
  Mover("Boat", {0, -2, 0}, 9);
  Run(1);
  EXPECT_EQ(camera->GetCameraMode(), Mode::FPS);
  EXPECT_FALSE(wasted->ActiveSelf());
  EXPECT_EQ(TimeScale(), 1.0f);
}

struct StopCase {
  const char* name;
  float threshold;
  // For 0.5 the curve gives (1 + 1.68)·e^(-1.68) at 4.2 s, just under 0.5. A new threshold needs
  // its crossing time worked out the same way.
  float sinkSeconds;  // real time from entering to the stop, from the critically damped curve
};

class WaterStop : public Water, public ::testing::WithParamInterface<StopCase> {};

// Follows the sinking frame by frame until the time scale is set to 0, then checks when the stop
// came, how close to the threshold it came, and the state it left behind.
TEST_P(WaterStop, ComesWhenTheDampedTimeScaleFallsBelowTheThreshold) {
  const StopCase& c = GetParam();
  drown->timeTreshold = c.threshold;
  Car({0, -2, 0});
  UntilStep();
  // Taken after the step that saw the car enter, since the fade starts there. Unscaled time is
  // used because game time slows along with the scale.
  const double entered = rt().Time().unscaledTime;
  // Holds the scale from before the latest frame. When the loop ends it is the last value that
  // still let the game run.
  float last = 1;
  // Short frames take at most one fixed step each, so the stop is seen on the step it comes.
  for (int frame = 0; frame < 20000 && TimeScale() > 0; ++frame) {
    last = TimeScale();
    rt().Frame(kStep);
    // The scale may stay level on frames without a physics step, but it must not rise.
    ASSERT_LE(TimeScale(), last);
    ASSERT_EQ(eng::audio::ListenerVolume(), TimeScale());
  }
  // The loop also ends after its frame limit, so this separates a real stop from a sinking that
  // never finished.
  ASSERT_EQ(TimeScale(), 0.0f);
  // The fade runs on real time, so the stop comes on time however slow the game has become
  // (physics steps come ever more rarely; the one past the curve's crossing shows it).
  EXPECT_NEAR(rt().Time().unscaledTime - entered, c.sinkSeconds, 0.45);
  // The stop replaces the first value below the threshold with 0. With 0.05 the last running scale
  // must therefore lie from 0.05 up to just under 0.055; a lower one would mean the stop came a
  // step late.
  EXPECT_GE(last, c.threshold);
  EXPECT_LT(last, c.threshold + 0.005f);
  EXPECT_EQ(effect->saturation, 0.0f);
  // The two panels trade places at the stop: the one shown while sinking goes and the restart
  // panel appears.
  EXPECT_FALSE(wasted->ActiveSelf());
  EXPECT_TRUE(restart->ActiveSelf());
  EXPECT_TRUE(eng::audio::Paused());
  EXPECT_EQ(camera->GetCameraMode(), Mode::TPS);
  // Stopped time runs no physics, so nothing changes until the scene restarts.
  for (int i = 0; i < 20; ++i) rt().Frame(0.25);
  EXPECT_EQ(TimeScale(), 0.0f);
  EXPECT_TRUE(restart->ActiveSelf());
}

// The time scale follows (1 + 2t/5)·e^(-2t/5): below 0.05 after about 11.9 s, below 0.5 after 4.2 s.
INSTANTIATE_TEST_SUITE_P(Thresholds, WaterStop,
                         ::testing::Values(StopCase{"Default", 0.05f, 11.88f}, StopCase{"Half", 0.5f, 4.2f}),
                         CaseName());

// ---- traffic ------------------------------------------------------------------------------------------

class Traffic : public Hazards {
protected:
  // Bit 8 is the sole one in the sensor's mask, and Obstacle uses this layer unless told
  // otherwise.
  static constexpr int kObstacleLayer = 8;

  /// A car on a straight path along +z at 5 m/s, its sensor 2 m across, 2–4 m ahead.
  eng::PathFollower& Car() {
    eng::SceneObject& route = rt().CreateObject("Route");
    eng::WaypointPath& path = route.Add<eng::WaypointPath>();
    rt().CreateObject("A", &route).SetPosition({0, 0, 0});
    // 300 m at 5 m/s last a minute, far longer than these tests run, so the end of the path plays
    // no part.
    rt().CreateObject("B", &route).SetPosition({0, 0, 300});
    eng::SceneObject& car = rt().CreateObject("Traffic");
    eng::RigidBody& body = car.Add<eng::RigidBody>();
    body.isKinematic = true;
    eng::PathFollower& f = car.Add<eng::PathFollower>();
    f.path = &path;
    f.speed = 5;
    f.orientToPath = false;
    // Zone sets a world position. The car still stands at the origin, so this is also the offset
    // from the car, and as its child the sensor rides ahead of it.
    eng::SceneObject& sensor = Zone("Sensor", {0, 0, 3}, {2, 2, 2}, true, &car);
    sensor.Add<TrafficCollision>().collisionMask = 1u << kObstacleLayer;
    return f;
  }
  eng::SceneObject& Obstacle(const std::string& name, eng::Vec3 at, int layer = kObstacleLayer) {
    eng::SceneObject& o = rt().CreateObject(name);
    o.SetLayer(layer);
    o.SetPosition(at);
    o.Add<eng::BoxCollider>().size = {0.5f, 0.5f, 0.5f};
    return o;
  }
  // Off to the side and behind the start, where a car driving along +z does not meet it again.
  static void Away(eng::SceneObject& o) { o.SetPosition({50, 0, -50}); }
};

// The sensor has to go by the last obstacle still inside, not by the first to leave: with two
// held, taking one away must not start the two-second wait.
TEST_F(Traffic, StandsUntilTwoSecondsAfterTheLastObstacleLeaves) {
  eng::PathFollower& car = Car();
  eng::SceneObject& first = Obstacle("First", {0, 0, 3});
  // Half a metre across and centred at z 3.5, it fills 3.25 to 3.75 and so lies fully within the
  // sensor's 2 to 4 m.
  eng::SceneObject& second = Obstacle("Second", {0.5f, 0, 3.5f});
  Obstacle("Scenery", {-0.5f, 0, 3}, 0);  // not on the mask: never holds the car
  Run(1);
  EXPECT_TRUE(car.IsPaused());
  // The obstacle is there from the start, so the car must be held before it covers any ground.
  EXPECT_NEAR(car.Distance(), 0, 1e-4);
  Away(first);
  // Longer than the two-second wait, so a wait wrongly begun when the first obstacle left would
  // show as a moving car.
  Run(3);
  EXPECT_TRUE(car.IsPaused());
  Away(second);
  // Together with the 0.2 s below this brackets the wait: still standing after 2.0 s, driving by
  // 2.2 s.
  Run(2.0f);
  EXPECT_TRUE(car.IsPaused());
  Run(0.2f);
  EXPECT_FALSE(car.IsPaused());
  Run(1);
  EXPECT_GT(car.Distance(), 4.0f);
}

// The obstacle comes back after 1 s of the wait. The 3 s that follow outlast the remaining second,
// so a wait left running would release the car; once the obstacle leaves again, the full two
// seconds count anew.
TEST_F(Traffic, AnObstacleArrivingDuringTheWaitKeepsItStanding) {
  eng::PathFollower& car = Car();
  eng::SceneObject& obstacle = Obstacle("Obstacle", {0, 0, 3});
  Run(0.5f);
  Away(obstacle);
  Run(1);
  obstacle.SetPosition({0, 0, 3.5f});
  Run(3);
  EXPECT_TRUE(car.IsPaused());
  Away(obstacle);
  Run(2.0f);
  EXPECT_TRUE(car.IsPaused());
  Run(0.2f);
  EXPECT_FALSE(car.IsPaused());
}

TEST_F(Traffic, WheelsSpinWithTheCarOnlyWhileSeen) {
  // Whether a wheel is seen is decided while rendering, so a renderer and a camera are needed even
  // though nothing is drawn.
  eng::InstallRenderer(rt(), eng::CreateNullRenderer({64, 64}));
  eng::Camera& cam = rt().CreateObject("Camera").Add<eng::Camera>();
  eng::SceneObject& route = rt().CreateObject("Route");
  eng::WaypointPath& path = route.Add<eng::WaypointPath>();
  // The path starts 10 m in front of the camera, which looks along +z from the origin, so the
  // wheel is in view at first.
  rt().CreateObject("A", &route).SetPosition({0, 0, 10});
  rt().CreateObject("B", &route).SetPosition({0, 0, 300});
  eng::SceneObject& car = rt().CreateObject("Traffic");
  eng::PathFollower& f = car.Add<eng::PathFollower>();
  f.path = &path;
  f.speed = 4;
  f.orientToPath = false;
  eng::SceneObject& wheel = rt().CreateObject("Wheel", &car);
  eng::shapes::Box(wheel.Add<eng::MeshFilter>().OwnMesh(), {0.6f, 0.6f, 0.6f});
  wheel.Add<eng::MeshRenderer>();
  TrafficWheel& spin = wheel.Add<TrafficWheel>();
  spin.wheelDirection = {1, 0, 0};
  // Deliberately wrong: after one step the wheel must have taken the 4 m/s of the path follower
  // instead.
  spin.speed = 99;
  Steps(1);
  EXPECT_EQ(spin.speed, 4.0f);
  // One second turns it 4 × 50 degrees about its own x axis.
  const eng::Quat before = wheel.LocalRotation();
  Steps(50);
  // Multiplying by the inverse of the old rotation leaves the turn in the wheel's own frame.
  // Comparing a turned vector avoids the sign of quaternions, where q and -q are the same
  // rotation.
  const eng::Vec3 up = (before.Inverse() * wheel.LocalRotation()) * eng::Vec3::Up();
  const eng::Vec3 expected = eng::Quat::AngleAxis(200, {1, 0, 0}) * eng::Vec3::Up();
  EXPECT_NEAR((up - expected).Length(), 0, 1e-3);
  f.Pause(0);
  const eng::Quat held = wheel.LocalRotation();
  Steps(10);
  // The paused car must leave the wheel exactly where it was, so no tolerance is given.
  EXPECT_EQ(wheel.LocalRotation(), held);
  f.Resume();
  cam.Owner().SetLocalEuler({0, 180, 0});  // looking away
  Steps(2);
  // Out of view the component switches itself off, and being seen again has to switch it back on,
  // as the lines after the camera's return check.
  EXPECT_FALSE(spin.Enabled());
  const eng::Quat unseen = wheel.LocalRotation();
  Steps(10);
  EXPECT_EQ(wheel.LocalRotation(), unseen);
  cam.Owner().SetLocalEuler({0, 0, 0});
  Steps(2);
  EXPECT_TRUE(spin.Enabled());
  EXPECT_NE(wheel.LocalRotation(), unseen);
}

// ---- traffic-light pole -------------------------------------------------------------------------------

/// Counts the contacts its object begins with one collider.
class ContactCounter : public eng::Component {
  ENG_TYPE(ContactCounter, eng::Component)
public:
  // Set by the test before the first run-up; contacts with the ground or other colliders are not
  // counted.
  eng::Collider* with = nullptr;
  int begins = 0;
  void OnContactBegin(const eng::Contact& c) override {
    if (c.other.get() == with) ++begins;
  }
  static void Describe(eng::TypeBuilder<ContactCounter>&) {}
};

struct PoleCase {
  const char* name;
  const char* hitterTag;
  // Rigid bodies expected on the pole after both hits: 1 if it was loosened, 0 if it still stands
  // fixed.
  size_t bodies;
};

class Pole : public Hazards, public ::testing::WithParamInterface<PoleCase> {};

// The pole starts as a bare collider, and being loosened shows as a rigid body added to it. Two
// run-ups tell a single loosening from one that adds a body at each hit.
TEST_P(Pole, TheFirstHitByThePlayerLoosensItOnce) {
  Ground();
  eng::SceneObject& pole = rt().CreateObject("Pole");
  pole.SetPosition({0, 1.5f, 0});
  eng::BoxCollider& poleBox = pole.Add<eng::BoxCollider>();
  poleBox.size = {0.3f, 3, 0.3f};
  svetofor& light = pole.Add<svetofor>();
  eng::SceneObject& hitter = rt().CreateObject("Hitter");
  hitter.SetTag(GetParam().hitterTag);
  eng::RigidBody& body = hitter.Add<eng::RigidBody>();
  body.mass = 300;
  hitter.Add<eng::BoxCollider>();
  ContactCounter& counter = hitter.Add<ContactCounter>();
  counter.with = &poleBox;
  for (int hit = 0; hit < 2; ++hit) {
    // Read anew for each run-up, because a loosened pole does not stay where the first hit found
    // it.
    const eng::Vec3 target = pole.Position();
    hitter.SetPosition({target.x - 3, 0.6f, target.z});
    // 3 m at 8 m/s take under 0.4 s, so the hit falls well within the second that follows.
    body.SetVelocity({8, 0, 0});
    body.SetAngularVelocity({});
    Run(1);
    hitter.SetPosition({0, 0.6f, 40});  // clear of the pole before the next run-up
    body.SetVelocity({});
    Run(0.5f);
  }
  // Proves that the pole really was struck again; without it a missed second run-up would pass as
  // a pole loosened once.
  EXPECT_GE(counter.begins, 2);  // a glancing hit may touch more than once
  EXPECT_EQ(pole.GetAll<eng::RigidBody>().size(), GetParam().bodies);
  EXPECT_EQ(light.triggered, GetParam().bodies == 1);
}

INSTANTIATE_TEST_SUITE_P(Hitters, Pole,
                         ::testing::Values(PoleCase{"Player", "Player", 1}, PoleCase{"Other", "Untagged", 0}),
                         CaseName());

// ---- sensors ------------------------------------------------------------------------------------------

struct TagCase {
  const char* name;
  const char* tagName;
  const char* visitorTag;
  bool shown;
};

class TaggedZone : public Hazards, public ::testing::WithParamInterface<TagCase> {};

// Both panels start shown, so their being hidden before the visitor arrives is the zone's doing.
// The visitor then enters, leaves and enters again, to check that leaving hides them and that
// disabling does too.
TEST_P(TaggedZone, ShowsItsObjectsOnlyForItsTag) {
  const TagCase& c = GetParam();
  eng::SceneObject& a = Panel("A", true);
  eng::SceneObject& b = Panel("B", true);
  eng::SceneObject& zone = Zone("Zone", {0, 0, 0}, {4, 4, 4});
  TriggeredObject& t = zone.Add<TriggeredObject>();
  t.triggeredObjects = {&a, &b};
  t.tagName = c.tagName;
  eng::SceneObject& visitor = Mover("Visitor", {0, 0, 30}, 0, c.visitorTag);
  Steps(2);
  EXPECT_FALSE(a.ActiveSelf());
  EXPECT_FALSE(b.ActiveSelf());
  visitor.SetPosition({});
  Steps(2);
  EXPECT_EQ(a.ActiveSelf(), c.shown);
  EXPECT_EQ(b.ActiveSelf(), c.shown);
  visitor.SetPosition({0, 0, 30});
  Steps(2);
  EXPECT_FALSE(a.ActiveSelf());
  visitor.SetPosition({});
  Steps(2);
  // The visitor is still inside and no step follows: disabling alone must hide the panels.
  t.SetEnabled(false);
  EXPECT_FALSE(a.ActiveSelf());
  EXPECT_FALSE(b.ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(Tags, TaggedZone,
                         ::testing::Values(TagCase{"DefaultTagPlayer", "Player", "Player", true},
                                           TagCase{"CustomTagIgnoresPlayer", "Pickup", "Player", false},
                                           TagCase{"CustomTagItsOwn", "Pickup", "Pickup", true}),
                         CaseName());

// The state is renewed by colliders that stay and cleared by one that leaves, so it can drop for a
// moment while another is still inside. The event is separate and is raised on entry.
TEST_F(Hazards, DetectorReportsEntriesAndOneLeavingClearsItsState) {
  eng::SceneObject& zone = Zone("Detector", {0, 0, 0}, {4, 4, 4});
  CollisionDetector& d = zone.Add<CollisionDetector>();
  d.collisionMask = ~(1u << 5);
  std::vector<std::string> heard;
  eng::Subscription token = d.onCollide.Connect([&](eng::Collider& c) { heard.push_back(c.Owner().Name()); });
  eng::SceneObject& first = Mover("First", {-1, 0, 0});
  Mover("Second", {1, 0, 0});
  Mover("Masked", {0, 1, 0}, 5);
  Steps(1);
  EXPECT_FALSE(d.IsCollided());  // entering raises the event; staying sets the state
  Steps(1);
  EXPECT_TRUE(d.IsCollided());
  // Both movers enter in the same step, and the order in which they are reported is not part of
  // what is tested.
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, (std::vector<std::string>{"First", "Second"}));
  first.SetActive(false);  // its leaving is heard at once
  EXPECT_FALSE(d.IsCollided());
  Steps(1);
  EXPECT_TRUE(d.IsCollided());  // the second is still inside
  // The first release ends the subscription and says so; a second finds nothing left to end.
  EXPECT_TRUE(token.Release());
  EXPECT_FALSE(token.Release());
  first.SetActive(true);
  Steps(2);
  // The first mover has entered again, but after the release nobody listens, so the list keeps its
  // two names.
  EXPECT_EQ(heard.size(), 2u);
  d.SetEnabled(false);
  EXPECT_FALSE(d.IsCollided());
}

// A group without detectors counts as collided, as a condition over none holds. With two, one
// mover is not enough, and a mover leaving either zone ends the state.
TEST_F(Hazards, GroupIsCollidedWhenEveryDetectorIs) {
  ColliderGroup& empty = rt().CreateObject("Empty").Add<ColliderGroup>();
  EXPECT_TRUE(empty.IsCollided());
  // Kept inactive until the child and its detector exist, so that the group finds both detectors
  // when it wakes.
  eng::SceneObject& root = Zone("Group", {0, 0, 0}, {2, 2, 2}, false);
  root.Add<CollisionDetector>();
  // The zones are 2 m wide and 10 m apart, so one mover cannot touch both.
  Zone("Child", {10, 0, 0}, {2, 2, 2}, true, &root).Add<CollisionDetector>();
  ColliderGroup& group = root.Add<ColliderGroup>();
  root.SetActive(true);
  ASSERT_EQ(group.detectors.size(), 2u);
  Mover("InRoot", {0, 0, 0});
  Steps(2);
  EXPECT_FALSE(group.IsCollided());
  eng::SceneObject& inChild = Mover("InChild", {10, 0, 0});
  Steps(2);
  EXPECT_TRUE(group.IsCollided());
  inChild.SetPosition({10, 0, 30});
  Steps(2);
  EXPECT_FALSE(group.IsCollided());
}

}  // namespace
}  // namespace vehicletest
