// The garage scene on the real catalogue, worked through the console and its controller: paging,
// car locks and their countdown, colour clicks by lock kind, commits around a preview, the colour
// lockers and their advert reward, timed colours closing again, and the car unlock trigger.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdsManager.h"
#include "core/ContentSettings.h"
#include "core/PlayerInfo.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/render_components.h"
#include "engine/services.h"
#include "garage/CarTuningController.h"
#include "garage/GarageController2.h"
#include "garage/GarageGui.h"
#include "game_host.h"
#include "support/game_fixture.h"
#include "support/test_support.h"

namespace {

using LockType = CarTuningController::LockType;
using PaintType = GarageController2::PaintType;

constexpr int64_t kNow = 638000000000000000;  // the console's clock, set before each test
constexpr const char* kSwatches = "/Canvas/Tuning/Body/Swatches/";

int64_t Hms(int64_t h, int64_t m, int64_t s) { return h * eng::kTicksPerHour + m * eng::kTicksPerMinute + s * eng::kTicksPerSecond; }

class GarageScreen : public testsupport::GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    Run("clock set " + std::to_string(kNow));
    PlayerInfo::SetFirstLaunchDate(kNow);
  }
  /// Opens the garage on `carId` (none: an empty profile) and finds its controller.
  void Open(std::optional<std::string> carId = "comet") {
    if (carId) PlayerInfo::SetCurrentCar(*carId);
    Run("scene load Garage");
    Run("step 2");
    garage = host.World().FindFirst<GarageController2>();
    ASSERT_NE(garage, nullptr);
    ASSERT_NE(garage->tuningController.get(), nullptr);
  }
  bool Shown(const std::string& path) {
    const eng::SceneObject* o = host.World().FindByPath(path);
    return o && o->ActiveInHierarchy();
  }
  std::string Text(const std::string& path) { return Run("text " + path).get<std::string>(); }
  /// Sets the clock so that `left` (ticks, half a second more, so a few frames do not tick a
  /// second over) remain until `hours` after the first launch, and lets the countdowns refresh.
  void LeaveUntil(double hours, int64_t left) {
    const int64_t at = PlayerInfo::FirstLaunchDate() + eng::ScaledTicks(hours, eng::kTicksPerHour) - left -
                       eng::kTicksPerSecond / 2;
    Run("clock set " + std::to_string(at));
    Run("step 4");
  }
  CarTuningController& Car() { return *garage->tuningController; }
  /// The body colour stored for the shown car ("" when nothing was ever committed).
  std::string StoredColour() {
    const std::string state = CarTuningController::TuningStateOf(garage->currentCarId);
    return state.substr(0, state.find('|'));
  }
  /// The models under the car container that are enabled.
  std::vector<std::string> EnabledModels() {
    std::vector<std::string> out;
    const eng::SceneObject* cars = host.World().FindByPath("/GarageWorld/Turntable/Cars");
    for (size_t i = 0; cars && i < cars->ChildCount(); ++i)
      if (cars->Child(i)->ActiveSelf()) out.push_back(cars->Child(i)->Name());
    return out;
  }
  /// Watches the advert now on screen to its end and closes it.
  void WatchAdvert() {
    Run("step 2");
    ASSERT_TRUE(Shown("/AdvertOverlay")) << "no advert came up";
    Run("wait 15.5");
    Run("click /AdvertOverlay/Close");
    Run("step 2");
  }

  GarageController2* garage = nullptr;
};

TEST_F(GarageScreen, PagesThroughTheCatalogueAndStopsAtBothEnds) {
  const struct Case {
    const char* name;
    std::optional<std::string> stored;  // the profile's current car before the garage opens
    std::vector<bool> presses;          // true Next, false Previous
    const char* shown;                  // the car shown and stored after them
    bool previous, next;                // which arrows show then
  } cases[] = {
      {"empty profile", std::nullopt, {}, "Comet", false, true},
      {"a car no longer in the catalogue", "gone", {}, "Comet", false, true},
      {"previous at the first car", "comet", {false}, "Comet", false, true},
      {"next at the last car", "warden", {true, true}, "Warden", true, false},
      {"one on", "comet", {true}, "Breeze", true, true},
      {"there and back", "hauler", {true, false, false}, "Ranger", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.stored) PlayerInfo::Clear();
    ASSERT_NO_FATAL_FAILURE(Open(c.stored));
    for (bool next : c.presses) {
      if (next) garage->Next();
      else garage->Previous();
    }
    Run("step 1");
    EXPECT_EQ(EnabledModels(), std::vector<std::string>{c.shown});
    const ContentSettings::CarState* entry = garage->ShownEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, c.shown);
    EXPECT_EQ(PlayerInfo::CurrentCar(), entry->id);
    EXPECT_EQ(Text("/Canvas/Header/CarName"), c.shown);
    EXPECT_EQ(Text("/Canvas/Header/Power/Value"), std::to_string(entry->enginePower));
    EXPECT_EQ(Shown("/Canvas/BtnPrev"), c.previous);
    EXPECT_EQ(Shown("/Canvas/BtnNext"), c.next);
  }
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

TEST_F(GarageScreen, ALockedCarCountsDownCannotBeDrivenAndOpensWhileShown) {
  // Breeze opens 24 h after the first launch: 2 h 5 min 9 s to go.
  ASSERT_NO_FATAL_FAILURE(Open("breeze"));
  LeaveUntil(24, Hms(2, 5, 9));
  EXPECT_TRUE(Shown("/Canvas/Lock"));
  EXPECT_FALSE(Shown("/Canvas/CarButtons/BtnPlay"));
  EXPECT_EQ(Text("/Canvas/Lock/Timer"), "Time to unlock\n2:05:09");
  EXPECT_FALSE(Run("call /Main GarageController2 CanDriveShownCar").get<bool>());
  // A stray call does not take it out either.
  Run("call /Main GarageController2 OnSelectLevelButtonClick");
  Run("wait 1");
  EXPECT_EQ(Run("scene current").at("name"), "Garage");

  LeaveUntil(24, Hms(0, 0, 1));
  EXPECT_EQ(Text("/Canvas/Lock/Timer"), "Time to unlock\n0:00:01");
  Run("clock add " + std::to_string(Hms(0, 0, 2)));
  Run("step 5");
  EXPECT_FALSE(Shown("/Canvas/Lock"));
  EXPECT_TRUE(Shown("/Canvas/CarButtons/BtnPlay"));
  EXPECT_EQ(Text("/Canvas/Lock/Timer"), "");
  Run("click /Canvas/CarButtons/BtnPlay");
  Run("wait 1");
  EXPECT_EQ(Run("scene current").at("name"), "SelectLevel");
}

TEST_F(GarageScreen, TheAdminWindowOpensEveryCarAndColour) {
  PlayerInfo::SetIsAdmin(true);
  ASSERT_NO_FATAL_FAILURE(Open("warden"));
  EXPECT_FALSE(Shown("/Canvas/Lock"));
  EXPECT_TRUE(Shown("/Canvas/CarButtons/BtnPlay"));
  EXPECT_EQ(Text("/Canvas/Lock/Timer"), "");
  ASSERT_EQ(garage->buttons.size(), Car().colors.size());
  for (const auto& b : garage->buttons) {
    EXPECT_EQ(b->colorEntity().lockType, LockType::None) << b->index_;
    EXPECT_FALSE(b->lockMark->ActiveSelf()) << b->index_;
  }
}

TEST_F(GarageScreen, AColourClickCommitsAnOpenColourAndOnlyPreviewsALockedOne) {
  // The body palette after the car's own colour: 1 free, 4 money, 5 an advert, 6 a day after the
  // first launch (1 h 2 min 3 s to go here), 7 an advert for half an hour.
  const struct Case {
    int32_t colour;
    LockType kind;
    const char* stored;  // the body colour stored after the click
    const char* dialog;  // the dialog that opens; "" none
  } cases[] = {
      {1, LockType::None, "1", ""},
      {4, LockType::Money, "0", ""},
      {5, LockType::ByAd, "0", "/Canvas/VideoOffer"},
      {6, LockType::ByTime, "0", "/Canvas/TimeRemain"},
      {7, LockType::Timed, "0", "/Canvas/VideoOffer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    ASSERT_NO_FATAL_FAILURE(Open("comet"));
    LeaveUntil(24, Hms(1, 2, 3));
    Car().SetCarColor(0);
    Car().Apply();  // colour 0 committed
    ASSERT_EQ(Car().colors.at(static_cast<size_t>(c.colour)).lockType, c.kind);
    garage->OnColorButtonClick(c.colour);
    Run("step 1");
    EXPECT_EQ(Car().ColorIndex(), c.colour);  // shown either way
    EXPECT_EQ(StoredColour(), c.stored);
    for (const char* dialog : {"/Canvas/VideoOffer", "/Canvas/TimeRemain"})
      EXPECT_EQ(Shown(dialog), std::string(dialog) == c.dialog) << dialog;
    EXPECT_EQ(garage->tempButtonIndex, c.kind == LockType::ByAd || c.kind == LockType::Timed ? c.colour : -1);
    if (c.kind == LockType::ByTime) {
      EXPECT_EQ(Text("/Canvas/TimeRemain/Box/Countdown"), "01:02:03");
    }
    // The lock marks tell which swatches need more than a click.
    EXPECT_EQ(garage->buttons.at(static_cast<size_t>(c.colour))->lockMark->ActiveSelf(), c.kind != LockType::None);
  }
}

TEST_F(GarageScreen, ATimedCountdownGoesOnPastZeroWhileItsDialogStaysOpen) {
  ASSERT_NO_FATAL_FAILURE(Open("comet"));
  LeaveUntil(24, Hms(0, 0, 2));
  garage->OnColorButtonClick(6);
  EXPECT_EQ(Text("/Canvas/TimeRemain/Box/Countdown"), "00:00:02");
  LeaveUntil(24, -Hms(0, 0, 6));  // 5.5 s past
  EXPECT_EQ(Text("/Canvas/TimeRemain/Box/Countdown"), "00:00:-05");
}

TEST_F(GarageScreen, CommitsOfPlateTintOrPaintLeaveALockedPreviewOut) {
  const struct Case {
    const char* name;
    const char* call;
  } cases[] = {
      {"plate saved", "OnCarNumberSaved \"ZEV 1\""},
      {"tint let go", "OnApplyTuningState"},
      {"save", "Save"},
      {"paint applied", "OnApplyPainting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Open("comet"));
    garage->OnColorButtonClick(2);  // an open colour: committed
    Run("call /Main GarageController2 OnCarNumberChanged \"ZEV 1\"");
    garage->PreviewColor(4);        // money: only tried on
    garage->PreviewWheelColor(1);   // open: goes in with the commit
    Run(std::string("call /Main GarageController2 ") + c.call);
    EXPECT_EQ(StoredColour(), "2");
    EXPECT_EQ(Car().ColorIndex(), 2);
    EXPECT_EQ(Car().savedWheelColor, 1);
    EXPECT_EQ(Car().lastNumber, "ZEV 1");
  }
  // A revert drops every preview.
  garage->PreviewColor(3);
  garage->OnCloseDialog();
  EXPECT_EQ(Car().ColorIndex(), 2);
}

TEST_F(GarageScreen, RebindingTheButtonsForWheelsMakesTheSameButtonPickAWheelColour) {
  ASSERT_NO_FATAL_FAILURE(Open("comet"));
  garage->OnStartChasisPaint();
  garage->OnStartWheelPaint();
  Run("click " + std::string(kSwatches) + "Swatch2");
  EXPECT_EQ(Car().WheelColor(), 2);
  EXPECT_EQ(Car().savedWheelColor, 2);
  EXPECT_EQ(Car().ColorIndex(), Car().savedColor);  // the body colour did not move
  // Only as many buttons as the wheels have colours.
  EXPECT_TRUE(Shown(std::string(kSwatches) + "Swatch3"));
  EXPECT_FALSE(Shown(std::string(kSwatches) + "Swatch4"));
  garage->OnStartChasisPaint();
  Run("click " + std::string(kSwatches) + "Swatch3");
  EXPECT_EQ(Car().ColorIndex(), 3);
  EXPECT_EQ(Car().WheelColor(), 2);
}

TEST_F(GarageScreen, TheLockerRewardCommitsExactlyItsOwnColourOnceForEveryCar) {
  ASSERT_NO_FATAL_FAILURE(Open("comet"));
  const std::string locker = std::string(kSwatches) + "Swatch5/Locker";
  ASSERT_TRUE(Shown(locker));
  Run("wait 1");  // the rewarded advert loads
  Run("click " + locker);
  EXPECT_TRUE(Shown("/Canvas/LockerOffer"));
  EXPECT_EQ(Car().ColorIndex(), 5);  // tried on under the offer
  garage->PreviewColor(4);           // and something else tried meanwhile
  Run("click /Canvas/LockerOffer/Box/BtnWatch");
  ASSERT_NO_FATAL_FAILURE(WatchAdvert());
  EXPECT_EQ(StoredColour(), "5");
  EXPECT_EQ(host.Store().GetInt("ColorLocker_5", 0), 1);
  EXPECT_EQ(host.Store().GetInt("WheelColorLocker_5", 0), 0);
  EXPECT_FALSE(Shown(locker));
  EXPECT_FALSE(Shown("/Canvas/LockerOffer"));
  // Colour number 5 is open on another car too, and commits with a click.
  garage->Next();
  Run("step 1");
  EXPECT_FALSE(Shown(locker));
  garage->OnColorButtonClick(5);
  EXPECT_EQ(StoredColour(), "5");
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

TEST_F(GarageScreen, TheLockerOfferWithoutAnAdsManagerGivesTheColourAndBackGivesNothing) {
  const struct Case {
    const char* press;  // on the offer
    const char* stored;
    int locker;  // ColorLocker_5 after
  } cases[] = {{"BtnBack", "", 0}, {"BtnWatch", "5", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    ASSERT_NO_FATAL_FAILURE(Open("comet"));
    if (AdsManager* ads = AdsManager::Instance()) host.World().Destroy(&ads->Owner());
    Run("step 1");
    Run("click " + std::string(kSwatches) + "Swatch5/Locker");
    Run(std::string("click /Canvas/LockerOffer/Box/") + c.press);
    EXPECT_EQ(StoredColour(), c.stored);
    EXPECT_EQ(Car().ColorIndex(), c.locker ? 5 : 0);
    EXPECT_EQ(host.Store().GetInt("ColorLocker_5", 0), c.locker);
    EXPECT_EQ(Shown(std::string(kSwatches) + "Swatch5/Locker"), c.locker == 0);
  }
}

TEST_F(GarageScreen, AnAdvertRewardAfterTheGarageIsGoneDoesNothing) {
  ASSERT_NO_FATAL_FAILURE(Open("comet"));
  Run("wait 1");
  Run("click " + std::string(kSwatches) + "Swatch5/Locker");
  Run("click /Canvas/LockerOffer/Box/BtnWatch");
  Run("step 2");
  ASSERT_TRUE(Shown("/AdvertOverlay"));
  Run("scene load Menu");  // the garage ends while the advert plays
  Run("wait 15.5");
  Run("click /AdvertOverlay/Close");
  Run("step 2");
  EXPECT_EQ(host.Store().GetInt("ColorLocker_5", 0), 0);
  EXPECT_EQ(CarTuningController::TuningStateOf("comet").substr(0, 2), "");
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

TEST_F(GarageScreen, ATimedColourOpensForItsMinutesAndClosesAgain) {
  ASSERT_NO_FATAL_FAILURE(Open("comet"));
  Run("wait 1");
  garage->OnColorButtonClick(7);
  ASSERT_TRUE(Shown("/Canvas/VideoOffer"));
  Run("click /Canvas/VideoOffer/Box/BtnWatch");
  ASSERT_NO_FATAL_FAILURE(WatchAdvert());
  EXPECT_EQ(StoredColour(), "7");
  EXPECT_FALSE(Shown("/Canvas/VideoOffer"));
  EXPECT_TRUE(garage->IsColorOpen(PaintType::CHASIS, 7));
  EXPECT_FALSE(garage->buttons.at(7)->lockMark->ActiveSelf());
  Run("clock add " + std::to_string(Hms(0, 30, 1)));
  Run("step 4");
  EXPECT_FALSE(garage->IsColorOpen(PaintType::CHASIS, 7));
  EXPECT_TRUE(garage->buttons.at(7)->lockMark->ActiveSelf());
  // It stays on the car as committed; trying another colour and saving does not lose it.
  garage->PreviewColor(4);
  garage->Save();
  EXPECT_EQ(StoredColour(), "7");
}

TEST_F(GarageScreen, ACarUnlockTriggerShowsWhileItsCarIsLockedAndUnlocksIt) {
  ASSERT_NO_FATAL_FAILURE(Open("comet"));
  const struct Case {
    const char* carId;
    bool showAnyway;
    bool shown;
  } cases[] = {{"ranger", false, true}, {"comet", false, false}, {"comet", true, true},
               {"no-such-car", false, false}, {"no-such-car", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.carId) + (c.showAnyway ? " shown anyway" : ""));
    eng::SceneObject& o = host.World().CreateObject("Trigger");
    o.SetActive(false);
    CarUnlockTrigger& trigger = o.Add<CarUnlockTrigger>();
    trigger.carId = c.carId;
    trigger.showAnyway = c.showAnyway;
    o.SetActive(true);
    EXPECT_EQ(o.ActiveSelf(), c.shown);
    host.World().Destroy(&o);
  }
  const ContentSettings::CarState* ranger = ContentSettings::Instance()->FindCarById("ranger");
  ASSERT_FALSE(ranger->Available());
  eng::SceneObject& o = host.World().CreateObject("Trigger");
  o.SetActive(false);
  o.Add<CarUnlockTrigger>().carId = "ranger";
  o.SetActive(true);
  ASSERT_TRUE(o.ActiveSelf());
  o.Get<CarUnlockTrigger>()->MakeCarAvailable();
  EXPECT_TRUE(ranger->Available());
  EXPECT_TRUE(o.ActiveSelf());  // decides again only when enabled
}

TEST_F(GarageScreen, ThePanelShowsPricesAndTheWallet) {
  ASSERT_NO_FATAL_FAILURE(Open("comet"));
  EXPECT_EQ(Text("/Canvas/Money/Amount"), "0");
  Run("call /Main PlayerMoney AddMoney 1500 false");
  Run("step 1");
  EXPECT_EQ(Text("/Canvas/Money/Amount"), "1500");
  GarageGUIController* gui = host.World().FindFirst<GarageGUIController>();
  ASSERT_NE(gui, nullptr);
  eng::ui::Text& money = *gui->moneyTxt;
  gui->ShowMoney("1400", eng::Color{1, 0, 0, 1});
  EXPECT_EQ(money.color, (eng::Color{1, 0, 0, 1}));
  gui->ShowMoney("1300", eng::Color{0, 1, 0, 1});  // a second flash over the first
  Run("wait 1.1");
  EXPECT_EQ(money.color, (eng::Color{1, 0, 0, 1}));  // put back what the text had when it began
  eng::SceneObject& label = host.World().CreateObject("Price");
  label.Add<eng::ui::Text>();
  gui->priceLbl = &label;
  gui->SetPrice(1500);
  EXPECT_EQ(label.Get<eng::ui::Text>()->text, "price : 1500");
}

TEST(GarageDevice, TheHeadlessDeviceIsReportedAsTheNullOne) {
  EXPECT_EQ(GarageController2::DeviceReport(eng::GraphicsDevice{}),
            "type: Null\nversion: \nRenderTextures support: False\nMulti thread: False\nShader level: 0\n"
            "Copy textures: None\nRender target count: 0\nShadows: False\nDrawcall instancing: False\n"
            "Graphics device vendor: ");
}

}  // namespace

namespace {

TEST_F(GarageScreen, PaintModeSwapsTheScreensAndWakesTheBrushEngineOnlyMeanwhile) {
  ASSERT_NO_FATAL_FAILURE(Open("comet"));
  EXPECT_FALSE(Shown("/PaintCamera"));
  Run("click /Canvas/CarButtons/BtnPaint");
  EXPECT_TRUE(Shown("/PaintCanvas"));
  EXPECT_TRUE(Shown("/PaintCamera"));
  EXPECT_FALSE(Shown("/Canvas"));
  // One camera draws at a time: the painter's, where the show camera stood.
  EXPECT_TRUE(host.World().FindByPath("/PaintCamera")->Get<eng::Camera>()->Enabled());
  EXPECT_FALSE(host.World().FindByPath("/GarageCamera")->Get<eng::Camera>()->Enabled());
  garage->PreviewColor(3);  // tried on while painting, dropped when painting is cancelled
  Run("click /PaintCanvas/Bars/BtnCancel");
  EXPECT_FALSE(Shown("/PaintCanvas"));
  EXPECT_FALSE(Shown("/PaintCamera"));
  EXPECT_TRUE(Shown("/Canvas"));
  EXPECT_TRUE(host.World().FindByPath("/GarageCamera")->Get<eng::Camera>()->Enabled());
  EXPECT_EQ(Car().ColorIndex(), Car().savedColor);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

TEST_F(GarageScreen, AFlickPagesAndASlowDragDoesNot) {
  ASSERT_NO_FATAL_FAILURE(Open("hauler"));
  GarageSwipe* swipe = host.World().FindFirst<GarageSwipe>();
  ASSERT_NE(swipe, nullptr);
  const struct Case {
    eng::Vec2 lastMove;  // pixels in the frame before letting go
    const char* shown;
  } cases[] = {{{-40, 4}, "vela"}, {{40, -4}, "hauler"}, {{-10, 0}, "hauler"}, {{-30, 50}, "hauler"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.lastMove.x) + "," + testing::PrintToString(c.lastMove.y));
    swipe->OnSwipe(c.lastMove);
    EXPECT_EQ(PlayerInfo::CurrentCar(), c.shown);
  }
}

/// The game on a copy of its content changed by `edit` (given the copy), with the garage open.
class EditedGarage : public ::testing::Test {
protected:
  void Open(const std::function<void(const testsupport::TempContent&)>& edit) {
    eng::log::SetEcho(false);
    content_.CopyFromGame();
    edit(content_);
    host_ = std::make_unique<GameHost>(HostOptions{.contentDir = content_.Dir(), .storePath = {}, .memoryStore = true, .configPath = {}});
    std::string error;
    ASSERT_TRUE(host_->Boot(error)) << error;
    ASSERT_TRUE(host_->World().LoadScene("Garage"));
    ASSERT_TRUE(host_->SettleSceneChange());
    host_->Step(2);
    garage_ = host_->World().FindFirst<GarageController2>();
    ASSERT_NE(garage_, nullptr);
  }
  ~EditedGarage() override { eng::log::SetEcho(true); }
  bool Shown(const std::string& path) { return host_->World().FindByPath(path)->ActiveInHierarchy(); }

  testsupport::TempContent content_{"garage-edited"};
  std::unique_ptr<GameHost> host_;
  GarageController2* garage_ = nullptr;
};

TEST_F(EditedGarage, PaintingIsNotOfferedOnAListedDeviceAndTheReportNamesIt) {
  ASSERT_NO_FATAL_FAILURE(Open([](const testsupport::TempContent& content) {
    std::ifstream in(content.Path("scenes/Garage.json"));
    eng::Json scene = eng::Json::parse(in);
    in.close();
    for (eng::Json& root : scene["objects"])
      if (root["name"] == "Main")
        for (eng::Json& c : root["components"])
          if (c["type"] == "GarageController2") {
            c["fields"]["showDebugInfo"] = true;
            c["fields"]["badGraphicDeviceTypes"] = {"Null"};
          }
    std::ofstream(content.Path("scenes/Garage.json")) << scene.dump();
  }));
  EXPECT_FALSE(Shown("/Canvas/CarButtons/BtnPaint"));
  EXPECT_TRUE(Shown("/Canvas/CarButtons/BtnPlay"));
  const std::string report = host_->World().FindByPath("/Canvas/DeviceInfo")->Get<eng::ui::Text>()->text;
  EXPECT_EQ(report.rfind("type: Null\nversion: \nRenderTextures support: False", 0), 0u) << report;
}

TEST_F(EditedGarage, AnEmptyCatalogueShowsNoCarAndLeadsNowhere) {
  eng::LogCapture log;
  ASSERT_NO_FATAL_FAILURE(Open([](const testsupport::TempContent& content) {
    content.Write("resources/Content/Content.json", R"({"asset": "ContentSettings", "fields": {"cars": []}})");
  }));
  EXPECT_EQ(garage_->currentCar.get(), nullptr);
  EXPECT_EQ(host_->World().FindByPath("/GarageWorld/Turntable/Cars")->ChildCount(), 0u);
  EXPECT_FALSE(Shown("/Canvas/BtnNext"));
  EXPECT_FALSE(Shown("/Canvas/BtnPrev"));
  EXPECT_FALSE(Shown("/Canvas/CarButtons"));
  garage_->Next();
  garage_->Previous();
  garage_->OnColorButtonClick(1);
  garage_->Save();
  garage_->OnSelectLevelButtonClick();
  host_->Step(60);
  EXPECT_EQ(host_->World().ActiveScene().Name(), "Garage");
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 1u);  // the empty catalogue, said once
}

}  // namespace

namespace {

TEST_F(GarageScreen, LettingGoOfTheTintSliderCommitsTheTint) {
  ASSERT_NO_FATAL_FAILURE(Open("comet"));
  eng::Runtime& rt = host.World();
  eng::Input& input = rt.Single<eng::Input>();
  const auto rect = eng::ui::PassOf(rt).RectOf(*rt.FindByPath("/Canvas/Tuning/Tint/Slider"));
  ASSERT_TRUE(rect.has_value());
  const eng::Vec2 at{rect->x + rect->width * 0.9f, rect->y + rect->height / 2};
  const auto touch = [&](eng::TouchPhase phase) {
    input.BeginFrame();
    input.SetTouch({.fingerId = 1, .position = at, .deltaPosition = {}, .phase = phase});
    rt.Frame(1.0 / 60);
  };
  touch(eng::TouchPhase::Began);
  touch(eng::TouchPhase::Ended);
  input.BeginFrame();
  rt.Frame(1.0 / 60);
  EXPECT_GT(Car().ToneValue(), 0.8f);
  EXPECT_FLOAT_EQ(Car().lastToneValue, Car().ToneValue());
  EXPECT_NE(CarTuningController::TuningStateOf("comet"), "");
}

}  // namespace
