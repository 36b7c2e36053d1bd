// The parts tuning: installing and previewing parts per category and car, unlocks, the stored
// texts (and what happens when they are damaged), colours, the driving load and part effects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "ads/DailyBonus.h"
#include "core/ContentSettings.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/raycast_vehicle.h"
#include "engine/render_components.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "engine/ui.h"
#include "garage/GarageGui.h"
#include "garage/PartEffects.h"
#include "garage/PartsTuning.h"
#include "support/test_support.h"

namespace {

// The stored texts hold nine digits, but a test car fills only the first three, so expected values
// such as "001000000" end in six zeros that no category stands behind.
constexpr int kCategories = 3;
constexpr int kPartsEach = 3;

// Builds cars and the garage panel in code on an in-memory store and a manual clock. A test seeds
// the store, then makes the car, then the controller, and reads back what the car shows and what
// was stored.
class PartsTuningTest : public ::testing::Test {
protected:
  PartsTuningTest() {
    eng::log::SetEcho(false);
    RegisterGameTypes();
    runtime_ = std::make_unique<eng::Runtime>(eng::RuntimeConfig{content_.Dir()});
  }
  ~PartsTuningTest() override {
    // The runtime goes while the log echo is still off, so whatever tearing the objects down logs
    // stays out of the test output.
    runtime_.reset();
    eng::log::SetEcho(true);
  }
  eng::Runtime& rt() { return *runtime_; }

  /// A car numbered `index`: kCategories categories of kPartsEach entries; entry p of category c
  /// shows "Look<c><p>" under the body (an OriginalPart), so what the car shows is readable.
  eng::SceneObject& Car(int index, bool locked = false) {
    eng::SceneObject& car = rt().CreateObject("Car" + std::to_string(index));
    car.SetActive(false);  // built whole, then switched on, as a scene's copy is
    auto& lock = car.Add<CarLocked>();
    // The same number goes into CarLocked here and ColorSetting below. It is the number the tests
    // use in store keys such as "InstalledParts1" and "CarColor1", so the two must agree.
    lock.carIndex = index;
    lock.carLocked = locked;
    eng::SceneObject& body = rt().CreateObject("Body", &car);
    eng::SceneObject& tuning = rt().CreateObject("Tuning", &car);
    tuning.SetTag("Tuning");
    for (int c = 0; c < kCategories; ++c) {
      eng::SceneObject& cat = rt().CreateObject("Cat" + std::to_string(c), &tuning);
      cat.Add<CarPartCategory>().carPartCategoryName = c;
      for (int p = 0; p < kPartsEach; ++p) {
        eng::SceneObject& entry = rt().CreateObject("P" + std::to_string(p), &cat);
        auto& part = entry.Add<CommonPart>();
        part.carPartCategoryName = c;
        part.carPartIndex = p;
        // Parts cost 100, 200 and 300 by index; the price test relies on part 1 costing 200.
        part.price = 100 * (p + 1);
        eng::SceneObject& look = rt().CreateObject("Look" + std::to_string(c) + std::to_string(p), &body);
        entry.Add<OriginalPart>().originalPart = {eng::Ref<eng::SceneObject>(look)};
      }
    }
    eng::SceneObject& colours = rt().CreateObject("Colours", &tuning);
    auto& setting = colours.Add<ColorSetting>();
    setting.carNum = index;
    setting.colorableParts = {eng::Ref<eng::SceneObject>(body)};
    // The renderer gets a pointer to the fixture's own material, so paint_ has to outlive the
    // runtime.
    body.Add<eng::MeshRenderer>().SetSharedMaterial(&paint_);
    // Colours 0 and 1 start open and colour 2 is closed by time, which gives the colour test one
    // that must be refused until it is opened.
    for (ColorState s : {ColorState::Opened, ColorState::Opened, ColorState::ClosedByTime}) {
      ColorSetting::CarColorClass e;
      // The size is read before the push, so the reds come out as 0.1, 0.2 and 0.3 and a painted
      // colour can be told by its red value alone.
      e.carColors = {0.1f * static_cast<float>(setting.carColorEntity.size() + 1), 0, 0, 1};
      e.colorState = s;
      setting.carColorEntity.push_back(e);
    }
    car.SetActive(true);
    return car;
  }

  /// The garage's controller with its two panels (nine category cells, four part cells with a
  /// lock picture each) and a GUI controller for prices.
  TuningController& Garage() {
    eng::SceneObject& gui = rt().CreateObject("Gui");
    auto& gc = gui.Add<GarageGUIController>();
    eng::SceneObject& price = rt().CreateObject("Price", &gui);
    price.Add<eng::ui::Text>();
    gc.partPriceLbl = price;
    eng::SceneObject& o = rt().CreateObject("Tuner");
    // Kept off until both panels are set, so the controller does not wake up without them.
    o.SetActive(false);
    eng::SceneObject& cats = rt().CreateObject("Categories", &o);
    // Nine cells, one for each digit of the stored text, although the cars here have only three
    // categories.
    for (int i = 0; i < 9; ++i) rt().CreateObject("C" + std::to_string(i), &cats).Add<eng::ui::Image>();
    eng::SceneObject& parts = rt().CreateObject("Parts", &o);
    // One cell more than a category has parts, so the panel also has a cell with no part to show.
    for (int i = 0; i < 4; ++i) {
      eng::SceneObject& cell = rt().CreateObject("Cell" + std::to_string(i), &parts);
      cell.Add<eng::ui::Image>();
      // The lock picture has to be the cell's first child: the tests look it up as Child(0).
      rt().CreateObject("Lock", &cell);
    }
    auto& tc = o.Add<TuningController>();
    tc.categoriesPanel = cats;
    tc.partsPanel = parts;
    o.SetActive(true);
    return tc;
  }

  // Reads the look's own switch, not its state in the hierarchy, so the answer does not depend on
  // whether the car itself is on.
  static bool Shows(eng::SceneObject& car, int category, int part) {
    return car.FindChild("Body/Look" + std::to_string(category) + std::to_string(part))->ActiveSelf();
  }
  /// The one part shown per category, as digits ("?" where none or several show).
  static std::string Showing(eng::SceneObject& car) {
    std::string out;
    for (int c = 0; c < kCategories; ++c) {
      int shown = -1, count = 0;
      // The count is kept beside the index because the index alone would hide a mistake: with
      // parts 0 and 2 both on, shown ends as 2, but the count of 2 turns the digit into "?".
      for (int p = 0; p < kPartsEach; ++p)
        if (Shows(car, c, p)) shown = p, ++count;
      out += count == 1 ? static_cast<char>('0' + shown) : '?';
    }
    return out;
  }
  eng::Color CellTint(TuningController& tc, size_t cell) { return tc.partsCell[cell]->Get<eng::ui::Image>()->color; }

  eng::Material paint_{"Zev/MaskedStandart(Specular setup)"};
  eng::MemorySettingsStore store;
  eng::ManualClock clock{eng::kUnixEpochTicks};

private:
  testsupport::TempContent content_{"parts"};
  // Takes the store and the clock, so it is declared after both. Members are destroyed in reverse
  // order, which ends the binding before the two objects it refers to.
  eng::services::Binding binding_{store, clock};
  std::unique_ptr<eng::Runtime> runtime_;
};

// Nothing is stored beforehand, so this pins the defaults: part 0 is open and installed in each
// category, and the rest are locked.
TEST_F(PartsTuningTest, AFreshProfileInstallsTheFirstPartOfEveryCategoryAndOnlyThatOneIsOpen) {
  eng::SceneObject& car = Car(1);
  TuningController& tc = Garage();
  tc.SetCurrentCarGarage(car);
  EXPECT_EQ(Showing(car), "000");
  for (const auto& cat : tc.usedCarPartCategories)
    for (const auto& p : cat->parts) EXPECT_EQ(p->unlocked, p->carPartIndex == 0) << cat->Owner().Name();
  tc.SaveConfigByExit();
  EXPECT_EQ(store.GetText("InstalledParts1"), "000000000");
  // The fallback of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(store.GetInt("CarColor1", -1), 0);
}

// Follows one locked part through preview, leaving without buying, and purchase. What shows on the
// car and what is stored must differ until the part is bought.
TEST_F(PartsTuningTest, ALockedPartIsOnlyPreviewedAndBuyingItInstallsIt) {
  eng::SceneObject& car = Car(1);
  TuningController& tc = Garage();
  tc.SetCurrentCarGarage(car);

  tc.OnBtnCategory(2);
  // Category 2, part 1: the third digit of the shown text becomes 1, while the installed part
  // stays 0.
  tc.OnBtnPart(1);
  EXPECT_EQ(Showing(car), "001") << "the locked part shows as a preview";
  EXPECT_EQ(tc.GetCurrentPartPrice(), 200);
  EXPECT_EQ(tc.garageGuiCtrl->partPriceLbl->Get<eng::ui::Text>()->text, "price : 200");
  EXPECT_EQ(CellTint(tc, 1), tc.colorSelectedLocked);
  EXPECT_TRUE(tc.partsCell[1]->Child(0)->ActiveSelf()) << "its lock picture shows";

  tc.OnBtnCategory(0);
  EXPECT_EQ(Showing(car), "000") << "leaving the category puts the installed part back";
  tc.SaveConfigByExit();
  EXPECT_EQ(store.GetText("InstalledParts1"), "000000000");

  tc.OnBtnCategory(2);
  tc.OnBtnPart(1);
  // Buys the part being previewed. The key "LockedParts12" is car 1, category 2, with one flag per
  // part where 1 means open: part 0 was open by default, part 1 is new, so the text starts "110".
  tc.PlayerBuyPart();
  EXPECT_EQ(store.GetText("LockedParts12"), "110000000");
  EXPECT_FALSE(tc.partsCell[1]->Child(0)->ActiveSelf());
  EXPECT_EQ(CellTint(tc, 1), tc.colorSelectedUnlocked);
  // The same move that dropped the preview earlier now leaves part 1 on, because it has become the
  // installed part.
  tc.OnBtnCategory(1);
  EXPECT_EQ(Showing(car), "001");
  tc.SaveConfigByExit();
  EXPECT_EQ(store.GetText("InstalledParts1"), "001000000");
}

TEST_F(PartsTuningTest, EachCarKeepsItsOwnChoiceAndColourAcrossSwitches) {
  // Opens all of category 0 on both cars (keys are car, then category), so that a click there
  // installs the part and does not just preview it.
  store.SetText("LockedParts10", "111");
  store.SetText("LockedParts20", "111");
  store.SetText("InstalledParts2", "200000000");
  // The two cars get different colours, so storing one under the other's key would show up.
  store.SetInt("CarColor1", 1);
  store.SetInt("CarColor2", 0);
  eng::SceneObject& one = Car(1);
  eng::SceneObject& two = Car(2);
  TuningController& tc = Garage();

  tc.SetCurrentCarGarage(one);
  tc.OnBtnCategory(0);
  tc.OnBtnPart(1);
  EXPECT_EQ(Showing(one), "100");
  // The first car leaves with category 0 and part 1 open; the second car's load starts with the
  // same category and must still install its own part 2 there.
  tc.SetCurrentCarGarage(two);
  // The test makes no save call here: switching cars is itself what stores the car being left.
  EXPECT_EQ(store.GetText("InstalledParts1"), "100000000");
  EXPECT_EQ(store.GetInt("CarColor1"), 1) << "the first car's own colour, not another car's";
  EXPECT_EQ(Showing(two), "200");
  tc.SetCurrentCarGarage(one);
  EXPECT_EQ(store.GetText("InstalledParts2"), "200000000");
  EXPECT_EQ(store.GetInt("CarColor2"), 0);
  EXPECT_EQ(Showing(one), "100");
}

// The first car has tuning but is locked; the second has neither a lock nor a tuning object. One
// controller takes them in turn, so the second also has to cope with what the first left behind.
TEST_F(PartsTuningTest, ALockedCarOrOneWithoutTuningLoadsNothingAndHidesThePanels) {
  eng::SceneObject& locked = Car(3, true);
  eng::SceneObject& plain = rt().CreateObject("Plain");
  TuningController& tc = Garage();
  for (eng::SceneObject* car : {&locked, &plain}) {
    tc.SetCurrentCarGarage(*car);
    EXPECT_TRUE(tc.usedCarPartCategories.empty()) << car->Name();
    EXPECT_FALSE(tc.partsPanel->ActiveSelf()) << car->Name();
    EXPECT_FALSE(tc.initComplete);
  }
  // Switching to the plain car is where car 3 would have been stored. Nothing was loaded for it,
  // so an entry here would overwrite a real choice with defaults.
  EXPECT_FALSE(store.Has("InstalledParts3"));
}

TEST_F(PartsTuningTest, DamagedStoredTextsFallBackInsteadOfReadingPastThem) {
  struct Case {
    const char* installed;  // null: absent
    const char* locked0;    // "LockedParts10"
    const char* showing;    // parts shown after loading
    const char* saved;      // "InstalledParts1" after leaving
    const char* open0;      // unlock flags of category 0's entries
  };
  // In the "x2" row category 0 reads 0 from the "x" and category 1 reads 2. No flags are stored
  // for category 1, so its part 2 is locked and the load still ends on "000". The flags "1x1" open
  // parts 0 and 2 only.
  const Case cases[] = {
      {nullptr, nullptr, "000", "000000000", "100"},
      {"", nullptr, "000", "000000000", "100"},             // empty: every category still loads
      {"2", "111", "200", "200000000", "111"},              // short: the rest read 0, nine digits written
      {"x2", "1x1", "000", "000000000", "101"},             // non-digits: 0 (and locked); locked 2 only previews
      {"9", "111", "000", "000000000", "111"},              // past the category's parts: part 0
      {"1-", "11", "100", "100000000", "110"},              // a short flag text locks what it misses
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installed ? c.installed : "(absent)");
    // The rows share one store, so what the previous row saved has to go before this one is
    // seeded.
    store.Clear();
    // A null leaves the key out, while "" stores an empty text; both must load the same defaults.
    if (c.installed) store.SetText("InstalledParts1", c.installed);
    if (c.locked0) store.SetText("LockedParts10", c.locked0);
    eng::SceneObject& car = Car(1);
    TuningController& tc = Garage();
    tc.SetCurrentCarGarage(car);
    EXPECT_EQ(Showing(car), c.showing);
    std::string open;
    // Writes the flags in the same form as the stored text, so they compare directly with the
    // open0 column.
    for (const auto& p : tc.usedCarPartCategories[0]->parts) open += p->unlocked ? '1' : '0';
    EXPECT_EQ(open, c.open0);
    tc.OnBtnCategory(2);  // leaves category 0 and 1, so a preview gives way
    tc.SaveConfigByExit();
    EXPECT_EQ(store.GetText("InstalledParts1"), c.saved);
    rt().Destroy(&car);
    // The GUI object is reached through tc, so it is looked up before tc's own object is
    // destroyed.
    rt().Destroy(&tc.garageGuiCtrl->Owner());
    rt().Destroy(&tc.Owner());
    // Runs a frame after the destroy calls, before the next row builds another "Car1" and another
    // controller.
    rt().Frame(0.02f);
  }
}

TEST_F(PartsTuningTest, ColoursPaintOnlyWhenOpenAndStoredLocksAreChecked) {
  // These must be stored before the car is built: the colour number and states are checked below
  // before any controller exists, so ColorSetting reads them itself.
  store.SetInt("CarColor1", 7);           // no such colour: the first one
  store.SetInt("ColorState_1_1", 9);      // no such state: as if nothing stored
  store.SetInt("ColorState_1_0", 0);
  eng::SceneObject& car = Car(1);
  auto* colours = car.FindChild("Tuning/Colours")->Get<ColorSetting>();
  EXPECT_EQ(colours->colorNum, 0);
  EXPECT_EQ(colours->carColorEntity[1].colorState, ColorState::Opened);
  TuningController& tc = Garage();
  tc.SetCurrentCarGarage(car);
  // Taken once and read twice, so an unchanged colour after the later click means that click
  // painted nothing.
  eng::Material* paint = car.FindChild("Body")->Get<eng::MeshRenderer>()->Material();

  tc.OnBtnColor(1);
  EXPECT_EQ(tc.carColorInt, 1);
  EXPECT_EQ(store.GetInt("CarColor1"), 1);
  const eng::Color painted = paint->GetColor("_RedColor");
  // Colour 1 was built with red 0.1 * (1 + 1) = 0.2.
  EXPECT_FLOAT_EQ(painted.r, 0.2f);

  tc.OnBtnColor(2);  // closed by time: offered, not painted, not kept
  EXPECT_EQ(tc.carColorInt, 1);
  EXPECT_EQ(paint->GetColor("_RedColor"), painted);
  // An explicit save after the refused click must write the colour still in use, not the one last
  // clicked.
  tc.SaveConfig();
  EXPECT_EQ(store.GetInt("CarColor1"), 1);

  // Picks colour 0 first, so that the colour last picked differs from the bonus's colour 2 and the
  // next checks can tell which of them was opened.
  tc.OnBtnColor(0);
  auto& daily = colours->Owner().Add<DailyBonus>();
  daily.carNum = 1;
  daily.colorNum = 2;
  colours->OpenedTimeColor();  // the daily colour opens for good, not the one last picked
  EXPECT_EQ(colours->colorNum, 2);
  EXPECT_EQ(store.GetInt("ColorState_1_2", -1), 0);
  // The click refused earlier is now accepted, since the colour's state has changed to open.
  tc.OnBtnColor(2);
  EXPECT_EQ(tc.carColorInt, 2);
}

TEST_F(PartsTuningTest, TheDrivingLoadPutsTheStoredPartsOnThePlayersCarOnce) {
  // Part 0, part 1 and part 2 for categories 0 to 2. Only categories 1 and 2 need flags stored,
  // because part 0 is open by default.
  store.SetText("InstalledParts4", "012000000");
  store.SetText("LockedParts41", "111");
  store.SetText("LockedParts42", "111");
  eng::SceneObject& car = Car(4);
  // The car is not handed to the controller in this test; the tag is what marks it as the
  // player's.
  car.SetTag("Player");
  // Category 1's entry 1 lowers the body in a level.
  eng::SceneObject& entry = *car.FindChild("Tuning/Cat1/P1");
  auto& ride = entry.Add<LengthSetting>();
  ride.isGarage = false;
  ride.wheelDeltaPosY = 0.05f;
  eng::SceneObject& body = *car.FindChild("Body");
  ride.carParts = {eng::Ref<eng::SceneObject>(body)};

  eng::SceneObject& o = rt().CreateObject("Driving");
  o.SetActive(false);
  auto& tc = o.Add<TuningController>();
  // Set while the object is still off, so the controller already knows it is in a level when it
  // starts.
  tc.isGarage = false;
  o.SetActive(true);
  for (int i = 0; i < 4; ++i) rt().Frame(0.02f);  // the load runs a frame after start
  EXPECT_EQ(Showing(car), "012");
  EXPECT_NEAR(body.LocalPosition().y, -0.05f, 1e-6f);
  // The ride height is moved relative to where the body stands, so applying it twice would give
  // -0.10.
  tc.DrivingLoad();
  EXPECT_NEAR(body.LocalPosition().y, -0.05f, 1e-6f) << "a second load would lower it again";
  EXPECT_EQ(store.GetText("InstalledParts4"), "012000000") << "nothing is stored in a level";
  EXPECT_FALSE(store.Has("CarColor4"));
}

// ---- part effects ---------------------------------------------------------------------------------

TEST_F(PartsTuningTest, AReplaceablePartIsCopiedOnceOntoTheChassisOnTheTuningLayer) {
  eng::SceneObject& car = Car(5);
  eng::SceneObject& chassis = *car.FindChild("Body");
  // The scale exposes a mix-up of local and world positions: the mount's (0, 1, -2) used as a
  // local position under this chassis would land at (0, 2, -4).
  chassis.SetLocalScale({2, 2, 2});
  eng::SceneObject& templ = rt().CreateObject("WingTemplate");
  // A child in the template lets the test check that the layer reaches the whole copy, not just
  // its root.
  rt().CreateObject("Blade", &templ);
  eng::SceneObject& mount = rt().CreateObject("Mount", &car);
  mount.SetLocalPosition({0, 1, -2});
  eng::SceneObject& entry = *car.FindChild("Tuning/Cat0/P1");
  auto& rp = entry.Add<ReplaceablePart>();
  rp.tuningPart = templ;
  rp.mountPoint = mount;
  rp.chassis = chassis;
  TuningController& tc = Garage();
  tc.SetCurrentCarGarage(car);

  tc.OnBtnCategory(0);
  // Nothing is stored as open for this car, so this is only a preview, yet it already creates the
  // copy.
  tc.OnBtnPart(1);
  ASSERT_TRUE(rp.installedPart);
  eng::SceneObject* first = rp.installedPart.get();
  // Choosing another part switches the copy off but keeps it, so coming back to part 1 must find
  // the same object.
  tc.OnBtnPart(2);
  EXPECT_FALSE(first->ActiveSelf());
  tc.OnBtnPart(1);
  EXPECT_EQ(rp.installedPart.get(), first);
  EXPECT_TRUE(first->ActiveSelf());
  // The body's nine looks plus one copy make ten children; a second copy would make eleven.
  EXPECT_EQ(chassis.ChildCount(), 1u + kCategories * kPartsEach) << "one copy under the chassis";
  EXPECT_EQ(first->Parent(), &chassis);
  EXPECT_EQ(first->Layer(), kTuningPartLayer);
  EXPECT_EQ(first->Child(0)->Layer(), kTuningPartLayer);
  const eng::Vec3 at = first->Position(), want = mount.Position();
  EXPECT_NEAR(at.y, want.y, 1e-5f);
  EXPECT_NEAR(at.z, want.z, 1e-5f);
  EXPECT_EQ(rp.car.get(), &car);
}

TEST_F(PartsTuningTest, AWheelsBrakeDiscStaysOnTheHubOutsideTheWheelCopy) {
  eng::SceneObject& car = rt().CreateObject("Hub");
  eng::SceneObject& axle = rt().CreateObject("Axle", &car);
  eng::SceneObject& mount = rt().CreateObject("Mount", &axle);
  eng::SceneObject& wheel = rt().CreateObject("Rim");
  rt().CreateObject("Disc", &wheel);
  rt().CreateObject("Spokes", &wheel);
  // A separate object that shares only its name with the wheel's child, so the disc has to be
  // matched by name.
  eng::SceneObject& discName = rt().CreateObject("Disc");
  eng::SceneObject& entry = rt().CreateObject("Entry", &car);
  auto& wp = entry.Add<WheelPart>();
  wp.wheelPart = wheel;
  wp.mountPoints = {eng::Ref<eng::SceneObject>(mount)};
  wp.rotation = {{0, 180, 0}};
  wp.scale = 1.5f;
  wp.brakeDisc = discName;
  wp.OnBtnPart(true);
  ASSERT_EQ(wp.installedParts.size(), 1u);
  eng::SceneObject& copy = *wp.installedParts[0];
  EXPECT_EQ(copy.Parent(), &mount);
  // The template has two children. The disc has moved to the axle, the mount's parent, which
  // leaves only the spokes to turn and scale with the wheel.
  EXPECT_EQ(copy.ChildCount(), 1u);
  EXPECT_EQ(copy.Child(0)->Name(), "Spokes");
  EXPECT_NE(axle.FindChild("Disc"), nullptr);
  EXPECT_FLOAT_EQ(copy.LocalScale().x, 1.5f);
  wp.OnBtnPart(false);
  EXPECT_FALSE(copy.ActiveSelf());
  EXPECT_NE(axle.FindChild("Disc"), nullptr) << "a moved disc stays";
  wp.OnBtnPart(true);
  EXPECT_EQ(wp.installedParts.size(), 1u);
}

// Two entries act on the same wheel and car. Each must work from the heights before any tuning, or
// trying several parts would make the changes add up.
TEST_F(PartsTuningTest, RideHeightInTheGarageWorksFromTheStartHeights) {
  eng::SceneObject& car = rt().CreateObject("Low");
  car.SetLocalPosition({0, 1, 0});
  eng::SceneObject& wheelA = rt().CreateObject("WheelA", &car);
  wheelA.SetLocalPosition({1, 0.3f, 2});
  eng::SceneObject& tuning = rt().CreateObject("Tuning", &car);
  eng::SceneObject& cat = rt().CreateObject("Cat", &tuning);
  std::vector<LengthSetting*> entries;
  for (float delta : {0.1f, 0.05f}) {
    eng::SceneObject& e = rt().CreateObject("E", &cat);
    // Switched on only once its delta and wheels are set; both entries are ready before either is
    // selected, so both start from the untouched heights.
    e.SetActive(false);
    auto& l = e.Add<LengthSetting>();
    l.wheelDeltaPosY = delta;
    l.wheels = {eng::Ref<eng::SceneObject>(wheelA)};
    e.SetActive(true);
    entries.push_back(&l);
  }
  entries[0]->OnBtnPart(true);
  entries[0]->OnBtnPart(false);
  entries[1]->OnBtnPart(true);
  // 0.3 + 0.05 = 0.35; with the first entry's 0.1 left in, it would be 0.45.
  EXPECT_NEAR(wheelA.LocalPosition().y, 0.35f, 1e-6f);
  EXPECT_FLOAT_EQ(wheelA.LocalPosition().x, 1);
  // The car drops by one and a half times the delta: 1 - 0.075 = 0.925.
  EXPECT_NEAR(car.LocalPosition().y, 1 - 1.5f * 0.05f, 1e-6f);
}

TEST_F(PartsTuningTest, LowerRideAndBiggerWheelsReachTheSuspensionFromTheStockValues) {
  eng::SceneObject& car = rt().CreateObject("Driven");
  auto& vehicle = car.Add<eng::RaycastVehicle>();
  vehicle.wheels.resize(2);
  for (auto& w : vehicle.wheels) w.restLength = 0.3f, w.maxTravel = 0.2f, w.radius = 0.3f;
  eng::SceneObject& tuning = rt().CreateObject("Tuning", &car);
  eng::SceneObject& cat = rt().CreateObject("Cat", &tuning);
  eng::SceneObject& e = rt().CreateObject("E", &cat);
  // Neither component is given the vehicle; they have to find it from their place under the car.
  auto& ride = e.Add<LengthSetting>();
  ride.isGarage = false;
  ride.wheelDeltaPosY = 0.08f;
  auto& wheels = e.Add<WheelPart>();
  wheels.scale = 1.2f;
  for (int i = 0; i < 2; ++i) {  // selected twice: the same result, from the stock values
    ride.OnBtnPart(true);
    wheels.OnBtnPart(true);
  }
  for (const auto& w : vehicle.wheels) {
    // 0.3 - 0.08 = 0.22, and the travel shrinks by the same 0.08 to 0.12. Working from the current
    // values, the second pass would leave 0.14 and 0.04.
    EXPECT_NEAR(w.restLength, 0.22f, 1e-6f);
    EXPECT_NEAR(w.maxTravel, 0.12f, 1e-6f);
    // The radius is multiplied, 0.3 * 1.2 = 0.36; scaling it again on the second pass would give
    // 0.432.
    EXPECT_NEAR(w.radius, 0.36f, 1e-6f);
  }
}

}  // namespace
