// The car light rig, the blinkers, the flickering lamp, the turn-signal zones and the spot picker.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/material.h"
#include "engine/render_components.h"
#include "engine/ui.h"
#include "support/test_support.h"
#include "vehicle/CarLights.h"
#include "vehicle_fixture.h"

namespace vehicletest {
namespace {

using testsupport::CaseName;
using testsupport::PrintTo;
using Indicator = CarController::IndicatorMode;

// ---- CarLights ------------------------------------------------------------------------------------

constexpr float kDelay = 1.0f;
constexpr float kAlphaOff = 0.4f, kAlphaOn = 0.9f;
// The alphas here, 0.1 to 0.4, all differ from kAlphaOn, so a button that copied a colour whole
// instead of taking its alpha from alphaBtnOn would fail the comparison with OnLook.
const eng::Color kLeftColor{0, 1, 0, 0.1f}, kRightColor{0, 0, 1, 0.2f}, kHazardColor{1, 0, 0, 0.3f},
    kFrontColor{1, 1, 0, 0.4f};

/// A car light rig with every part present: lamps with renderers, glow objects, spotlights and
/// HUD buttons, all as children of one object.
class LightRig : public VehicleTest {
protected:
  // Sets up the buttons, colours and four separate materials but no lamps, glows or beams. A test
  // adds those itself, through Complete() or one by one, before its first step, so the same
  // fixture serves both full and partial rigs. The materials are told apart by address, and the
  // names are just labels.
  LightRig() {
    on_.name = "on";
    povorot_.name = "povorot";
    stop_.name = "stop";
    off_.name = "off";
    car_ = &rt().CreateObject("Car");
    lights_ = &car_->Add<CarLights>();
    CarLights& l = *lights_;
    l.delay = kDelay;
    l.lightOnMaterial = &on_;
    l.lightOnMaterialPovorot = &povorot_;
    l.lightStopMaterial = &stop_;
    l.lightOffMaterial = &off_;
    l.alphaBtnOff = kAlphaOff;
    l.alphaBtnOn = kAlphaOn;
    l.leftLightColor = kLeftColor;
    l.rightLightColor = kRightColor;
    l.emergencyLightColor = kHazardColor;
    l.frontLightColor = kFrontColor;
    l.btnLeftLight = Button("BtnLeft");
    l.btnRightLight = Button("BtnRight");
    l.btnEmergencyLight = Button("BtnHazard");
    l.btnFrontLight = Button("BtnFront");
  }

  /// Gives the rig every lamp and glow object.
  void Complete() {
    // Everything added here starts dark: Lamp() gives the off material and Glow() an inactive
    // object. A part seen lit later was therefore lit by CarLights.
    CarLights& l = *lights_;
    l.backLeftLight = Lamp("BackLeft");
    l.frontLeftLight = Lamp("FrontLeft");
    l.backRightLight = Lamp("BackRight");
    l.frontRightLight = Lamp("FrontRight");
    l.rearLight = Lamp("Rear");
    l.stopLight = Lamp("Stop");
    l.frontLight = Lamp("Front");
    l.backLeftLightSprite = Glow("BackLeftGlow");
    l.frontLeftLightSprite = Glow("FrontLeftGlow");
    l.backRightLightSprite = Glow("BackRightGlow");
    l.frontRightLightSprite = Glow("FrontRightGlow");
    l.rearLightSprite = {Glow("RearGlow1"), Glow("RearGlow2")};
    l.stopLightSprite = {Glow("StopGlow1"), Glow("StopGlow2")};
    l.spotlight1 = Glow("Beam1");
    l.spotlight2 = Glow("Beam2");
  }

  // The renderer is needed because MaterialOf() reads the lamp's look through it without a null
  // check.
  eng::SceneObject* Lamp(const std::string& name) {
    eng::SceneObject& o = rt().CreateObject(name, car_);
    o.Add<eng::MeshRenderer>().SetSharedMaterial(&off_);
    return &o;
  }
  // Also stands in for the spotlight beams, since the tests judge both by their active flag.
  eng::SceneObject* Glow(const std::string& name) {
    eng::SceneObject& o = rt().CreateObject(name, car_);
    o.SetActive(false);
    return &o;
  }
  eng::ui::Image* Button(const std::string& name) {
    eng::ui::Image& image = rt().CreateObject(name, car_).Add<eng::ui::Image>();
    image.color = {0.5f, 0.5f, 0.5f, 0.5f};  // neither look, so start-up must set one
    return &image;
  }

  // Returns the shared material, so a test can compare it by pointer with the fixture's own four.
  // The lamp must be set and must have a MeshRenderer.
  static const eng::Material* MaterialOf(const eng::Ref<eng::SceneObject>& lamp) {
    return lamp->Get<eng::MeshRenderer>()->SharedMaterial();
  }
  // Keeps the red, green and blue and replaces the alpha: kLeftColor {0, 1, 0, 0.1} is expected on
  // the button as {0, 1, 0, 0.9}.
  static eng::Color OnLook(eng::Color c) { return {c.r, c.g, c.b, kAlphaOn}; }
  // White at alpha 0.4, the same for all four buttons whatever their lit colour.
  static eng::Color OffLook() { return {1, 1, 1, kAlphaOff}; }

  /// Whether one side's lamps, glow objects and button all show lit, or all show dark; fails
  /// when they disagree.
  bool SideLit(bool left) {
    const CarLights& l = *lights_;
    const auto& back = left ? l.backLeftLight : l.backRightLight;
    const auto& front = left ? l.frontLeftLight : l.frontRightLight;
    const auto& backGlow = left ? l.backLeftLightSprite : l.backRightLightSprite;
    const auto& frontGlow = left ? l.frontLeftLightSprite : l.frontRightLightSprite;
    const eng::Color button = (left ? l.btnLeftLight : l.btnRightLight)->color;
    // The back lamp decides the answer, and the front lamp, both glows and the button are then
    // checked against it. Needs a rig filled by Complete(), because every part of the side is
    // dereferenced.
    const bool lit = MaterialOf(back) == &povorot_;
    EXPECT_EQ(MaterialOf(front), lit ? &povorot_ : &off_) << (left ? "left" : "right");
    // Not being povorot_ does not yet mean dark: the lamp could carry the on or stop material, so
    // the off material is checked for separately.
    if (!lit) {
      EXPECT_EQ(MaterialOf(back), &off_) << (left ? "left" : "right");
    }
    EXPECT_EQ(backGlow->ActiveSelf(), lit) << (left ? "left" : "right");
    EXPECT_EQ(frontGlow->ActiveSelf(), lit) << (left ? "left" : "right");
    EXPECT_EQ(button, lit ? OnLook(left ? kLeftColor : kRightColor) : OffLook()) << (left ? "left" : "right");
    return lit;
  }

  eng::Material on_, povorot_, stop_, off_;
  eng::SceneObject* car_ = nullptr;
  CarLights* lights_ = nullptr;
};

// The rig has buttons but no lamps here, so start-up must also cope with that. The clip name is
// set before the first step because the audio source is looked for right after it.
TEST_F(LightRig, StartGivesEveryButtonTheOffLookAndAHornThatPlays) {
  lights_->horn = "Sounds/horn";
  Steps(1);
  for (const auto* b : {&lights_->btnLeftLight, &lights_->btnRightLight, &lights_->btnEmergencyLight,
                        &lights_->btnFrontLight})
    EXPECT_EQ((*b)->color, OffLook());
  eng::AudioSource* source = car_->Get<eng::AudioSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->clip, "Sounds/horn");
  // Five idle frames give a source that plays by itself the chance to show up before Horn() is
  // called.
  Steps(5);
  EXPECT_EQ(source->PlayCount(), 0) << "the horn sounds only when asked";
  lights_->Horn();
  EXPECT_EQ(source->PlayCount(), 1);
}

enum class Press { Left, Right, Hazard };

// One sequence of presses and the state expected after the last of them. The sides and the hazard
// flag are separate because hazard lights blink both sides, while a later left or right press
// keeps one side and clears the hazard flag.
struct IndicatorCase {
  const char* name;
  std::vector<Press> presses;  // 0.8 s apart: each lands in the lit half of the cycle
  bool left, right;            // which sides blink after the last press
  bool hazardOn;               // the hazard flag and its button's look after the last press
};

class LightRigIndicators : public LightRig, public ::testing::WithParamInterface<IndicatorCase> {};

// Time counts from the last press. With a delay of 1 s the samples fall at 0.24, 0.74, 1.24 and
// 1.74 s, inside the dark half 0 to 0.5, the lit half 0.5 to 1, and the same halves of the second
// cycle.
TEST_P(LightRigIndicators, BlinkDarkHalfFirstFromTheLastPress) {
  const IndicatorCase& c = GetParam();
  Complete();
  Steps(1);
  for (size_t i = 0; i < c.presses.size(); ++i) {
    // The wait comes before each press but the first, so no time passes between the last press and
    // the checks. At 0.8 s the earlier indicator is lit, and the next press has to darken it if
    // that side is to stop.
    if (i > 0) Run(0.8f);
    switch (c.presses[i]) {
      case Press::Left: lights_->OnLeftLight(); break;
      case Press::Right: lights_->OnRightLight(); break;
      case Press::Hazard: lights_->EmergencyLight(); break;
    }
  }
  // The flags are checked before another frame runs, so the press itself must set them. They stay
  // set through the dark half, unlike the lamps.
  EXPECT_EQ(lights_->leftLightOn, c.left);
  EXPECT_EQ(lights_->rightLightOn, c.right);
  EXPECT_EQ(lights_->emergencyLightOn, c.hazardOn);
  // Two whole cycles sampled inside each half: a blinking side is dark, lit, dark, lit; the other
  // stays dark throughout.
  const struct {
    float after;
    bool lit;
  } samples[] = {{0.24f, false}, {0.5f, true}, {0.5f, false}, {0.5f, true}};
  for (const auto& s : samples) {
    Run(s.after);
    SCOPED_TRACE(testing::Message() << "at " << rt().Time().time << " s");
    // A side that should not blink expects false at all four samples. After Left then Right, the
    // left side must therefore have gone dark though the second press caught it lit.
    EXPECT_EQ(SideLit(true), c.left && s.lit);
    EXPECT_EQ(SideLit(false), c.right && s.lit);
    // The hazard button does not blink with the lamps: it keeps one look through both halves of
    // the cycle.
    EXPECT_EQ(lights_->btnEmergencyLight->color, c.hazardOn ? OnLook(kHazardColor) : OffLook());
  }
}

// Beyond the single presses, the cases cover the same press again (stops), the other side
// (switches over), a side after hazard (leaves that side blinking alone) and hazard after a side
// (both blink).
INSTANTIATE_TEST_SUITE_P(
    Presses, LightRigIndicators,
    ::testing::Values(IndicatorCase{"Left", {Press::Left}, true, false, false},
                      IndicatorCase{"Right", {Press::Right}, false, true, false},
                      IndicatorCase{"LeftTwiceStops", {Press::Left, Press::Left}, false, false, false},
                      IndicatorCase{"LeftThenRight", {Press::Left, Press::Right}, false, true, false},
                      IndicatorCase{"RightThenLeft", {Press::Right, Press::Left}, true, false, false},
                      IndicatorCase{"Hazard", {Press::Hazard}, true, true, true},
                      IndicatorCase{"HazardThenLeft", {Press::Hazard, Press::Left}, true, false, false},
                      IndicatorCase{"HazardThenRight", {Press::Hazard, Press::Right}, false, true, false},
                      IndicatorCase{"HazardTwice", {Press::Hazard, Press::Hazard}, false, false, false},
                      IndicatorCase{"LeftThenHazard", {Press::Left, Press::Hazard}, true, true, true}),
    CaseName{});

// One method both lights and darkens, so the second call is checked to restore the lamp, both
// beams and the button. No frame runs between a call and its checks, so the change must be
// immediate.
TEST_F(LightRig, HeadlightsToggleLampBeamsAndButton) {
  Complete();
  Steps(1);
  lights_->FrontLight();
  EXPECT_EQ(MaterialOf(lights_->frontLight), &on_);
  EXPECT_TRUE(lights_->spotlight1->ActiveSelf());
  EXPECT_TRUE(lights_->spotlight2->ActiveSelf());
  EXPECT_EQ(lights_->btnFrontLight->color, OnLook(kFrontColor));
  lights_->FrontLight();
  EXPECT_EQ(MaterialOf(lights_->frontLight), &off_);
  EXPECT_FALSE(lights_->spotlight1->ActiveSelf());
  EXPECT_FALSE(lights_->spotlight2->ActiveSelf());
  EXPECT_EQ(lights_->btnFrontLight->color, OffLook());
}

struct RearStopCase {
  const char* name;
  bool brake;  // StopMove with the brake lamp, else RearMove with the rear lamp
};

class LightRigRearAndStop : public LightRig, public ::testing::WithParamInterface<RearStopCase> {};

// Switches on, then off, in one rig, so the off pass starts from a lit lamp and shows that it is
// really darkened.
TEST_P(LightRigRearAndStop, LightAndDarkenTheirLampAndGlows) {
  const bool brake = GetParam().brake;
  Complete();
  Steps(1);
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    if (brake) lights_->StopMove(on);
    else lights_->RearMove(on);
    // The lit materials differ: the brake lamp takes stop_ and the rear lamp on_. Both go back to
    // off_.
    EXPECT_EQ(MaterialOf(brake ? lights_->stopLight : lights_->rearLight), on ? (brake ? &stop_ : &on_) : &off_);
    for (const auto& glow : brake ? lights_->stopLightSprite : lights_->rearLightSprite) EXPECT_EQ(glow->ActiveSelf(), on);
    // The other lamp is left alone.
    EXPECT_EQ(MaterialOf(brake ? lights_->rearLight : lights_->stopLight), &off_);
  }
}

INSTANTIATE_TEST_SUITE_P(Lamps, LightRigRearAndStop,
                         ::testing::Values(RearStopCase{"Rear", false}, RearStopCase{"Stop", true}), CaseName{});

TEST_F(LightRig, ARigWithoutGlowObjectsRearOrStopLampsSkipsWhatIsMissing) {
  // Indicator lamps only; the glow lists hold a missing entry next to a present one.
  lights_->backLeftLight = Lamp("BackLeft");
  lights_->frontLeftLight = Lamp("FrontLeft");
  eng::SceneObject* rearGlow = Glow("RearGlow");
  eng::SceneObject* stopGlow = Glow("StopGlow");
  // The gap comes first in this list and last in the other. A loop that gave up at a missing
  // entry, rather than skipping it, would leave rearGlow dark.
  lights_->rearLightSprite = {nullptr, rearGlow};
  lights_->stopLightSprite = {stopGlow, nullptr};
  Steps(1);
  lights_->EmergencyLight();
  lights_->FrontLight();
  lights_->RearMove(true);
  lights_->StopMove(true);
  // 0.8 s after the hazard press is in the lit half of the 1 s cycle. The right side has no lamps
  // at all, yet its button must still blink.
  Run(0.8f);
  EXPECT_EQ(MaterialOf(lights_->backLeftLight), &povorot_);
  EXPECT_EQ(MaterialOf(lights_->frontLeftLight), &povorot_);
  EXPECT_EQ(lights_->btnRightLight->color, OnLook(kRightColor));
  EXPECT_TRUE(rearGlow->ActiveSelf());
  EXPECT_TRUE(stopGlow->ActiveSelf());
  // A left press during hazard lights keeps the left side blinking, so 0.8 s later the left lamp
  // is lit again, while the rear and stop glows have gone out.
  lights_->OnLeftLight();
  lights_->RearMove(false);
  lights_->StopMove(false);
  lights_->FrontLight();
  lights_->Horn();  // no clip: nothing to play, nothing breaks
  Run(0.8f);
  EXPECT_FALSE(rearGlow->ActiveSelf());
  EXPECT_FALSE(stopGlow->ActiveSelf());
  EXPECT_EQ(MaterialOf(lights_->frontLeftLight), &povorot_);
}

// ---- Povorot and LightBlinker -----------------------------------------------------------------------

/// One blinker made on a fresh object, and how to read its lamp.
struct BlinkerRig {
  eng::Component* blinker = nullptr;
  std::function<bool()> lit;
};

// One kind of blinker for the shared test. The make functions set no interval, so the 0.5 s phase
// is the components' own default and the test's timing depends on it.
struct BlinkerCase {
  const char* name;
  bool litFirst;  // the first phase after enabling is lit
  std::function<BlinkerRig(eng::Runtime&, eng::SceneObject&)> make;  // on an inactive object, phase 0.5 s
};

class LightBlinkers : public VehicleTest, public ::testing::WithParamInterface<BlinkerCase> {};

// Samples fall at 0.24, 0.74, 1.24, 1.74 and 2.24 s after activation. A kind that starts lit shows
// light in phases 0, 2 and 4, the other kind in phases 1 and 3.
TEST_P(LightBlinkers, AlternateEqualPhasesWhileEnabledAndStayDarkWhenDisabled) {
  const BlinkerCase& c = GetParam();
  eng::SceneObject& object = rt().CreateObject("Blinker");
  object.SetActive(false);
  BlinkerRig rig = c.make(rt(), object);
  // A frame passes while the object is still inactive, so the first phase has to be timed from
  // activation and not from creation.
  Steps(1);
  object.SetActive(true);
  // Sampled in the middle of each 0.5 s phase.
  for (int phase = 0; phase < 5; ++phase) {
    Run(phase == 0 ? 0.24f : 0.5f);
    EXPECT_EQ(rig.lit(), c.litFirst == (phase % 2 == 0)) << "phase " << phase;
  }
  // Povorot is in a lit phase at this point, so disabling must put the lamp out at once, with no
  // frame in between. The 2 s that follow span four phases in which it could wrongly come back.
  rig.blinker->SetEnabled(false);
  EXPECT_FALSE(rig.lit());
  for (int i = 0; i < 4; ++i) {
    Run(0.5f);
    EXPECT_FALSE(rig.lit()) << "disabled for " << (i + 1) * 0.5f << " s";
  }
  rig.blinker->SetEnabled(true);
  Run(0.24f);
  EXPECT_EQ(rig.lit(), c.litFirst) << "enabled again, it starts a fresh cycle";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LightBlinkers,
    ::testing::Values(BlinkerCase{"Povorot", true,
                                  [](eng::Runtime& rt, eng::SceneObject& o) {
                                    eng::SceneObject& lamp = rt.CreateObject("Lamp", &o);
                                    lamp.SetActive(false);
                                    Povorot& p = o.Add<Povorot>();
                                    p.target = &lamp;
                                    eng::Ref<Povorot> self(p);
                                    // Asks the blinker itself rather than looking at the lamp
                                    // object, whereas the LightBlinker case reads the enabled
                                    // state of the light.
                                    return BlinkerRig{&p, [self] { return self->isLightsEnabled(); }};
                                  }},
                      BlinkerCase{"LightBlinker", false,
                                  [](eng::Runtime&, eng::SceneObject& o) {
                                    eng::Light& light = o.Add<eng::Light>();  // lit until the blinker takes it
                                    LightBlinker& b = o.Add<LightBlinker>();
                                    eng::Ref<eng::Light> l(light);
                                    return BlinkerRig{&b, [l] { return l->Enabled(); }};
                                  }}),
    CaseName{});

class LightPovorot : public VehicleTest {};

// One second covers two default phases, so the blinker would have to touch its missing target if
// it did not check for it.
TEST_F(LightPovorot, WithoutATargetDoesNothing) {
  Povorot& p = rt().CreateObject("Blinker").Add<Povorot>();
  Run(1);
  EXPECT_FALSE(p.isLightsEnabled());
}

// ---- BrokenLamp -------------------------------------------------------------------------------------

class LightBrokenLamp : public VehicleTest {
protected:
  // The socket hangs below BulbB to show that flickering stops at direct children. The fixed seed
  // makes the random rests repeat from run to run.
  LightBrokenLamp() {
    lamp_ = &rt().CreateObject("Lamp");
    a_ = &rt().CreateObject("BulbA", lamp_);
    b_ = &rt().CreateObject("BulbB", lamp_);
    grandchild_ = &rt().CreateObject("Socket", b_);
    lamp_->Add<BrokenLamp>().SetSeed(7);
  }
  /// The children's common state; fails when they disagree.
  bool Lit() const {
    // Both bulbs must switch in the same frame, which lets one of them speak for the pair.
    EXPECT_EQ(a_->ActiveSelf(), b_->ActiveSelf());
    return a_->ActiveSelf();
  }
  eng::SceneObject *lamp_, *a_, *b_, *grandchild_;
};

// The runs repeat in fours: dark, lit, dark, then a long lit rest. A cycle lasts at most about 3 x
// 0.2 + 5 = 5.6 s, so 40 s holds about seven cycles, well above the 16 runs asked for.
TEST_F(LightBrokenLamp, FlashesThreeTimesQuicklyThenRestsOneToFiveSeconds) {
  // Lengths of the runs of equal state, frame by frame over 40 s.
  std::vector<std::pair<bool, float>> runs;
  for (int i = 0; i < 2000; ++i) {
    Steps(1);
    const bool lit = Lit();
    EXPECT_TRUE(grandchild_->ActiveSelf()) << "only direct children flicker";
    // A change of state opens a run of length zero, and the line below adds the current frame to
    // it, so the frame of the change counts towards the new run.
    if (runs.empty() || runs.back().first != lit) runs.push_back({lit, 0});
    runs.back().second += kStep;
  }
  runs.pop_back();  // cut off by the end of the run
  ASSERT_GE(runs.size(), 16u) << "several cycles";
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "run " << i);
    // Runs 3, 7, 11 and so on are the rests. Their index is odd, so the lamp rests lit, not dark.
    const bool rest = i % 4 == 3;
    EXPECT_EQ(runs[i].first, i % 2 == 1) << "starts off, then alternates";
    // Lengths are counted in whole frames, so a run may miss its nominal time by about a frame at
    // either end. With 0.02 s frames the allowance is 0.03 s, and a flash may measure up to 0.23
    // s.
    const float tolerance = 1.5f * kStep;
    if (rest) {
      EXPECT_GE(runs[i].second, 1.0f - tolerance);
      EXPECT_LE(runs[i].second, 5.0f + tolerance);
    } else {
      EXPECT_LE(runs[i].second, 0.2f + tolerance);
    }
  }
}

// Deactivating ends the flicker for good, and activating again does not restart it. Catching the
// lamp dark matters: a flicker still going would light it within about 0.2 s and then rest lit for
// a second or more, which the ten checks would notice.
TEST_F(LightBrokenLamp, StaysAsLeftOnceDeactivatedAndActivatedAgain) {
  Steps(1);
  ASSERT_FALSE(Lit()) << "the first flash starts dark";
  lamp_->SetActive(false);
  Steps(3);
  lamp_->SetActive(true);
  for (int i = 0; i < 10; ++i) {
    Run(1);
    EXPECT_FALSE(Lit()) << "after " << i + 1 << " s";
  }
}

// ---- BlinkerEnabler ---------------------------------------------------------------------------------

constexpr int kCarLayer = 8;

// One zone setting and the indicators expected from it. When inMask is false, whileInside is not
// what the car shows; it just decides which side the player picks inside the zone.
struct ZoneCase {
  const char* name;
  BlinkerEnabler::BlinkerDirection direction;
  uint32_t mask;
  bool inMask;
  Indicator whileInside;  // what a car on a layer of the mask shows inside the zone
};

class LightZones : public VehicleTest, public ::testing::WithParamInterface<ZoneCase> {};

// The zone is 10 long and centred at z = 25, so it spans z = 20 to 30. The checks at 25 and 35
// fall in its middle and 5 past its far edge, which leaves room for the body behind the car's
// origin.
TEST_P(LightZones, SetTheIndicatorsOfCarsDrivingThroughAndSwitchThemOffOnLeaving) {
  const ZoneCase& c = GetParam();
  Ground();
  eng::SceneObject& zone = rt().CreateObject("Zone");
  zone.SetPosition({0, 1, 25});
  auto& box = zone.Add<eng::BoxCollider>();
  box.isTrigger = true;
  box.size = {10, 4, 10};
  auto& enabler = zone.Add<BlinkerEnabler>();
  enabler.collisionMask = c.mask;
  enabler.direction = c.direction;

  CarController& car = SpawnRunningCar();
  // Set before the car moves, so the layer is already in place when the zone tests it against its
  // mask.
  car.Owner().SetLayer(kCarLayer);
  // The player had hazard lights on before the zone: only a car in the mask loses them.
  car.SetIndicatorMode(Indicator::All);
  car.gasInput = 1;
  const auto z = [&] { return car.Owner().Position().z; };
  ASSERT_GE(RunUntil([&] { return z() > 25; }, 15), 0) << "the car reaches the zone's middle";
  EXPECT_EQ(car.GetIndicatorMode(), c.inMask ? c.whileInside : Indicator::All);
  // The player switches to the other side inside the zone; leaving still switches them off.
  car.SetIndicatorMode(Indicator::Left == c.whileInside ? Indicator::Right : Indicator::Left);
  // For the car outside the mask this is Right, since whileInside is Left there. It must still be
  // Right after the exit, which shows that the zone ignores such a car on leaving as well as on
  // entering.
  const Indicator chosen = car.GetIndicatorMode();
  ASSERT_GE(RunUntil([&] { return z() > 35; }, 15), 0) << "the car leaves the zone";
  Steps(2);
  EXPECT_EQ(car.GetIndicatorMode(), c.inMask ? Indicator::Off : chosen);
}

// The Right case adds layer 0 to the mask to show that a mask may hold several layers. OtherLayer
// accepts every layer except the car's.
INSTANTIATE_TEST_SUITE_P(
    Masks, LightZones,
    ::testing::Values(ZoneCase{"Left", BlinkerEnabler::BlinkerDirection::LEFT, 1u << kCarLayer, true, Indicator::Left},
                      ZoneCase{"Right", BlinkerEnabler::BlinkerDirection::RIGHT, 1u << kCarLayer | 1u, true,
                               Indicator::Right},
                      ZoneCase{"OtherLayer", BlinkerEnabler::BlinkerDirection::LEFT, ~(1u << kCarLayer), false,
                               Indicator::Left}),
    CaseName{});

// ---- BlinkerSpawner ---------------------------------------------------------------------------------

class LightSpawner : public VehicleTest {
protected:
  /// An inactive spawner over `count` spots; the spots sit under a moved and turned parent so
  /// world and local placements differ.
  BlinkerSpawner& Make(int count) {
    // With the parent at x = 100 and turned by 90 degrees, a spawner that copied local values
    // would land away from every spot, and SpotOf() would return -1.
    eng::SceneObject& spots = rt().CreateObject("Spots");
    spots.SetPosition({100, 0, 0});
    spots.SetEuler({0, 90, 0});
    for (int i = 0; i < count; ++i) {
      eng::SceneObject& s = rt().CreateObject("Spot" + std::to_string(i), &spots);
      s.SetLocalPosition({static_cast<float>(i) * 3, 1, 2});
      // Each spot has its own turn, 0, 20, 40 and so on, so the rotation must come from the same
      // spot as the position.
      s.SetLocalEuler({0, static_cast<float>(i) * 20, 0});
      spots_.push_back(&s);
    }
    object_ = &rt().CreateObject("Sign");
    // Kept inactive until the test activates it, because the sign picks its spot on being enabled
    // and needs its positions and seed by then.
    object_->SetActive(false);
    BlinkerSpawner& b = object_->Add<BlinkerSpawner>();
    for (auto* s : spots_) b.positions.emplace_back(s);
    b.SetSeed(3);
    return b;
  }
  // A quaternion and its negative describe the same rotation, so SpotOf() compares the absolute
  // value with 1. Spots 20 degrees apart give about cos(10 degrees) = 0.985, far outside the 1e-5
  // tolerance.
  static float Dot(eng::Quat a, eng::Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  /// The spot the sign stands on, or -1.
  int SpotOf() const {
    // Both position and rotation must match. The first match wins, which is unambiguous because
    // the spots are 3 apart.
    for (size_t i = 0; i < spots_.size(); ++i)
      if ((object_->Position() - spots_[i]->Position()).Length() < 1e-4f &&
          std::abs(Dot(object_->Rotation(), spots_[i]->Rotation())) > 1 - 1e-5f)
        return static_cast<int>(i);
    return -1;
  }
  std::vector<eng::SceneObject*> spots_;
  eng::SceneObject* object_ = nullptr;
};

TEST_F(LightSpawner, ASinglePositionIsAlwaysUsed) {
  BlinkerSpawner& b = Make(1);
  object_->SetActive(true);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(SpotOf(), 0) << "enable " << i;
    // Moved away before the component is enabled again, so finding it on the spot in the next
    // round proves that enabling placed it anew.
    object_->SetPosition({-5, -5, -5});
    b.SetEnabled(false);
    b.SetEnabled(true);
  }
}

// No frame runs between enabling and the check, so the move must happen during the enable itself.
// With 80 enables over 4 spots the average is 20 uses each; asking for more than 5 leaves room for
// uneven draws, and the fixed seed keeps the result repeatable.
TEST_F(LightSpawner, EachEnableStandsOnOneOfThePositionsAndAllGetUsed) {
  BlinkerSpawner& b = Make(4);
  object_->SetActive(true);
  std::vector<int> uses(4, 0);
  for (int i = 0; i < 80; ++i) {
    const int spot = SpotOf();
    ASSERT_GE(spot, 0) << "enable " << i;
    ++uses[static_cast<size_t>(spot)];
    b.SetEnabled(false);
    b.SetEnabled(true);
  }
  for (int n : uses) EXPECT_GT(n, 5);
}

TEST_F(LightSpawner, NoPositionsLeavesItInPlaceWithAWarning) {
  Make(0);
  object_->SetPosition({1, 2, 3});
  // Starts capturing before the activation, since that is when the warning is logged.
  eng::LogCapture log;
  object_->SetActive(true);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "BlinkerSpawner on /Sign: no positions; it stays where it is"));
  EXPECT_EQ(object_->Position(), (eng::Vec3{1, 2, 3}));
}

}  // namespace
}  // namespace vehicletest
