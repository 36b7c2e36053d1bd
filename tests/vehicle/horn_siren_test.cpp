// The horn, the siren beacon and its pick-up, and the shared background music manager.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/material.h"
#include "engine/render_components.h"
#include "flow/GameController3.h"
#include "flow/GuiController3.h"
#include "support/test_support.h"
#include "vehicle/HornSiren.h"
#include "vehicle_fixture.h"

namespace vehicletest {
namespace {

using testsupport::CaseName;
using testsupport::PrintTo;

// ---- Blinker ----------------------------------------------------------------------------------------

class BlinkerTest : public VehicleTest {
protected:
  // The blinker is added to an active object and so is enabled once before its fields are set.
  // Tests that need the siren from the start switch it off and on again to repeat the set-up.
  BlinkerTest() {
    beacon = &rt().CreateObject("Beacon");
    renderer = &beacon->Add<eng::MeshRenderer>();
    lamp = &beacon->Add<eng::Light>();
    blinker = &beacon->Add<Blinker>();
    blinker->blinkOn = &on;
    blinker->blinkOff = &off;
    blinker->light = lamp;
    blinker->sirenClip = "Sounds/siren";
    blinker->interval = 0.5f;
    blinker->lightIntensity = 2;
  }
  /// Frames of exactly 1/8 s, so phases of 0.5 s end on a frame.
  void Frames(int n) {
    // 0.125 is exact in binary, so four frames add up to 0.5 without rounding and a phase cannot
    // slip by a frame.
    for (int i = 0; i < n; ++i) rt().Frame(0.125);
  }
  // The fixture adds no audio source, so one found here was put there by the blinker.
  eng::AudioSource* Sound() const { return beacon->Get<eng::AudioSource>(); }
  // Material and lamp must agree. If just one of them has switched, neither Lit nor Dark holds and
  // the test fails.
  bool Lit() const { return renderer->SharedMaterial() == &on && lamp->intensity == 2; }
  bool Dark() const { return renderer->SharedMaterial() == &off && lamp->intensity == 0; }

  eng::Material on, off;
  eng::SceneObject* beacon = nullptr;
  eng::MeshRenderer* renderer = nullptr;
  eng::Light* lamp = nullptr;
  Blinker* blinker = nullptr;
};

TEST_F(BlinkerTest, AlternatesLitAndDarkPhasesOfItsInterval) {
  blinker->SetEnabled(false);
  blinker->SetEnabled(true);  // the fields are set now: this enable sounds the siren
  ASSERT_NE(Sound(), nullptr);
  EXPECT_TRUE(Sound()->IsPlaying());
  EXPECT_TRUE(Sound()->loop);
  EXPECT_EQ(Sound()->clip, "Sounds/siren");
  EXPECT_TRUE(lamp->Enabled());
  // Phase by phase: dark for the first interval, then lit, then dark again.
  const bool lit[] = {false, false, false, true, true, true, true, false, false, false, false, true};
  // Frame 4 ends at 4 × 0.125 = 0.5 s and turns the beacon on, frame 8 at 1.0 s turns it off, and
  // frame 12 at 1.5 s turns it on again.
  for (int frame = 1; frame <= 12; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    Frames(1);
    EXPECT_EQ(blinker->blink, lit[frame - 1]);
    EXPECT_TRUE(lit[frame - 1] ? Lit() : Dark());
  }
}

// Disabling has to work from the lit phase, where there is something to put out.
TEST_F(BlinkerTest, DisabledItIsDarkAndSilent) {
  blinker->SetEnabled(false);
  blinker->SetEnabled(true);
  Frames(4);
  ASSERT_TRUE(Lit());
  blinker->SetEnabled(false);
  EXPECT_TRUE(Dark());
  EXPECT_FALSE(Sound()->IsPlaying());
  EXPECT_FALSE(lamp->Enabled());
  // One second, two whole intervals: a blinker still counting would have lit up on the way.
  Frames(8);
  EXPECT_TRUE(Dark());
}

TEST_F(BlinkerTest, OnOffTogglesTheSiren) {
  Frames(4);
  // Without the off and on of the other tests the siren has not been sounded yet, so the first
  // OnOff turns it on and the second turns it off.
  ASSERT_FALSE(blinker->enable);
  blinker->OnOff();
  EXPECT_TRUE(blinker->enable);
  ASSERT_NE(Sound(), nullptr);
  EXPECT_TRUE(Sound()->IsPlaying());
  blinker->OnOff();
  EXPECT_FALSE(blinker->enable);
  EXPECT_FALSE(Sound()->IsPlaying());
  EXPECT_TRUE(Dark());
}

// ---- Horn -------------------------------------------------------------------------------------------

TEST_F(VehicleTest, HornSoundsWhileHeldAndTakesACustomClipUntilReset) {
  eng::SceneObject& car = rt().CreateObject("Car");
  Horn& horn = car.Add<Horn>();
  horn.defaultHorn = "Sounds/horn";
  // The default clip was set after Add had already run the set-up, so the horn is enabled anew to
  // pick it up.
  horn.SetEnabled(false);
  horn.SetEnabled(true);
  eng::AudioSource* source = car.Get<eng::AudioSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(horn.Source(), source);
  EXPECT_EQ(source->clip, "Sounds/horn");
  Steps(2);
  EXPECT_FALSE(horn.IsPlaying()) << "the horn never sounds by itself";

  horn.PlayHorn();
  EXPECT_TRUE(horn.IsPlaying());
  EXPECT_TRUE(source->loop);
  Steps(10);
  EXPECT_TRUE(horn.IsPlaying()) << "held: it keeps sounding";
  horn.StopHorn();
  EXPECT_FALSE(horn.IsPlaying());
  // Stopping also undoes the looping that PlayHorn switched on, so the source is left as it was
  // found.
  EXPECT_FALSE(source->loop);

  horn.SetCustomHorn("Sounds/siren");
  horn.PlayHorn();
  EXPECT_EQ(source->clip, "Sounds/siren");
  EXPECT_TRUE(horn.IsPlaying());
  horn.StopHorn();
  // The custom clip outlasts PlayHorn and StopHorn; Reset is what brings defaultHorn back.
  horn.Reset();
  EXPECT_EQ(source->clip, "Sounds/horn");
  // Changing clips goes through the one source. A second one would let two horns sound at once.
  EXPECT_EQ(car.GetAll<eng::AudioSource>().size(), 1u);
}

TEST_F(VehicleTest, HornUsesTheSourceAlreadyOnItsObject) {
  eng::SceneObject& car = rt().CreateObject("Car");
  eng::AudioSource& own = car.Add<eng::AudioSource>();
  own.clip = "Sounds/click";
  // Set to true so that the horn's clearing of it can be seen.
  own.loop = true;
  Horn& horn = car.Add<Horn>();
  EXPECT_EQ(horn.Source(), &own);
  EXPECT_EQ(own.clip, "");  // the scene's default horn, empty here
  EXPECT_FALSE(own.loop);
  EXPECT_EQ(car.GetAll<eng::AudioSource>().size(), 1u);
}

// ---- Siren ------------------------------------------------------------------------------------------

class SirenTest : public VehicleTest {
protected:
  // The car stands away from the origin, so a local spot mistaken for a world position shows, and
  // the beacon is turned by 30 degrees so that a lost rotation shows.
  SirenTest() {
    car = &rt().CreateObject("Car");
    car->SetPosition({100, 0, 0});
    beaconObject = &rt().CreateObject("Beacon", car);
    beaconObject->SetLocalEuler({0, 30, 0});
    beacon = &beaconObject->Add<Blinker>();
    beacon->sirenClip = "Sounds/siren";
  }
  // Spots and beacon are filled in after Add, so the component is switched off and on at the end
  // to run its set-up with them. An empty list gives a siren with nowhere to mount.
  Siren& AddSiren(std::vector<eng::Vec3> spots) {
    Siren& s = car->Add<Siren>();
    for (size_t i = 0; i < spots.size(); ++i) {
      eng::SceneObject& spot = rt().CreateObject("Spot" + std::to_string(i), car);
      spot.SetLocalPosition(spots[i]);
      s.spawnPositons.emplace_back(spot);
    }
    s.siren = beacon;
    s.SetEnabled(false);
    s.SetEnabled(true);
    return s;
  }
  bool Sounding() const {
    // No source yet counts as silent, since the beacon may never have been sounded.
    const eng::AudioSource* a = beaconObject->Get<eng::AudioSource>();
    return a && a->IsPlaying();
  }

  eng::SceneObject* car = nullptr;
  eng::SceneObject* beaconObject = nullptr;
  Blinker* beacon = nullptr;
};

// Spawning shows the beacon but neither lights nor sounds it; that is left to SetSirenActive.
TEST_F(SirenTest, StartsHiddenAndSpawnsDarkAtAMountingSpot) {
  Siren& siren = AddSiren({{0, 1.5f, 0.2f}, {0, 1.5f, -0.4f}});
  EXPECT_FALSE(beaconObject->ActiveSelf());
  EXPECT_FALSE(beacon->Enabled());
  EXPECT_FALSE(siren.Active());

  const eng::Quat rotation = beaconObject->Rotation();
  siren.Spawn();
  EXPECT_TRUE(beaconObject->ActiveSelf());
  EXPECT_FALSE(beacon->Enabled());
  EXPECT_FALSE(siren.Active());
  EXPECT_FALSE(Sounding());
  const eng::Vec3 p = beaconObject->Position();
  // Either spot will do, as the choice between them is not fixed. The first, {0, 1.5, 0.2} on a
  // car at x 100, is {100, 1.5, 0.2} in the world.
  const bool atSpot = (p - eng::Vec3{100, 1.5f, 0.2f}).Length() < 1e-4f || (p - eng::Vec3{100, 1.5f, -0.4f}).Length() < 1e-4f;
  EXPECT_TRUE(atSpot) << p.x << " " << p.y << " " << p.z;
  EXPECT_EQ(beaconObject->Rotation(), rotation);
}

TEST_F(SirenTest, ButtonLightsAndSilencesItUntilDetached) {
  Siren& siren = AddSiren({{0, 1.5f, 0}});
  siren.Spawn();
  // Asking for the opposite of the present state is how one button serves for both on and off.
  siren.SetSirenActive(!siren.Active());
  EXPECT_TRUE(siren.Active());
  EXPECT_TRUE(Sounding());
  siren.SetSirenActive(!siren.Active());
  EXPECT_FALSE(siren.Active());
  EXPECT_FALSE(Sounding());
  siren.SetSirenActive(true);
  // Called while the siren sounds: detaching must silence it as well as hide it, with no need to
  // switch it off first.
  siren.Detach();
  EXPECT_FALSE(beaconObject->ActiveSelf());
  EXPECT_FALSE(siren.Active());
  EXPECT_FALSE(Sounding());
}

// With no spot to choose from Spawn leaves the beacon hidden, and a later request to switch it on
// must have no effect either.
TEST_F(SirenTest, WithoutMountingSpotsItIsNeverShown) {
  Siren& siren = AddSiren({});
  siren.Spawn();
  EXPECT_FALSE(beaconObject->ActiveSelf());
  siren.SetSirenActive(true);
  EXPECT_FALSE(siren.Active());
  EXPECT_FALSE(Sounding());
}

// ---- the pick-up and its places ---------------------------------------------------------------------

TEST_F(VehicleTest, SirenSpherePlacesAreItsChildrenSwitchedOff) {
  // The children must exist before the component is added, because it gathers them and switches
  // them off right then, without a step.
  eng::SceneObject& root = rt().CreateObject("Places");
  const std::vector<eng::Vec3> spots = {{10, 0, 0}, {0, 0, 20}, {-30, 1, 0}};
  for (size_t i = 0; i < spots.size(); ++i) rt().CreateObject("P" + std::to_string(i), &root).SetPosition(spots[i]);
  SirenSpherePlace& places = root.Add<SirenSpherePlace>();
  ASSERT_EQ(places.places.size(), spots.size());
  for (const auto& p : places.places) EXPECT_FALSE(p->ActiveSelf());
  // Places are told apart by x + z, which gives 10, 20 and -30 here. Spots with equal sums would
  // be counted as one.
  std::set<float> seen;
  // With an even choice among three places, the chance that 200 draws miss one is vanishingly
  // small, so the test does not fail by luck.
  for (int i = 0; i < 200; ++i) {
    const eng::Vec3 at = places.GetRandomPlace();
    bool known = false;
    for (const eng::Vec3& s : spots) known = known || (at - s).Length() < 1e-4f;
    EXPECT_TRUE(known);
    seen.insert(at.x + at.z);
  }
  EXPECT_EQ(seen.size(), spots.size()) << "every place gets chosen";
}

/// A session with a HUD siren button, a pick-up at the origin and a box body to drive into it.
class PickUpTest : public VehicleTest {
protected:
  // The session, its HUD and the pick-up are wired by hand. The pick-up itself is given no link to
  // the session, so a collected siren showing the button tests that path as well.
  PickUpTest() {
    eng::SceneObject& main = rt().CreateObject("Main");
    main.SetTag("MAIN");
    session = &main.Add<GameController3>();
    GuiController3& gui = main.Add<GuiController3>();
    button = &rt().CreateObject("SirenButton");
    gui.sirenBtn = button;
    session->guiCtrl = &gui;
    sphere = &rt().CreateObject("SirenSphere");
    eng::SphereCollider& trigger = sphere->Add<eng::SphereCollider>();
    trigger.isTrigger = true;
    trigger.radius = 1;
    pickUp = &sphere->Add<SirenSphere>();
    Steps(1);  // started: the HUD hid the button
  }
  /// A box body that falls through the pick-up, touching it from the first step on.
  void Drop(int layer) {
    eng::SceneObject& box = rt().CreateObject("Box");
    box.SetLayer(layer);
    box.SetPosition(sphere->Position() + eng::Vec3{0, 0.5f, 0});
    box.Add<eng::BoxCollider>();
    box.Add<eng::RigidBody>().SetVelocity({0, -10, 0});
  }

  GameController3* session = nullptr;
  eng::SceneObject* button = nullptr;
  eng::SceneObject* sphere = nullptr;
  SirenSphere* pickUp = nullptr;
};

struct MaskCase {
  const char* name;
  // One bit for each layer. An empty mask collects nothing, not even layer 0, and layer 31 needs
  // the top bit, hence the unsigned type.
  uint32_t mask;
  int layer;
  bool collected;
};

class PickUpMask : public PickUpTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(PickUpMask, OnlyLayersInTheMaskCollect) {
  pickUp->collisionMask = GetParam().mask;
  // The button must be hidden beforehand, or its being shown afterwards would prove nothing.
  ASSERT_FALSE(button->ActiveSelf());
  Drop(GetParam().layer);
  Run(1);
  // Being collected switches the pick-up off and shows the button; a body on another layer must
  // change neither.
  EXPECT_EQ(!sphere->ActiveSelf(), GetParam().collected);
  EXPECT_EQ(button->ActiveSelf(), GetParam().collected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PickUpMask,
                         ::testing::Values(MaskCase{"EmptyMask", 0, 0, false},
                                           MaskCase{"LayerInMask", 1u << 8, 8, true},
                                           MaskCase{"OtherLayer", 1u << 8, 9, false},
                                           MaskCase{"TopLayer", 0xffffffffu, 31, true}),
                         CaseName());

// One minute is 60 s: the button is still there after 59.5 s and gone after 60.5 s, which leaves
// half a second on either side for the steps around the pick-up.
TEST_F(PickUpTest, OneMinuteGivesASixtySecondSiren) {
  pickUp->collisionMask = 1;
  pickUp->availableMinutes = 1;
  Drop(0);
  Steps(1);
  ASSERT_FALSE(sphere->ActiveSelf());
  ASSERT_TRUE(button->ActiveSelf());
  Run(59.5f);
  EXPECT_TRUE(button->ActiveSelf());
  Run(1);
  EXPECT_FALSE(button->ActiveSelf());
}

// A single place makes the random choice certain. The move comes with the first step, when the
// sphere starts.
TEST_F(VehicleTest, SirenSphereMovesToAPlaceAtStart) {
  eng::SceneObject& root = rt().CreateObject("Places");
  rt().CreateObject("Only", &root).SetPosition({40, 0.5f, -7});
  root.Add<SirenSpherePlace>();
  eng::SceneObject& sphere = rt().CreateObject("SirenSphere");
  sphere.Add<SirenSphere>();
  Steps(1);
  EXPECT_LT((sphere.Position() - eng::Vec3{40, 0.5f, -7}).Length(), 1e-4f);
}

// ---- StaticSoundManager -----------------------------------------------------------------------------

class MusicTest : public VehicleTest {
protected:
  const std::vector<std::string> kThree = {"Sounds/music", "Sounds/horn", "Sounds/siren"};

  // Activation at the end runs the manager's set-up, so sharing, overriding or replacing has
  // already happened on return. A manager that gives way may be destroyed in the next step, so
  // take a Ref to its object before stepping if it is needed later.
  StaticSoundManager& Manager(const std::string& name, std::vector<std::string> list,
                              void (*configure)(StaticSoundManager&) = nullptr) {
    eng::SceneObject& o = rt().CreateObject(name);
    o.SetActive(false);  // fields first, as a scene sets them before the set-up
    // The source must not start by itself, so that whatever plays was started by the manager.
    o.Add<eng::AudioSource>().playOnAwake = false;
    StaticSoundManager& m = o.Add<StaticSoundManager>();
    m.musicLoop = std::move(list);
    if (configure) configure(m);
    o.SetActive(true);
    return m;
  }
  static const std::string& Clip(const StaticSoundManager& m) { return m.Audio()->clip; }
};

// The first manager becomes the shared one and is kept across scenes. Its source plays a looping
// track, and the manager moves on when it finds the source silent, so a track that is still
// playing must be left alone.
TEST_F(MusicTest, FirstManagerIsSharedKeptAndPlaysTheFirstTrack) {
  StaticSoundManager& m = Manager("Music", kThree);
  EXPECT_EQ(StaticSoundManager::Instance(), &m);
  EXPECT_TRUE(rt().IsKept(m.Owner()));
  Steps(1);
  ASSERT_NE(m.Audio(), nullptr);
  EXPECT_TRUE(m.Audio()->IsPlaying());
  EXPECT_TRUE(m.Audio()->loop);
  EXPECT_EQ(Clip(m), "Sounds/music");
  Steps(5);
  EXPECT_EQ(m.Audio()->PlayCount(), 1) << "a looping track is not restarted";
}

// Two separate switches, stopSound and playOnAwake, must each keep a manager silent from the
// start.
TEST_F(MusicTest, NothingStartsWhenAskedNotTo) {
  StaticSoundManager& stopped = Manager("Stopped", kThree, [](StaticSoundManager& m) { m.stopSound = true; });
  Steps(3);
  EXPECT_FALSE(stopped.Audio()->IsPlaying());
  // The stopped manager is still alive; without this the next one would be a duplicate and not
  // become the shared instance.
  StaticSoundManager::ResetInstance();
  StaticSoundManager& quiet = Manager("Quiet", kThree, [](StaticSoundManager& m) { m.playOnAwake = false; });
  EXPECT_EQ(StaticSoundManager::Instance(), &quiet);
  Steps(3);
  EXPECT_FALSE(quiet.Audio()->IsPlaying());
}

TEST_F(MusicTest, ASecondManagerRemovesItselfAndTheMusicGoesOn) {
  StaticSoundManager& first = Manager("Music", kThree);
  Steps(2);
  StaticSoundManager& second = Manager("Music2", {"Sounds/click"});
  // A Ref turns false once its object is destroyed, while the plain reference must not be used
  // after that.
  eng::Ref<eng::SceneObject> secondObject = second.Owner();
  Steps(2);
  EXPECT_FALSE(secondObject) << "the duplicate is destroyed";
  EXPECT_EQ(StaticSoundManager::Instance(), &first);
  EXPECT_EQ(first.musicLoop, kThree);
  EXPECT_EQ(Clip(first), "Sounds/music");
  // The newcomer must not disturb the music, so the track has been started just once.
  EXPECT_EQ(first.Audio()->PlayCount(), 1);
}

// The newcomer gives its list and playOnAwake to the shared manager and is then destroyed. The old
// track keeps sounding while the index already points into the new list.
TEST_F(MusicTest, OverrideHandsItsListToTheSharedManager) {
  StaticSoundManager& first = Manager("Music", kThree);
  Steps(1);
  // Moves to entry 1, the horn, so that the index going back to 0 below is a visible change.
  first.PlayNext();  // somewhere into the old list
  const std::vector<std::string> fresh = {"Sounds/siren", "Sounds/click"};
  StaticSoundManager& second = Manager("Music2", fresh, [](StaticSoundManager& m) {
    m.overrideLoop = true;
    m.playOnAwake = false;
  });
  eng::Ref<eng::SceneObject> secondObject = second.Owner();
  EXPECT_EQ(first.musicLoop, fresh);
  EXPECT_FALSE(first.playOnAwake);
  EXPECT_EQ(first.currentSoundIndex, 0);
  Steps(1);
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(StaticSoundManager::Instance(), &first);
  EXPECT_EQ(Clip(first), "Sounds/horn") << "the playing track goes on";
  // A paused source counts as finished, so the next step moves on from index 0 to 1, which is the
  // click in the new list.
  first.Pause();
  Steps(1);
  EXPECT_EQ(Clip(first), "Sounds/click") << "next comes entry 1 of the new list";
  EXPECT_TRUE(first.Audio()->IsPlaying());
}

// With one entry the step on from index 0 wraps back to 0. The new clip is heard even though the
// index does not change.
TEST_F(MusicTest, OverrideWithOneClipPlaysItNext) {
  StaticSoundManager& first = Manager("Music", kThree);
  Steps(1);
  Manager("Music2", {"Sounds/click"}, [](StaticSoundManager& m) { m.overrideLoop = true; });
  Steps(1);
  first.Stop();
  Steps(1);
  EXPECT_EQ(Clip(first), "Sounds/click");
  EXPECT_EQ(first.currentSoundIndex, 0);
}

// The shared instance changes hands at once, on activation, while the old manager's object is gone
// after the next step. Unlike a first manager, the replacement is not kept across scenes.
TEST_F(MusicTest, DestroyInstanceReplacesTheSharedManager) {
  StaticSoundManager& first = Manager("Music", kThree);
  eng::Ref<eng::SceneObject> firstObject = first.Owner();
  Steps(1);
  StaticSoundManager& second = Manager("Music2", {"Sounds/click"}, [](StaticSoundManager& m) { m.destroyInstance = true; });
  EXPECT_EQ(StaticSoundManager::Instance(), &second);
  EXPECT_FALSE(rt().IsKept(second.Owner())) << "it goes with its scene";
  Steps(1);
  EXPECT_FALSE(firstObject);
  EXPECT_EQ(Clip(second), "Sounds/click");
}

// The shared pointer must be cleared along with the manager; otherwise it would dangle and the
// next manager would take itself for a duplicate.
TEST_F(MusicTest, ADestroyedManagerLeavesNoSharedInstance) {
  StaticSoundManager& m = Manager("Music", kThree);
  Steps(1);
  rt().Destroy(&m.Owner());
  Steps(1);
  EXPECT_EQ(StaticSoundManager::Instance(), nullptr);
  StaticSoundManager& next = Manager("Music2", {"Sounds/click"});
  EXPECT_EQ(StaticSoundManager::Instance(), &next);
}

// From entry 2 of three the next index is 3, which wraps to 0. Pausing then makes the following
// step play entry 1.
TEST_F(MusicTest, PlayNextWrapsAroundAndAPausedTrackMovesOn) {
  StaticSoundManager& m = Manager("Music", kThree);
  Steps(1);
  m.currentSoundIndex = 2;
  m.PlayNext();
  EXPECT_EQ(m.currentSoundIndex, 0);
  EXPECT_EQ(Clip(m), "Sounds/music");
  m.Pause();
  Steps(1);
  EXPECT_EQ(m.currentSoundIndex, 1);
  EXPECT_EQ(Clip(m), "Sounds/horn");
  EXPECT_TRUE(m.Audio()->IsPlaying());
  m.Reset();
  EXPECT_EQ(m.currentSoundIndex, 0);
}

// An empty list has no valid index. PlayNext leaves -1 and starts nothing, where a wrap by the
// list's size would divide by zero.
TEST_F(MusicTest, AnEmptyListPlaysNothing) {
  StaticSoundManager& m = Manager("Music", {});
  Steps(1);
  EXPECT_FALSE(m.Audio()->IsPlaying());
  m.PlayNext();
  EXPECT_EQ(m.currentSoundIndex, -1);
  EXPECT_FALSE(m.Audio()->IsPlaying());
}

}  // namespace
}  // namespace vehicletest
