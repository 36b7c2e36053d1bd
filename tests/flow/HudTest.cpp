// The real levels' HUD and session object, and the catalogue cars they spawn: what a broken HUD or
// car file would break for the player (layout on phone screens is in ScreenLayoutTest).
#include <cmath>
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "core/ContentSettings.h"
#include "core/PlayerInfo.h"
#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/draw2d.h"
#include "engine/physics.h"
#include "engine/texture.h"
#include "engine/ui.h"
#include "flow/GameController3.h"
#include "flow/GuiController3.h"
#include "support/test_support.h"
#include "vehicle/CarController.h"
#include "vehicle/Gasoline.h"
#include "vehicle/HornSiren.h"
#include "vehicle/VehicleCamera.h"

namespace {

using flowtest::GameFixture;
using flowtest::Logged;

// Loads the real levels through the console and checks the HUD as a player would meet it:
// references and assets, bound calls, ways out of the level, dialogs, the fuel and speed
// instruments, the gear buttons and the catalogue cars. Each test calls Open first, which finds
// the session and the HUD controller on /Main; the rest works through those two pointers, console
// clicks and the laid-out or drawn result. Broken bindings show up as errors in the captured log,
// which is why several tests end by reading it.
class HudTest : public GameFixture {
protected:
  /// Loads `level` and runs the frames that start the session and lay out the HUD.
  void Open(const std::string& level = "Level1") {
    Run("scene load " + level);
    Run("step 2");
    const eng::SceneObject* main = World().FindByPath("/Main");
    ASSERT_NE(main, nullptr);
    // Fetched again on each call, because loading a level replaces the scene and the components
    // that the earlier pointers led to.
    session = main->Get<GameController3>();
    gui = main->Get<GuiController3>();
    ASSERT_TRUE(session && gui) << "the level's Main lacks the session or its HUD controller";
  }
  eng::Runtime& World() { return host.World(); }
  // A missing path is reported as a failure, but the caller still gets a valid reference, to
  // /Main, so the test can run on. That fallback needs a loaded level, so call this after Open.
  eng::SceneObject& At(const std::string& path) {
    eng::SceneObject* o = World().FindByPath(path);
    if (!o) ADD_FAILURE() << "no object at " << path;
    return o ? *o : *World().FindByPath("/Main");
  }
  // Picks out the errors about bound calls: lines that begin with "Event:" (rfind from position 0
  // matches nothing but a prefix) or that mention a missing receiver. Other errors are left out,
  // so a test using this judges the bindings alone.
  std::vector<std::string> EventErrors() const {
    std::vector<std::string> out;
    for (const std::string& line : Logged(log, eng::LogLevel::Error))
      if (line.rfind("Event:", 0) == 0 || line.find("has no receiver") != std::string::npos) out.push_back(line);
    return out;
  }

  // Both are null until Open and belong to the scene it loaded; do not use them once that level
  // has been left or reloaded.
  GameController3* session = nullptr;
  GuiController3* gui = nullptr;
};

TEST_F(HudTest, EveryLevelLoadsCleanWithEveryHudFieldSet) {
  for (const char* level : {"Level1", "Level2", "Level3"}) {
    SCOPED_TRACE(level);
    // Emptied for each level, so an error is charged to the level that logged it.
    log.Clear();
    Open(level);
    EXPECT_EQ(Logged(log, eng::LogLevel::Error), std::vector<std::string>{});
    const struct {
      const char* name;
      const void* set;
    } refs[] = {{"btnPause", gui->btnPause.get()},
                {"pauseGui", gui->pauseGui.get()},
                {"resetBtn", gui->resetBtn.get()},
                {"sirenBtn", gui->sirenBtn.get()},
                {"emergencyBtn", gui->emergencyBtn.get()},
                {"leftLightBtn", gui->leftLightBtn.get()},
                {"rightLightBtn", gui->rightLightBtn.get()},
                {"frontLightBtn", gui->frontLightBtn.get()},
                {"btnGears", gui->btnGears.get()},
                {"popup", gui->popup.get()},
                {"cameraTPSFreeHelp", gui->cameraTPSFreeHelp.get()},
                {"playersCountText", gui->playersCountText.get()},
                {"selectControlGui", gui->selectControlGui.get()},
                {"gasIndicator", gui->gasIndicator.get()},
                {"gasLevel", gui->gasLevel.get()},
                {"refuelWithCansDialog", gui->refuelWithCansDialog.get()},
                {"noConnectionDialog", gui->noConnectionDialog.get()},
                {"noVideoDialog", gui->noVideoDialog.get()},
                {"helpWhenFuelEnded", gui->helpWhenFuelEnded.get()},
                {"singlePlayerSpawnPoints", session->singlePlayerSpawnPoints.get()},
                {"cameraController", session->cameraController.get()},
                {"commonCanvas", session->commonCanvas.get()}};
    // The fields have different types, so the table keeps plain addresses with their names. EXPECT
    // rather than ASSERT lets one run name all the unset fields of a level.
    for (const auto& r : refs) EXPECT_NE(r.set, nullptr) << r.name;
    EXPECT_TRUE(session->enableGasoline);
    EXPECT_EQ(World().FindByPath("/Main")->Tag(), "MAIN");
    // Each lamp button's tint lands on what the player sees: the image of a pressable button.
    for (eng::ui::Image* lamp : {gui->emergencyBtn.get(), gui->leftLightBtn.get(), gui->rightLightBtn.get(), gui->frontLightBtn.get()}) {
      ASSERT_NE(lamp, nullptr);
      EXPECT_NE(lamp->Owner().Get<eng::ui::Button>(), nullptr) << lamp->Owner().Path();
    }
    // The fuel bar shrinks towards its left end.
    if (const eng::SceneObject* bar = gui->gasIndicator.get()) {
      ASSERT_NE(bar->Get<eng::ui::RectBox>(), nullptr);
      // With the pivot at x 0 a change of width moves the right edge and leaves the left one where
      // it is.
      EXPECT_EQ(bar->Get<eng::ui::RectBox>()->pivot.x, 0);
    }
    // Pictures and sounds the HUD hands out must load.
    for (const std::string& sprite : {gui->driveGearSprite, gui->reverseGearSprite}) {
      const eng::Texture* t = World().Load<eng::Texture>(sprite);
      ASSERT_NE(t, nullptr) << sprite;
      // The product is above 0 only if neither side is empty, so a texture object without a
      // picture fails too.
      EXPECT_GT(t->Width() * t->Height(), 0) << sprite;
    }
    EXPECT_NE(gui->driveGearSprite, gui->reverseGearSprite);
    EXPECT_FALSE(session->sirenClips.empty());
    for (const std::string& clip : session->sirenClips) {
      const eng::Sound* s = eng::audio::LoadSound(World(), clip);
      ASSERT_NE(s, nullptr) << clip;
      // Getting a Sound is not enough; its samples must be there as well.
      EXPECT_NE(s->Pcm(), nullptr) << clip;
    }
    // What the session shows at start: the control dialog, no siren button, no pause menu.
    EXPECT_TRUE(gui->selectControlGui->ActiveSelf());
    EXPECT_FALSE(gui->sirenBtn->ActiveSelf());
    EXPECT_FALSE(gui->pauseGui->ActiveSelf());
    EXPECT_NE(session->GetPlayerCar(), nullptr);
  }
}

TEST_F(HudTest, EveryBoundCallOfTheHudReachesAReceiver) {
  Open();
  const eng::SceneObject& canvas = At("/Canvas");
  size_t calls = 0;
  // Hidden controls too: each is pressed some time. The calls run as a press would run them;
  // what they do (leaving the level, pausing) does not matter before the next frame.
  for (eng::ui::Button* b : canvas.FindAllInChildren<eng::ui::Button>(true)) {
    SCOPED_TRACE(b->Owner().Path());
    // A button must have at least one call. The toggles and pointer events below may have none and
    // then simply add nothing to the count.
    EXPECT_FALSE(b->onClick.calls.empty()) << "a button that does nothing";
    calls += b->onClick.calls.size();
    // Invoked directly rather than clicked, so buttons that are hidden or covered by a dialog run
    // their calls too.
    b->onClick.Invoke();
  }
  for (eng::ui::Toggle* t : canvas.FindAllInChildren<eng::ui::Toggle>(true)) {
    calls += t->onValueChanged.calls.size();
    // Both values are sent, since a receiver may take a different path for on and off.
    t->onValueChanged.Invoke(true);
    t->onValueChanged.Invoke(false);
  }
  for (eng::ui::PointerEvents* p : canvas.FindAllInChildren<eng::ui::PointerEvents>(true)) {
    for (const eng::ui::PointerEvent* e : {&p->onPointerDown, &p->onPointerUp, &p->onClick, &p->onDrag, &p->onEndDrag}) {
      // A new default event for each invocation, so nothing a receiver might leave in it can reach
      // the next.
      eng::ui::PointerEventData data;
      calls += e->calls.size();
      e->Invoke(data);
    }
  }
  // A floor under the count: with an empty canvas the loops would run no calls and the error check
  // below would pass for nothing.
  EXPECT_GT(calls, 30u);
  EXPECT_EQ(EventErrors(), std::vector<std::string>{});
}

// One press that leaves a level or resumes it. The test looks at the first character of reveal and
// scene to choose its path, so neither may be null.
struct Leaving {
  const char* name;
  const char* reveal;  // a panel shown first, as the drowning shows it; empty: through the pause menu
  const char* button;
  const char* scene;   // where the level is left for; empty: the level stays
};
using testsupport::PrintTo;

// Takes the parameter through WithParamInterface because HudTest already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class HudLeavingTest : public HudTest, public ::testing::WithParamInterface<Leaving> {};

TEST_P(HudLeavingTest, ButtonsLeadWhereTheySayAtFullSpeed) {
  const Leaving& c = GetParam();
  Open();
  Run("click /Canvas/SelectControls/Box/BtnOk");
  EXPECT_FALSE(gui->selectControlGui->ActiveSelf());
  if (*c.reveal) {
    // Shown directly, without the pause menu, so time has not been stopped on this path and the
    // checks on time and sound below must hold all the same.
    At(c.reveal).SetActive(true);
  } else {
    Run("click /Canvas/BtnPause");
    EXPECT_TRUE(gui->pauseGui->ActiveSelf());
    EXPECT_FALSE(gui->btnPause->ActiveSelf());
    // Compared with a small bound rather than with 0, so a pause that leaves a tiny time scale
    // also counts.
    EXPECT_LT(World().Time().timeScale, 1e-3f);
  }
  Run(std::string("click ") + c.button);
  Run("step 1");
  Run("wait 1");
  EXPECT_EQ(World().ActiveScene().Name(), *c.scene ? c.scene : "Level1");
  // Leaving through the pause menu has to give back both time and sound, or the next scene would
  // start frozen or silent.
  EXPECT_FLOAT_EQ(World().Time().timeScale, 1);
  EXPECT_FALSE(eng::audio::Paused());
  if (*c.scene) {
    EXPECT_EQ(host.ScenesVisited().back(), c.scene);
    // Tells a real restart from staying put, as Level1 is the active scene in both cases. After
    // Restart the visits end in Preloader, Level1; had nothing been loaded, Preloader would not
    // stand just before the end.
    EXPECT_EQ(host.ScenesVisited()[host.ScenesVisited().size() - 2], "Preloader");
  } else {
    // The HUD controller may be used here because this case stays in the same level; after a scene
    // change the pointer would be stale.
    EXPECT_FALSE(gui->pauseGui->ActiveSelf());
    EXPECT_TRUE(gui->btnPause->ActiveSelf());
  }
  EXPECT_EQ(Logged(log, eng::LogLevel::Error), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Hud, HudLeavingTest,
                         ::testing::Values(Leaving{"Continue", "", "/Canvas/PauseMenu/Box/BtnContinue", ""},
                                           Leaving{"Restart", "", "/Canvas/PauseMenu/Box/BtnRestart", "Level1"},
                                           Leaving{"Garage", "", "/Canvas/PauseMenu/Box/BtnGarage", "Garage"},
                                           Leaving{"Menu", "", "/Canvas/PauseMenu/Box/BtnMenu", "Menu"},
                                           Leaving{"DrownedRestart", "/Canvas/RestartPanel", "/Canvas/RestartPanel/BtnRestart", "Level1"},
                                           Leaving{"DrownedMenu", "/Canvas/RestartPanel", "/Canvas/RestartPanel/BtnMenu", "Menu"}),
                         testsupport::CaseName());

TEST_F(HudTest, DialogsCloseWithTheirButtons) {
  Open();
  Run("click /Canvas/SelectControls/Box/BtnOk");
  const struct {
    eng::SceneObject* dialog;
    const char* button;
    eng::SceneObject* opens;  // shown by the press; null: none
  } cases[] = {{gui->noConnectionDialog.get(), "/Canvas/NoConnection/Box/BtnOk", nullptr},
               {gui->noVideoDialog.get(), "/Canvas/NoVideo/Box/BtnOk", nullptr},
               {gui->refuelWithCansDialog.get(), "/Canvas/CansDialog/Box/BtnOk", nullptr},
               {gui->popup.get(), "/Canvas/Popup", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    ASSERT_NE(c.dialog, nullptr);
    // Must be hidden beforehand, or showing it by hand would change nothing and a HUD that starts
    // with an open dialog would go unnoticed.
    EXPECT_FALSE(c.dialog->ActiveSelf()) << "shown at start";
    // Shown by hand instead of through the event that opens it in play, so just the closing is
    // under test.
    c.dialog->SetActive(true);
    Run(std::string("click ") + c.button);
    EXPECT_FALSE(c.dialog->ActiveSelf());
    if (c.opens) {
      EXPECT_TRUE(c.opens->ActiveSelf());
      c.opens->SetActive(false);
    }
  }
  // Nothing in the game gives cans, so the empty-tank help offers none.
  EXPECT_EQ(World().FindByPath("/Canvas/FuelHelp/Box/BtnCans"), nullptr);
  gui->ShowPopup("Siren on the roof!");
  // ShowPopup has to write into the text found beneath the popup object, the one the player reads.
  EXPECT_EQ(gui->popup->FindInChildren<eng::ui::Text>()->text, "Siren on the roof!");
  EXPECT_EQ(EventErrors(), std::vector<std::string>{});
}

TEST_F(HudTest, FuelBarShowsTheTanksLevel) {
  Open();
  Gasoline* tank = session->GetPlayerCar()->Get<Gasoline>();
  ASSERT_NE(tank, nullptr);
  // The bar's parent is the full-length track, which gives the width that a level of 100 should
  // fill.
  const eng::SceneObject* track = gui->gasIndicator->Parent();
  ASSERT_NE(track, nullptr);
  for (const float level : {100.0f, 50.0f, 10.0f}) {
    SCOPED_TRACE(level);
    tank->gasoline = level;
    Run("step 2");
    const auto bar = eng::ui::PassOf(World()).RectOf(*gui->gasIndicator);
    const auto full = eng::ui::PassOf(World()).RectOf(*track);
    // RectOf may have no rectangle to give, so both are checked before they are dereferenced.
    ASSERT_TRUE(bar && full);
    // The level acts as a percentage of the track: on a track 200 wide, level 50 expects a bar of
    // 100 and level 10 one of 20, give or take 1.5.
    EXPECT_NEAR(bar->width, full->width * level / 100, 1.5f);
    EXPECT_NEAR(bar->x, full->x, 0.5f);  // it shrinks towards its left end
  }
}

TEST_F(HudTest, SpeedometerNeedleIsDrawnTurnedByTheCarsSpeed) {
  Open();
  Run("click /Canvas/SelectControls/Box/BtnOk");
  eng::SceneObject* car = session->GetPlayerCar();
  eng::RigidBody* body = car->Get<eng::RigidBody>();
  ASSERT_NE(body, nullptr);
  const eng::SceneObject& needle = At("/Canvas/Instruments/Speedometer/Needle");
  // The dial sweeps 240 degrees clockwise from lower left (0 km/h) to lower right (200 km/h and
  // beyond); drawn angles are anticlockwise.
  const struct {
    float kmh;
    float drawn;
  } cases[] = {{0, 120}, {100, 0}, {150, -60}, {320, -120}};
  // The expected angle is 120 - 1.2 * km/h, held at -120 from 200 km/h on: 100 gives 0 and 150
  // gives -60, while 320 would give -264 but stops at -120.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kmh);
    for (int frame = 0; frame < 3; ++frame) {  // it measures every third frame
      // Set again before each frame so that physics cannot slow the car ahead of the measurement;
      // three frames are sure to include a measuring one. Dividing by 3.6 turns km/h into m/s, so
      // 100 becomes about 27.8.
      body->SetVelocity(car->Forward() * (c.kmh / 3.6f));
      Run("step 1");
    }
    // Lay the HUD out again and look at what it hands the renderer.
    eng::ui::UiPass& pass = eng::ui::PassOf(World());
    // Fills the draw list that is searched below, so it has to run after the last step and before
    // the list is read.
    pass.Render();
    const auto rect = pass.RectOf(needle);
    ASSERT_TRUE(rect);
    const eng::DrawList& list = World().Single<eng::DrawList>();
    const eng::DrawQuad* drawn = nullptr;
    // A quad does not say which object it came from, so the needle is recognised by its laid-out
    // size, its colour and the lack of a texture. If several quads match, the last one drawn is
    // taken. Another plain quad of the same size and colour would confuse this search.
    for (const eng::DrawList::Command& cmd : list.Commands())
      if (cmd.kind == eng::DrawList::Command::Kind::Quad && list.Quad(cmd.index).rect.width == rect->width &&
          list.Quad(cmd.index).rect.height == rect->height && list.Quad(cmd.index).texturePath.empty() &&
          list.Quad(cmd.index).color == needle.Get<eng::ui::Image>()->color)
        drawn = &list.Quad(cmd.index);
    ASSERT_NE(drawn, nullptr);
    EXPECT_NEAR(drawn->rotation, c.drawn, 3);
    // Turned about the dial's centre, where its foot is: the drawn foot stays on the laid-out one.
    const float a = drawn->rotation * 0.0174532925f;
    // The pivot is a fraction of the quad's size, so this is the point in screen units about which
    // the quad is turned.
    const eng::Vec2 centre{drawn->rect.x + drawn->rect.width * drawn->pivot.x,
                           drawn->rect.y + drawn->rect.height * drawn->pivot.y};
    // From the pivot to the middle of the bottom edge, before turning. With the pivot at that very
    // point, (0.5, 0), the offset is zero and the foot stays put at any angle.
    const eng::Vec2 toFoot{(0.5f - drawn->pivot.x) * drawn->rect.width, (0.0f - drawn->pivot.y) * drawn->rect.height};
    // The usual anticlockwise rotation. With a pivot at the middle of a quad 60 high, the offset
    // (0, -30) would become (30, 0) at 90 degrees, and the foot would visibly leave its place.
    const eng::Vec2 foot{centre.x + toFoot.x * std::cos(a) - toFoot.y * std::sin(a),
                         centre.y + toFoot.x * std::sin(a) + toFoot.y * std::cos(a)};
    EXPECT_NEAR(foot.x, rect->x + rect->width / 2, 0.5f);
    EXPECT_NEAR(foot.y, rect->y, 0.5f);
  }
}

TEST_F(HudTest, ManualGearboxShowsTheGearButtonsAndTheyShiftTheCar) {
  Open();
  Run("click /Canvas/SelectControls/Box/Manual");
  Run("click /Canvas/SelectControls/Box/BtnOk");
  ASSERT_TRUE(gui->btnGears->Owner().ActiveInHierarchy());
  Run("wait 1");
  ASSERT_NE(session->carController(), nullptr);
  // Forward gears count from 0 and reverse is -1, so the car starts in the same gear that the
  // Drive button returns it to at the end.
  EXPECT_EQ(session->carController()->CurrentGear(), 0);
  Run("click /Canvas/Controls/Gears/Reverse");
  Run("wait 1");
  EXPECT_EQ(session->carController()->CurrentGear(), -1);
  Run("step 1");
  // The button's picture has to follow the car's gear, so it is compared with the sprite names the
  // controller itself holds.
  EXPECT_EQ(gui->btnGears->sprite, gui->reverseGearSprite);
  Run("click /Canvas/Controls/Gears/Drive");
  Run("wait 1");
  EXPECT_EQ(session->carController()->CurrentGear(), 0);
  EXPECT_EQ(gui->btnGears->sprite, gui->driveGearSprite);
}

/// Each catalogue car, spawned in the first level: the parts the HUD's buttons and the driver's
/// view reach on it.
class CatalogueCarTest : public HudTest, public ::testing::WithParamInterface<const char*> {};

// Runs once for each id in the list below. The car must be chosen and unlocked before Open,
// because loading the level is what spawns it.
TEST_P(CatalogueCarTest, CarriesWhatTheSessionReaches) {
  PlayerInfo::SetCurrentCar(GetParam());
  // A locked car is never driven: a level would spawn the free car in its place.
  ContentSettings::Instance()->FindCarById(GetParam())->SetAvailable(true);
  Open();
  EXPECT_EQ(Logged(log, eng::LogLevel::Error), std::vector<std::string>{});
  eng::SceneObject* car = session->GetPlayerCar();
  ASSERT_NE(car, nullptr);
  const ContentSettings::CarState* entry = ContentSettings::Instance()->FindCarById(GetParam());
  ASSERT_NE(entry, nullptr);
  // The id chooses the car and the catalogue entry gives its object name: "hauler" is spawned as
  // "Hauler".
  EXPECT_EQ(car->Name(), entry->name);
  // The levels' pick-ups, pumps and zones know the player's car by this tag and layer.
  EXPECT_EQ(car->Tag(), "Player");
  EXPECT_EQ(car->Layer(), 8);
  EXPECT_NE(car->FindChild("FpsCamera"), nullptr);

  const Gasoline* tank = car->Get<Gasoline>();
  ASSERT_NE(tank, nullptr);
  EXPECT_TRUE(tank->Enabled());  // the level's session switches it on
  EXPECT_FLOAT_EQ(tank->threshold, 20);

  // Passing true searches inactive children as well, so a part that is switched off at the start
  // is still found.
  const Horn* horn = car->FindInChildren<Horn>(true);
  ASSERT_NE(horn, nullptr);
  EXPECT_NE(eng::audio::LoadSound(World(), horn->defaultHorn), nullptr);
  const Siren* siren = car->FindInChildren<Siren>(true);
  ASSERT_NE(siren, nullptr);
  ASSERT_NE(siren->siren.get(), nullptr);
  // The siren starts switched off on a fresh car; just the reference to it has to be in place.
  EXPECT_FALSE(siren->siren->Owner().ActiveSelf());
  EXPECT_GE(siren->spawnPositons.size(), 2u);
  for (const auto& spot : siren->spawnPositons) {
    ASSERT_NE(spot.get(), nullptr);
    // Measured from the car's own origin: with the car at height 0.5, a spot has to lie above 1.5.
    EXPECT_GT(spot->Position().y, car->Position().y + 1) << "a beacon spot below the roof";
  }

  // The driver: hidden in the chase view, shown in the driver's view with both hands on the wheel.
  hands* driver = car->FindInChildren<hands>(true);
  ASSERT_NE(driver, nullptr);
  // Asks about the parents too, so the driver counts as hidden even when it is a parent that is
  // switched off.
  EXPECT_FALSE(driver->Owner().ActiveInHierarchy());
  for (const auto* target : {&driver->leftIkTarget, &driver->rightIkTarget, &driver->leftIkTarget2, &driver->leftIkTarget3,
                             &driver->leftIkTarget4, &driver->leftIkTarget5, &driver->rightIkTarget2, &driver->rightIkTarget3,
                             &driver->rightIkTarget4, &driver->rightIkTarget5, &driver->hintLeft, &driver->hintRight})
    EXPECT_NE(target->get(), nullptr);
  Run("call /Main GameController3 OnBtnChangeCam");
  ASSERT_EQ(session->cameraController->GetCameraMode(), VehicleCamera::CameraMode::FPS);
  EXPECT_TRUE(driver->Owner().ActiveInHierarchy());
  // The driver has only just been shown, so frames must pass for the animator to bring the arms to
  // their targets before the bones are measured.
  Run("step 2");
  eng::Animator* animator = driver->Owner().Get<eng::Animator>();
  ASSERT_NE(animator, nullptr);
  for (const auto& [goal, target] : {std::pair{eng::IkGoal::LeftHand, driver->leftIkTarget.get()},
                                     std::pair{eng::IkGoal::RightHand, driver->rightIkTarget.get()}}) {
    // Checks the whole chain of three bones, as bone 2, its end, is dereferenced below and stands
    // for the hand.
    for (int bone = 0; bone < 3; ++bone) ASSERT_NE(animator->Bone(goal, bone), nullptr) << "bone " << bone;
    ASSERT_NE(target, nullptr);
    const eng::Vec3 gap = animator->Bone(goal, 2)->Position() - target->Position();
    // The straight distance between hand and target, so an error in any direction counts.
    EXPECT_LT(gap.Length(), 0.03f) << "a hand short of the wheel";
  }
  const eng::Vec3 eyes = car->FindChild("FpsCamera")->Position();
  const eng::Vec3 wheel = driver->rightIkTarget->Position();
  // The right hand's target stands in for the wheel. An offset of (0, -0.2, 0.3) from the eyes is
  // about 0.36 long and passes.
  EXPECT_GT((wheel - eyes).Length(), 0.32f) << "the wheel inside the camera's near plane";
}

// These are catalogue ids written out by hand; a car added to the catalogue is not covered until
// its id is added here.
INSTANTIATE_TEST_SUITE_P(Hud, CatalogueCarTest, ::testing::Values("comet", "breeze", "ranger", "hauler", "vela", "warden"));

}  // namespace

namespace {

TEST_F(HudTest, FuelBarReadsTheTanksLevelInPercent) {
  Open();
  eng::SceneObject* car = World().FindWithTag("Player");
  ASSERT_NE(car, nullptr);
  Gasoline* tank = car->Get<Gasoline>();
  ASSERT_NE(tank, nullptr);
  const eng::ui::Text* percent = At("/Canvas/Instruments/Fuel/Percent").Get<eng::ui::Text>();
  ASSERT_NE(percent, nullptr);
  const struct {
    float level;
    bool counts;  // the level's fuel counts (the tank is on)
    const char* text;
  } cases[] = {{37.6f, true, "38%"}, {99.8f, true, "100%"}, {0.2f, true, "0%"}, {50, false, ""}};
  for (const auto& c : cases) {
    // Set in each round, since the last case switches the tank off and expects the number to
    // disappear instead of showing 50%.
    tank->SetEnabled(c.counts);
    tank->gasoline = c.level;
    // Spending is turned off so that the frame stepped next shows the level just set.
    tank->spend = false;
    Run("step 1");
    // The values tell rounding to the nearest from the other ways: cutting off would give 37% and
    // 99%, and rounding up would turn 0.2 into 1%.
    EXPECT_EQ(percent->text, c.text) << c.level;
  }
}

}  // namespace
