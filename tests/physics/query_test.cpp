// Ray and overlap queries: nearest and all hits, trigger flags, layer masks, scale, colliders on
// a body's children, triangle meshes, and changes made since the last step.
#include <algorithm>
#include <memory>

#include "physics/physics_fixture.h"

namespace physicstest {
namespace {

using enginetest::CaseName;
using enginetest::PrintTo;
using eng::SceneObject;
using eng::Vec3;
using Strings = std::vector<std::string>;

constexpr float kInf = eng::PhysicsWorld::kNoLimit;

/// Along +z from the origin: a trigger, a box, a box on layer 3, a box scaled ×2 on layer 5. Off
/// to the side, a body with a box child (layer 0) and a sphere child (layer 6) on the z axis of
/// x = 5, and a flat triangle mesh at x = 20, y = -2.
class Queries : public PhysicsTest {
public:
  // Front faces along the z axis, with 1 m boxes centred on their positions: Zone 2.5, Near 4.5,
  // Layer3 7.5, Scaled 11. The cases below take their distances from these, so moving anything
  // here means recomputing them.
  Queries() {
    Box("Zone", {0, 0, 3}, 0).isTrigger = true;
    Box("Near", {0, 0, 5}, 0);
    Box("Layer3", {0, 0, 8}, 3);
    // Doubling the 1 m box about its centre makes it span z 11 to 13.
    Box("Scaled", {0, 0, 12}, 5).Owner().SetLocalScale({2, 2, 2});

    eng::RigidBody& car = Body("Car", {5, 0, 5});
    // Without this the car would drop during the step at the end, and its children would leave the
    // y = 0 line the rays follow.
    car.useGravity = false;
    SceneObject& door = rt().CreateObject("Door", &car.Owner());
    // Local to the car at z = 5: the door's centre lands at z = 4, and its 0.2 m thickness puts
    // the front at 3.9. The roof ends up at z = 6, its sphere starting at 5.5.
    door.SetLocalPosition({0, 0, -1});
    door.Add<eng::BoxCollider>().size = {1, 1, 0.2f};
    SceneObject& roof = rt().CreateObject("Roof", &car.Owner());
    roof.SetLocalPosition({0, 0, 1});
    roof.SetLayer(6);
    roof.Add<eng::SphereCollider>().radius = 0.5f;

    FlatMesh(ramp, 2);
    SceneObject& r = rt().CreateObject("Ramp");
    r.SetPosition({20, -2, 0});
    // The collider is handed a pointer to the fixture's own mesh, so `ramp` has to be filled first
    // and stay in place while queries run.
    r.Add<eng::MeshCollider>().mesh = &ramp;
    Steps(1);
  }

  // Returns the collider rather than the object, so a caller can set its fields directly or reach
  // the object through Owner().
  eng::BoxCollider& Box(const std::string& name, Vec3 at, int layer) {
    SceneObject& o = rt().CreateObject(name);
    o.SetPosition(at);
    o.SetLayer(layer);
    return o.Add<eng::BoxCollider>();
  }

  // Keeps the order of the hits, so comparing the result with a list also checks which collider
  // comes first.
  static Strings Names(const std::vector<eng::RaycastHit>& hits) {
    Strings out;
    for (const auto& h : hits) out.push_back(h.collider->Owner().Name());
    return out;
  }

  eng::Mesh ramp;
};

struct RayCase {
  const char* name;
  Vec3 origin, direction;
  float maxDistance;
  uint32_t mask;
  bool triggers;
  const char* nearest;  // "" for no hit
  // Like `normal`, not read when `nearest` is "".
  float distance;
  Vec3 normal;
  Strings all;
};

class Ray : public Queries, public ::testing::WithParamInterface<RayCase> {};

// Both queries get identical arguments, so the single hit has to agree with the front of the full
// list.
TEST_P(Ray, FindsTheNearestAndAllSorted) {
  const RayCase& c = GetParam();
  const auto hit = world.Raycast(c.origin, c.direction, c.maxDistance, c.mask, c.triggers);
  const auto all = world.RaycastAll(c.origin, c.direction, c.maxDistance, c.mask, c.triggers);
  EXPECT_EQ(Names(all), c.all);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.distance < b.distance; }));
  // For an expected miss the list was already compared with an empty one above; nothing further
  // may be read from `hit`.
  if (std::string(c.nearest).empty()) {
    EXPECT_FALSE(hit.has_value());
    return;
  }
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider->Owner().Name(), c.nearest);
  EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
  // The distance is in metres whatever the direction's length. The ramp case casts along (0, -2,
  // 0) from y = 5: 7 m gives y = -2, where the unnormalized vector would give -9.
  EXPECT_NEAR((hit->point - (c.origin + c.direction.Normalized() * c.distance)).Length(), 0, 1e-3f);
  // For unit normals, a dot product above 0.999 allows a tilt of about 2.5 degrees.
  EXPECT_GT(hit->normal.Dot(c.normal), 0.999f);
  EXPECT_EQ(hit->isTrigger, hit->collider->isTrigger);
  // The free-standing boxes have no body, so both sides are null there; Door and Roof must report
  // the body on their parent.
  EXPECT_EQ(hit->rigidBody.get(), hit->collider->AttachedRigidBody());
  // Stops here on an empty list, since front() on an empty vector is undefined.
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front().collider, hit->collider);
}

// Valid for n from 0 to 31. Layer(3) is 8, and ~Layer(0) is every layer but the first.
constexpr uint32_t Layer(int n) { return 1u << n; }
const Vec3 kBack{0, 0, -1};

INSTANTIATE_TEST_SUITE_P(
    Casts, Ray,
    ::testing::Values(
        RayCase{"EverythingOnTheWay", {0, 0, 0}, {0, 0, 1}, kInf, eng::kAllLayers, true, "Zone", 2.5f, kBack,
                {"Zone", "Near", "Layer3", "Scaled"}},
        RayCase{"TriggersLeftOut", {0, 0, 0}, {0, 0, 1}, kInf, eng::kAllLayers, false, "Near", 4.5f, kBack,
                {"Near", "Layer3", "Scaled"}},
        RayCase{"OneLayer", {0, 0, 0}, {0, 0, 1}, kInf, Layer(3), true, "Layer3", 7.5f, kBack, {"Layer3"}},
        RayCase{"ScaledBox", {0, 0, 0}, {0, 0, 1}, kInf, Layer(5), true, "Scaled", 11, kBack, {"Scaled"}},
        RayCase{"TooShort", {0, 0, 0}, {0, 0, 1}, 2, eng::kAllLayers, true, "", 0, kBack, {}},
        RayCase{"EndsInsideTheBox", {0, 0, 0}, {0, 0, 1}, 4.7f, eng::kAllLayers, false, "Near", 4.5f, kBack, {"Near"}},
        RayCase{"ChildrenOfABody", {5, 0, 0}, {0, 0, 1}, kInf, eng::kAllLayers, true, "Door", 3.9f, kBack, {"Door", "Roof"}},
        RayCase{"ChildOnItsOwnLayer", {5, 0, 0}, {0, 0, 1}, kInf, Layer(6), true, "Roof", 5.5f, kBack, {"Roof"}},
        RayCase{"DownOntoATriangleMesh", {20, 5, 0}, {0, -2, 0}, kInf, eng::kAllLayers, true, "Ramp", 7, {0, 1, 0},
                {"Ramp"}}),
    CaseName());

struct OverlapCase {
  const char* name;
  Vec3 center;
  float radius;
  uint32_t mask;
  bool triggers;
  Strings found;  // sorted by name
};

class Overlap : public Queries, public ::testing::WithParamInterface<OverlapCase> {};

// Names are sorted because the query's order is not part of the test, but duplicates are kept: a
// collider returned twice fails the comparison.
TEST_P(Overlap, FindsEachOverlappingColliderOnce) {
  const OverlapCase& c = GetParam();
  Strings names;
  for (const auto& col : world.OverlapSphere(c.center, c.radius, c.mask, c.triggers)) names.push_back(col->Owner().Name());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, c.found);
}

// From z = 4, Zone's back face (3.5) and Near's front face (4.5) are both 0.5 m away, so radius
// 0.6 touches both and 0.4 neither. InsideOne reaches no face at all, which checks that boxes
// count as solid.
INSTANTIATE_TEST_SUITE_P(
    Spheres, Overlap,
    ::testing::Values(OverlapCase{"InsideOne", {0, 0, 5}, 0.2f, eng::kAllLayers, true, {"Near"}},
                      OverlapCase{"BetweenTwo", {0, 0, 4}, 0.6f, eng::kAllLayers, true, {"Near", "Zone"}},
                      OverlapCase{"TriggersLeftOut", {0, 0, 4}, 0.6f, eng::kAllLayers, false, {"Near"}},
                      OverlapCase{"ShortOfBoth", {0, 0, 4}, 0.4f, eng::kAllLayers, true, {}},
                      OverlapCase{"MaskedOut", {0, 0, 4}, 0.6f, ~Layer(0), true, {}},
                      OverlapCase{"ABodysChild", {5, 0, 4}, 0.2f, eng::kAllLayers, true, {"Door"}}),
    CaseName());

struct SweepCase {
  const char* name;
  Vec3 origin, direction;
  float radius, maxDistance;
  uint32_t mask;
  bool triggers;
  bool ignoreCar;     // pass the body "Car" as the caster's own
  const char* first;  // "" for no hit
  float distance;     // the centre's travel until it touches
  Vec3 point, normal;  // not checked at distance 0 (overlapping from the start)
};

class Sweep : public Queries, public ::testing::WithParamInterface<SweepCase> {};

// The casting body is passed as a pointer to leave out; null leaves nothing out.
TEST_P(Sweep, StopsTheSphereAtTheFirstSolidItTouches) {
  const SweepCase& c = GetParam();
  const eng::RigidBody* car = c.ignoreCar ? rt().FindByPath("/Car")->Get<eng::RigidBody>() : nullptr;
  const auto hit = world.SphereCast(c.origin, c.radius, c.direction, c.maxDistance, c.mask, c.triggers, car);
  if (std::string(c.first).empty()) {
    // The message reads `hit`, but gtest evaluates it only when the check fails, and then there is
    // a hit to read.
    EXPECT_FALSE(hit.has_value()) << "hit " << hit->collider->Owner().Name();
    return;
  }
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider->Owner().Name(), c.first);
  // The sweep closes in by steps: a few centimetres is what it promises.
  EXPECT_NEAR(hit->distance, c.distance, 0.03f);
  if (c.distance > 0) {
    EXPECT_NEAR((hit->point - c.point).Length(), 0, 0.05f);
    // Looser than for rays: 0.99 allows about 8 degrees.
    EXPECT_GT(hit->normal.Dot(c.normal), 0.99f);
  }
  EXPECT_EQ(hit->rigidBody.get(), hit->collider->AttachedRigidBody());
}

INSTANTIATE_TEST_SUITE_P(
    Spheres, Sweep,
    ::testing::Values(
        SweepCase{"TriggerFirst", {0, 0, 0}, {0, 0, 1}, 0.5f, kInf, eng::kAllLayers, true, false, "Zone", 2, {0, 0, 2.5f}, kBack},
        SweepCase{"TriggersLeftOut", {0, 0, 0}, {0, 0, 1}, 0.5f, kInf, eng::kAllLayers, false, false, "Near", 4, {0, 0, 4.5f}, kBack},
        // A ray along x = 0.8 passes beside the box; the sphere meets its edge.
        SweepCase{"WiderThanARay", {0.8f, 0, 0}, {0, 0, 1}, 0.5f, kInf, eng::kAllLayers, false, false, "Near", 4.1f, {0.5f, 0, 4.5f},
                  {0.6f, 0, -0.8f}},
        SweepCase{"OneLayer", {0, 0, 0}, {0, 0, 2}, 0.5f, kInf, Layer(3), true, false, "Layer3", 7, {0, 0, 7.5f}, kBack},
        SweepCase{"TooShort", {0, 0, 0}, {0, 0, 1}, 0.5f, 3.9f, eng::kAllLayers, false, false, "", 0, {}, {}},
        SweepCase{"ABodysChild", {5, 0, 0}, {0, 0, 1}, 0.3f, kInf, eng::kAllLayers, true, false, "Door", 3.6f, {5, 0, 3.9f}, kBack},
        SweepCase{"ThroughItsOwnBody", {5, 0, 0}, {0, 0, 1}, 0.3f, kInf, eng::kAllLayers, true, true, "", 0, {}, {}},
        SweepCase{"StartingInsideABox", {0, 0, 5}, {0, 0, 1}, 0.2f, kInf, eng::kAllLayers, false, false, "Near", 0, {}, {}}),
    CaseName());

// No step runs between the changes and the casts, so each query has to see the scene as code left
// it.
TEST_F(Queries, SeeWhatCodeChangedSinceTheLastStep) {
  eng::BoxCollider& late = Box("Late", {0, 0, 1}, 0);
  auto hit = world.Raycast({0, 0, 0}, {0, 0, 1}, kInf, eng::kAllLayers, false);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider.get(), &late);

  late.Owner().SetPosition({0, 0, 1.5f});
  // Centred at 1.5 and 2 m deep, the box spans z 0.5 to 2.5.
  late.size = {1, 1, 2};
  hit = world.Raycast({0, 0, 0}, {0, 0, 1}, kInf, eng::kAllLayers, false);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, 0.5f, 1e-3f);

  // `late` must not be used from here on. With triggers left out, the next thing on the ray is
  // Near, not Zone.
  rt().Destroy(&late.Owner());
  hit = world.Raycast({0, 0, 0}, {0, 0, 1}, kInf, eng::kAllLayers, false);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider->Owner().Name(), "Near");
}

}  // namespace
}  // namespace physicstest
