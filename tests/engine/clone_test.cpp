// Copies of live objects and prefabs: reference remapping, fields before callbacks, and placement.
#include "engine_fixture.h"
#include "engine/reflect_codec.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;
using eng::Quat;
using eng::SceneObject;
using eng::Vec3;

// Writes a prefab whose Linker refers to the prefab's own child by path and to an asset by name,
// so that loading and cloning both have references to resolve.
class Cloning : public EngineTest {
public:
  Cloning() {
    // The prefab names this file as Data/Engine, without the resources folder and the extension.
    content.Write("resources/Data/Engine.json", R"({"asset": "TestAsset", "fields": {"title": "V8"}})");
    content.Write("resources/Cars/Sedan.json", R"({"objects": [{
      "name": "Sedan",
      "components": [
        {"type": "Linker", "fields": {"target": "/Sedan/Body", "value": 3, "asset": "Data/Engine"}},
        {"type": "Recorder", "fields": {"label": "Sedan"}}],
      "children": [{"name": "Body", "components": [{"type": "Recorder", "fields": {"label": "Body"}}]}]
    }]})");
  }
};

TEST_F(Cloning, ALiveObjectRemapsReferencesIntoItsSubtreeOnly) {
  // Track lies outside the car's subtree and is the counterpart to Wheel: references to it must
  // survive the copy unchanged.
  SceneObject& track = rt().CreateObject("Track");
  SceneObject& car = rt().CreateObject("Car");
  Recorder& wheel = Recorded("Wheel", &car);
  Linker& link = car.Add<Linker>();
  // Target, recorder and the first list entry point inside the subtree, other and the second entry
  // outside. The mixed list shows that remapping is decided per element, not per field.
  link.target = wheel.Owner();
  link.other = track;
  link.recorder = wheel;
  link.list = {wheel.Owner(), track};
  link.value = 7;
  content.Write("resources/Data/Fuel.json", R"({"asset": "TestAsset"})");
  link.asset = rt().Load<TestAsset>("Data/Fuel");
  // Empties the journal, so that what is read after the clone comes from the copy alone.
  TakeJournal();

  SceneObject* copy = rt().Clone(car);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, &car);
  SceneObject* copyWheel = copy->FindChild("Wheel");
  ASSERT_NE(copyWheel, nullptr);
  ASSERT_NE(copyWheel, &wheel.Owner());
  const Linker* copied = copy->Get<Linker>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->target.get(), copyWheel);
  EXPECT_EQ(copied->recorder.get(), copyWheel->Get<Recorder>());
  EXPECT_EQ(copied->other.get(), &track);
  ASSERT_EQ(copied->list.size(), 2u);
  EXPECT_EQ(copied->list[0].get(), copyWheel);
  EXPECT_EQ(copied->list[1].get(), &track);
  EXPECT_EQ(copied->asset.get(), link.asset.get());
  EXPECT_EQ(copied->value, 7);
  // The original is untouched, and the copy saw its own fields when it was set up.
  EXPECT_EQ(link.target.get(), &wheel.Owner());
  // The Linker writes its target during OnSetUp. Finding "own Wheel" here shows that the fields
  // were copied and remapped before the callback ran; checking the fields afterwards could not
  // show that order.
  const std::vector<std::string> j = TakeJournal();
  EXPECT_NE(std::find(j.begin(), j.end(), "Linker.OnSetUp target=own Wheel"), j.end()) << ::testing::PrintToString(j);
  // Track, Car and the copy, which becomes a root because no parent was passed. The two wheels are
  // children and do not count.
  EXPECT_EQ(rt().ActiveScene().Roots().size(), 3u);
}

TEST_F(Cloning, APrefabGivesSetUpCopiesAndStaysATemplate) {
  SceneObject* sedan = rt().LoadTemplate("Cars/Sedan");
  ASSERT_NE(sedan, nullptr);
  EXPECT_FALSE(sedan->ActiveInHierarchy());
  EXPECT_EQ(sedan->Path(), "prefab:Cars/Sedan");
  // A second load returns the same object, so a change made to the template would show in every
  // later clone.
  EXPECT_EQ(rt().LoadTemplate("Cars/Sedan"), sedan);
  EXPECT_TRUE(rt().Roots().empty());
  EXPECT_TRUE(TakeJournal().empty());  // templates are never set up

  SceneObject* a = rt().Clone(*sedan);
  SceneObject* b = rt().Clone(*sedan);
  ASSERT_TRUE(a && b);
  // Each Linker must find the Body of its own tree. A copy still pointing at the template's Body
  // would have a target that is inactive and not in the scene.
  EXPECT_EQ(a->Get<Linker>()->target.get(), a->FindChild("Body"));
  EXPECT_EQ(b->Get<Linker>()->target.get(), b->FindChild("Body"));
  EXPECT_EQ(sedan->Get<Linker>()->target.get(), sedan->FindChild("Body"));
  EXPECT_EQ(a->Get<Linker>()->value, 3);
  ASSERT_TRUE(a->Get<Linker>()->asset);
  EXPECT_EQ(a->Get<Linker>()->asset->title, "V8");
  // The exact order matters: a parent's components run in the order the prefab lists them, then
  // its child's, and the first copy is finished before the second starts.
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"Linker.OnSetUp target=own Body", "Sedan.OnSetUp", "Sedan.OnEnable",
                                                      "Body.OnSetUp", "Body.OnEnable",  //
                                                      "Linker.OnSetUp target=own Body", "Sedan.OnSetUp", "Sedan.OnEnable",
                                                      "Body.OnSetUp", "Body.OnEnable"}));

  // Destroying one copy must leave the template and the other copy whole. The frame gives any
  // deferred part of the destruction time to happen before the checks.
  rt().Destroy(a);
  Frames(1);
  EXPECT_EQ(rt().LoadTemplate("Cars/Sedan"), sedan);
  EXPECT_NE(sedan->FindChild("Body"), nullptr);
  EXPECT_EQ(b->Get<Linker>()->target.get(), b->FindChild("Body"));
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(Cloning, AnInactiveOriginalGivesAnInactiveCopy) {
  Recorder& hidden = Recorded("Template");
  hidden.Owner().SetActive(false);
  TakeJournal();
  // The copy takes over the inactive state, so its set-up waits until the first activation, which
  // then runs OnSetUp before OnEnable.
  SceneObject* copy = rt().Clone(hidden.Owner());
  EXPECT_FALSE(copy->ActiveSelf());
  EXPECT_TRUE(TakeJournal().empty());
  copy->SetActive(true);
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"Template.OnSetUp", "Template.OnEnable"}));
}

// The expected position is given both relative to the parent and in the world, since a mix-up of
// the two shows only under a parent that is moved and turned.
struct PlacementCase {
  std::string name;
  bool underParent;
  bool placed;  // the overload with a position and rotation
  Vec3 local;
  Vec3 world;
};

class ClonePlacement : public EngineTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(ClonePlacement, IsLocalToTheNewParent) {
  const PlacementCase& c = GetParam();
  SceneObject& holder = rt().CreateObject("Holder");
  // The holder is moved by 10 along x and turned by 90 degrees about y, so a local (x, y, z) lands
  // at (10 + z, y, -x) in the world. The box at (1, 2, 3) thus ends at (13, 2, -1), and the
  // placement (5, 0, 0) at (10, 0, -5).
  holder.SetLocalPosition({10, 0, 0});
  holder.SetLocalEuler({0, 90, 0});
  SceneObject& box = rt().CreateObject("Box");
  box.SetLocalPosition({1, 2, 3});
  const Quat turned = Quat::FromEuler({0, 180, 0});
  SceneObject* parent = c.underParent ? &holder : nullptr;

  // Without a placement the copy keeps the box's local position; with one, the given position
  // replaces it and is read as local to the parent too.
  SceneObject* copy = c.placed ? rt().Clone(box, {5, 0, 0}, turned, parent) : rt().Clone(box, parent);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Parent(), parent);
  EXPECT_EQ(copy->OwnerScene(), &rt().ActiveScene());
  const Vec3 local = copy->LocalPosition(), world = copy->Position();
  EXPECT_NEAR((local - c.local).Length(), 0, 1e-4f) << local.x << ", " << local.y << ", " << local.z;
  EXPECT_NEAR((world - c.world).Length(), 0, 1e-4f) << world.x << ", " << world.y << ", " << world.z;
  if (c.placed) {
    // Rotations are compared by the direction they turn forward to, because a quaternion and its
    // negative stand for the same rotation and would differ member by member.
    EXPECT_NEAR((copy->LocalRotation() * Vec3::Forward() - turned * Vec3::Forward()).Length(), 0, 1e-4f);
  }
}

// The four rows cross the two flags, with and without a parent and a placement.
INSTANTIATE_TEST_SUITE_P(Overloads, ClonePlacement,
                         ::testing::Values(PlacementCase{"AsARoot", false, false, {1, 2, 3}, {1, 2, 3}},
                                           PlacementCase{"UnderAParent", true, false, {1, 2, 3}, {13, 2, -1}},
                                           PlacementCase{"AtAPlacement", false, true, {5, 0, 0}, {5, 0, 0}},
                                           PlacementCase{"AtAPlacementUnderAParent", true, true, {5, 0, 0}, {10, 0, -5}}),
                         CaseName());

}  // namespace
}  // namespace enginetest
