// The driving session: where the car spawns, the HUD's buttons, pause and leaving, the HUD's
// looks and the driver's hands, on a small level written for each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "FlowFixture.h"
#include "core/ContentSettings.h"
#include "core/EConstants.h"
#include "core/PlayerInfo.h"
#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/controls.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "flow/GameController3.h"
#include "flow/GuiController3.h"
#include "support/test_support.h"
#include "vehicle/CarController.h"
#include "vehicle/VehicleCamera.h"
#include "vehicle/VehicleSettings.h"

namespace flowtest {
namespace {

using testsupport::CaseName;
using testsupport::PrintTo;

// Runs a driving session on levels written as JSON. LevelObjects builds the scene, StartLevel
// writes it as "Level1", starts it and runs one frame so the session and its HUD come up, and the
// tests then act through messages, keys or direct calls and read the car, the HUD objects and the
// settings. HandsTest swaps in a scene with just a driver and calls Pose itself. VehicleSettings
// and the audio pause are shared by the whole process, so TearDown puts them back.
eng::Json Obj(const std::string& name, eng::Json extra = eng::Json::object()) {
  eng::Json o{{"name", name}};
  o.update(extra);
  return o;
}

/// A level: three start points, a camera, and the main object with the session and its HUD.
eng::Json LevelObjects(int startPoints = 3, eng::Json sessionFields = eng::Json::object()) {
  // Each point differs in place and heading, so a car at the wrong one fails on both: index 2 is
  // at (30, 0, 5) with a yaw of 60 degrees.
  eng::Json points = eng::Json::array();
  for (int i = 0; i < startPoints; ++i)
    points.push_back(Obj(std::to_string(i), {{"position", {10.0 * (i + 1), 0, 5}}, {"euler", {0, 30.0 * i, 0}}}));
  eng::Json session{{"singlePlayerSpawnPoints", "/StartPoints"},
                    {"cameraController", "/Camera"},
                    {"commonCanvas", "/Canvas"},
                    {"preloader", "/Canvas/Preloader"},
                    {"defaultSingplePlayerSpawnPoint", 1}};
  // Keys given by a test replace those above; SpawnPointTest swaps the default start point 1 for
  // its own this way.
  session.update(sessionFields);
  // Scene paths here must match the names in the canvas below, or the HUD field has nothing to
  // point at.
  eng::Json gui{{"btnPause", "/Canvas/BtnPause"},   {"pauseGui", "/Canvas/PauseMenu"},
                {"resetBtn", "/Canvas/Reset"},      {"sirenBtn", "/Canvas/Siren"},
                {"emergencyBtn", "/Canvas/Hazard"}, {"leftLightBtn", "/Canvas/Left"},
                {"rightLightBtn", "/Canvas/Right"}, {"frontLightBtn", "/Canvas/Beam"},
                {"btnGears", "/Canvas/Gears"},      {"driveGearSprite", "Ui/drive"},
                {"reverseGearSprite", "Ui/reverse"}, {"popup", "/Canvas/Popup"},
                {"cameraTPSFreeHelp", "/Canvas/OrbitHelp"}, {"selectControlGui", "/Canvas/Controls"},
                {"helpWhenFuelEnded", "/Canvas/EmptyHelp"}, {"refuelWithCansDialog", "/Canvas/Cans"},
                {"noConnectionDialog", "/Canvas/NoConnection"}, {"noVideoDialog", "/Canvas/NoVideo"}};
  // For the buttons whose colour or sprite the tests read; the others need no more than an active
  // flag.
  auto image = [](const std::string& name) { return Obj(name, {{"components", {{{"type", "Image"}}}}}); };
  eng::Json canvas = Obj("Canvas");
  // Dialogs start hidden and Siren starts shown, each the opposite of what some test expects, so a
  // change is the HUD's doing.
  canvas["children"] = eng::Json::array(
      {Obj("BtnPause"), Obj("PauseMenu", {{"active", false}}), Obj("Reset"), Obj("Siren"), image("Hazard"),
       image("Left"), image("Right"), image("Beam"), image("Gears"),
       Obj("Popup", {{"active", false}, {"children", {Obj("Box", {{"children", {Obj("Line", {{"components", {{{"type", "Text"}}}}})}}})}}}),
       Obj("BarePopup", {{"active", false}}), Obj("OrbitHelp", {{"active", false}}), Obj("Controls", {{"active", false}}), Obj("EmptyHelp", {{"active", false}}),
       Obj("Cans", {{"active", false}}), Obj("NoConnection", {{"active", false}}), Obj("NoVideo", {{"active", false}}),
       Obj("Preloader")});
  eng::Json main = Obj("Main", {{"tag", "MAIN"},
                                {"components",
                                 {{{"type", "GameController3"}, {"fields", session}},
                                  {{"type", "GuiController3"}, {"fields", gui}}}}});
  // The container stands 100 units from the origin, so a car put at the container can be told from
  // one put at the world's origin.
  eng::Json startPointsRoot = Obj("StartPoints", {{"position", {0, 0, 100}}});
  startPointsRoot["children"] = points;
  return eng::Json::array({startPointsRoot, Obj("Camera", {{"components", {{{"type", "VehicleCamera"}}}}}), canvas, main});
}

class SessionTest : public SceneFixture {
protected:
  void TearDown() override {
    // The settings object outlives the runtime; a control type or gearbox left by one test would
    // otherwise steer the next.
    VehicleSettings::Instance() = VehicleSettings();
    eng::audio::SetPaused(false);
  }
  /// Writes the level as "Level1", starts it and runs the session's start; `handover` fills the
  /// runtime's scene handover before that start.
  GameController3& StartLevel(eng::Json objects = LevelObjects(), std::function<void()> handover = {}) {
    // The order matters: the scene has to be written before it is started, the handover belongs to
    // the started runtime, and the frame after it runs the session's start, which reads the
    // handover.
    WriteScene("Level1", objects);
    Start("Level1");
    if (handover) handover();
    Frames(1);
    GameController3* s = runtime->FindFirst<GameController3>();
    EXPECT_NE(s, nullptr);
    return *s;
  }
  // Looked up on each call, since another StartLevel replaces the runtime and the old controller
  // goes with it.
  GuiController3& Gui() { return *runtime->FindFirst<GuiController3>(); }
  // The path must name an object in the running scene; the result is used without a check.
  eng::SceneObject& At(const std::string& path) { return *runtime->FindByPath(path); }
  /// A key pressed for one frame and let go the next, as the host's input would see it.
  void Tap(eng::Key key) {
    // BeginFrame closes the input frame after each change. Without the one in the middle, press
    // and release would fall into the same input frame, and without the last one the release would
    // still be reported to the next Tap.
    eng::Input& in = runtime->Single<eng::Input>();
    in.SetKey(key, true);
    Frames(1);
    in.BeginFrame();
    in.SetKey(key, false);
    Frames(1);
    in.BeginFrame();
  }
  void PressEscape() { Tap(eng::Key::Escape); }
};

struct SpawnCase {
  const char* name;
  int startPoints;
  std::optional<int32_t> handover;  // "spawn_pos"
  int32_t defaultPoint;
  int expected;  // start point index; -1: the container's own place
};

class SpawnPointTest : public SessionTest, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(SpawnPointTest, CarStandsAtTheChosenStartPoint) {
  const SpawnCase& c = GetParam();
  GameController3& session =
      StartLevel(LevelObjects(c.startPoints, {{"defaultSingplePlayerSpawnPoint", c.defaultPoint}}), [&] {
        // Nothing is stored when the case has no value, so "absent" is tested apart from any
        // number.
        if (c.handover) SceneTransaction::Instance().Put<int32_t>(SceneTransaction::SPAWN_POS_TAG, *c.handover);
      });
  eng::SceneObject* car = session.GetPlayerCar();
  ASSERT_NE(car, nullptr);
  const eng::SceneObject& points = At("/StartPoints");
  // With no start points of its own the container still has a child 0 by now, made by the session;
  // the checks below want it named "0" and lying on the container.
  const eng::SceneObject* point = c.expected < 0 ? points.Child(0) : points.Child(static_cast<size_t>(c.expected));
  ASSERT_NE(point, nullptr);
  if (c.expected < 0) {
    EXPECT_EQ(point->Name(), "0");
    EXPECT_NEAR((point->Position() - points.Position()).Length(), 0, 1e-4f);
  }
  // A frame has already run, so the car may be up to five centimetres from its point.
  EXPECT_NEAR((car->Position() - point->Position()).Length(), 0, 0.05f);
  // This is the absolute dot product of the two rotations. It is 1 when they are equal, and the
  // absolute value is needed because a quaternion and its negative are the same rotation.
  EXPECT_NEAR(std::abs(car->Rotation().x * point->Rotation().x + car->Rotation().y * point->Rotation().y +
                       car->Rotation().z * point->Rotation().z + car->Rotation().w * point->Rotation().w),
              1, 1e-3f);
  ASSERT_NE(session.carController(), nullptr);
  // One frame is too early to say how far the starter has got, so either state will do.
  EXPECT_TRUE(session.carController()->EngineStarting() || session.carController()->EngineRunning());
  EXPECT_EQ(runtime->FindFirst<VehicleCamera>()->GetPlayerCar(), car);
  const std::vector<std::string> infos = Logged(log, eng::LogLevel::Info);
  EXPECT_NE(std::find(infos.begin(), infos.end(), "Initialize player"), infos.end());
}

INSTANTIATE_TEST_SUITE_P(
    Session, SpawnPointTest,
    ::testing::Values(
        // A handover index one past the end falls back to the first point, not the default.
        SpawnCase{"PastTheEnd", 3, 3, 1, 0},
        SpawnCase{"Negative", 3, -1, 1, 0},
        SpawnCase{"HandoverChoice", 3, 2, 1, 2},
        // No handover value: the level's default start point.
        SpawnCase{"DefaultPoint", 3, std::nullopt, 1, 1},
        SpawnCase{"DefaultOutOfRange", 3, std::nullopt, 7, 0},
        // A container without children still gives one start point: its own place.
        SpawnCase{"NoStartPoints", 0, std::nullopt, 0, -1}),
    CaseName());

TEST_F(SessionTest, UnknownCurrentCarSpawnsTheFirstCatalogueCar) {
  // Has to come before StartLevel, as the session picks the car during its start.
  PlayerInfo::SetCurrentCar("no-such-car");
  GameController3& session = StartLevel();
  ASSERT_NE(session.GetPlayerCar(), nullptr);
  const CarStateHolder* holder = session.GetPlayerCar()->Get<CarStateHolder>();
  ASSERT_NE(holder, nullptr);
  ASSERT_TRUE(holder->state.has_value());
  // The fallback is the first entry of the catalogue, whatever car that is, so the test survives a
  // reordered list.
  EXPECT_EQ(holder->state->id, ContentSettings::Instance()->cars.front().id);
  bool logged = false;
  for (const std::string& m : Logged(log, eng::LogLevel::Info)) logged = logged || m == "Initialize player";
  EXPECT_TRUE(logged);
}

struct IndicatorCase {
  const char* name;
  std::vector<const char*> presses;
  CarController::IndicatorMode expected;
};

class IndicatorButtonsTest : public SessionTest, public ::testing::WithParamInterface<IndicatorCase> {};
using Mode = CarController::IndicatorMode;

TEST_P(IndicatorButtonsTest, EachButtonTogglesItsModeAgainstOff) {
  GameController3& session = StartLevel();
  // Sent by method name to the session's object. No frame runs between presses, so the mode has to
  // change within each message.
  for (const char* press : GetParam().presses) session.Owner().Send(press);
  EXPECT_EQ(session.carController()->GetIndicatorMode(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Session, IndicatorButtonsTest,
    ::testing::Values(IndicatorCase{"RightTwiceIsOff", {"OnBtnRightLight", "OnBtnRightLight"}, Mode::Off},
                      // Hazard while the left blinks takes over instead of switching off.
                      IndicatorCase{"HazardOverLeft", {"OnBtnLeftLight", "OnBtnEmergency"}, Mode::All},
                      IndicatorCase{"HazardTwiceIsOff", {"OnBtnEmergency", "OnBtnEmergency"}, Mode::Off},
                      IndicatorCase{"RightReplacesLeft", {"OnBtnLeftLight", "OnBtnRightLight"}, Mode::Right},
                      IndicatorCase{"LeftOverHazard", {"OnBtnEmergency", "OnBtnLeftLight"}, Mode::Left}),
    CaseName());

TEST_F(SessionTest, KeysStandInForTheHudButtons) {
  GameController3& session = StartLevel();
  CarController& car = *session.carController();
  VehicleCamera& cam = *runtime->FindFirst<VehicleCamera>();
  // A new session is in another view, and the first change of camera leads to the driver's view.
  Tap(eng::Key::C);
  EXPECT_EQ(cam.GetCameraMode(), VehicleCamera::CameraMode::FPS);
  Tap(eng::Key::L);
  EXPECT_TRUE(car.HighBeam());
  Tap(eng::Key::Z);
  EXPECT_EQ(car.GetIndicatorMode(), Mode::Left);
  Tap(eng::Key::X);
  EXPECT_EQ(car.GetIndicatorMode(), Mode::All);
  // Hazard is on from the key before, and the right indicator replaces it rather than adding to
  // it.
  Tap(eng::Key::V);
  EXPECT_EQ(car.GetIndicatorMode(), Mode::Right);
  // Paused, the keys do nothing but Escape.
  session.SetPause();
  Tap(eng::Key::L);
  // The beam was already on, so an L that got through the pause would have switched it off.
  EXPECT_TRUE(car.HighBeam());
}

TEST_F(SessionTest, ActionsHeldByNameDoWhatTheirKeysDo) {
  // What the console's input command will do: the HUD hears the controls, not the keys.
  GameController3& session = StartLevel();
  CarController& car = *session.carController();
  eng::Controls& controls = runtime->Single<eng::Controls>();
  auto hold = [&](const char* name) {
    // An unknown name gives no action. The fatal check below leaves just this lambda, and the test
    // goes on to its next expectation.
    const auto action = eng::Controls::Find(name);
    ASSERT_TRUE(action.has_value()) << name;
    controls.Hold(*action, 1, 1);
    Frames(2);
  };
  hold("highbeam");
  EXPECT_TRUE(car.HighBeam());
  hold("indicator_right");
  EXPECT_EQ(car.GetIndicatorMode(), Mode::Right);
  // The right indicator is still blinking here, so this also shows hazard taking over from one
  // side.
  hold("hazard");
  EXPECT_EQ(car.GetIndicatorMode(), Mode::All);
  // Pause comes last because the HUD's other controls do nothing once the session is paused.
  hold("pause");
  EXPECT_TRUE(session.isPause);
}

TEST_F(SessionTest, EscapeTwiceReturnsToFullSpeedAndTheHudFollows) {
  StartLevel();
  PressEscape();
  // Pausing slows the clock to this scale through the runtime's time, while sound has a switch of
  // its own; both have to be undone on the way out.
  EXPECT_FLOAT_EQ(runtime->Time().timeScale, EConstants::FREEZE_TIME);
  EXPECT_TRUE(eng::audio::Paused());
  EXPECT_FALSE(At("/Canvas/BtnPause").ActiveSelf());
  EXPECT_TRUE(At("/Canvas/PauseMenu").ActiveSelf());
  // The second press must be heard although game time is at the pause scale.
  PressEscape();
  EXPECT_FLOAT_EQ(runtime->Time().timeScale, 1);
  EXPECT_FALSE(eng::audio::Paused());
  EXPECT_TRUE(At("/Canvas/BtnPause").ActiveSelf());
  EXPECT_FALSE(At("/Canvas/PauseMenu").ActiveSelf());
}

TEST_F(SessionTest, LeavingFromThePauseMenuRestoresTimeAndSound) {
  for (const char* button : {"OnBtnMenu", "OnBtnGarage", "OnBtnRestart"}) {
    SCOPED_TRACE(button);
    // Each round needs a new level, because the button before it has left the last one.
    GameController3& session = StartLevel();
    session.SetPause();
    ASSERT_TRUE(eng::audio::Paused());
    session.Owner().Send(button);
    // Checked before any frame runs: time and sound come back within the button's call. The audio
    // pause is not tied to a scene, so it would otherwise carry over into the next one.
    EXPECT_FLOAT_EQ(runtime->Time().timeScale, 1);
    EXPECT_FALSE(eng::audio::Paused());
    Frames(1);
    // All three ways out pass through the loading scene, restarting the same level included.
    EXPECT_EQ(Scene(), "Preloader");
  }
}

TEST_F(SessionTest, MultiplayerSpawnsNoCarAndPauseLeavesTimeAlone) {
  // The game type has to be in the handover before the session starts, since that is when the car
  // is spawned or left out.
  GameController3& session = StartLevel(LevelObjects(), [] {
    SceneTransaction::Instance().Put(SceneTransaction::GAME_TYPE_TAG, GameType::MULTIPLAYER_FREE_RIDE);
  });
  EXPECT_EQ(session.GetPlayerCar(), nullptr);
  EXPECT_TRUE(At("/Canvas/Preloader").ActiveSelf());
  session.SetPause();
  // The pause menu opens, but the clock keeps its full speed in a multiplayer game.
  EXPECT_FLOAT_EQ(runtime->Time().timeScale, 1);
  EXPECT_TRUE(At("/Canvas/PauseMenu").ActiveSelf());
}

TEST_F(SessionTest, SettingsCallsFromTheDialog) {
  GameController3& session = StartLevel();
  CarController& car = *session.carController();
  // Damage can be turned off for the car but never back on.
  session.SetCarDamage(false);
  // This second call is the one under test: it is ignored, and damage stays off.
  session.SetCarDamage(true);
  EXPECT_FALSE(car.DamageEnabled());
  // An unknown control type changes nothing.
  VehicleSettings::Instance().SetControlType(2);
  // A copy, not a reference: Instance() returns the object that the next call might change, and
  // comparing it with itself would prove nothing.
  const VehicleSettings before = VehicleSettings::Instance();
  session.SetControlType(5);
  EXPECT_EQ(VehicleSettings::Instance().useTiltSteering, before.useTiltSteering);
  EXPECT_EQ(VehicleSettings::Instance().useWheelSteering, before.useWheelSteering);
  // A known type does take effect, so the refusal above is about the value 5 and not a setter that
  // does nothing.
  session.SetControlType(0);
  EXPECT_TRUE(VehicleSettings::Instance().useTiltSteering);
  EXPECT_FALSE(VehicleSettings::Instance().useWheelSteering);
  // Manual gearbox: no auto reverse, the gear button shows.
  session.SetManualTransmission(true);
  // The two settings are opposites: manual on means auto reverse off, and the other way round
  // below.
  EXPECT_FALSE(VehicleSettings::Instance().autoReverse);
  EXPECT_TRUE(At("/Canvas/Gears").ActiveSelf());
  session.SetManualTransmission(false);
  EXPECT_TRUE(VehicleSettings::Instance().autoReverse);
  EXPECT_FALSE(At("/Canvas/Gears").ActiveSelf());
}

TEST_F(SessionTest, GearButtonsTakeReverseFromFirstGearAndDriveBack) {
  GameController3& session = StartLevel();
  CarController& car = *session.carController();
  session.OnBtnChangeGear(2);  // not a gear button's value
  // A gear change takes time, so each request is given a second before the gear is read. Without
  // the wait a value of 2 that was accepted could go unnoticed.
  RunFor(1);
  // Gears count from 0, the first forward gear; reverse is -1.
  EXPECT_EQ(car.CurrentGear(), 0);
  session.OnBtnChangeGear(-1);
  RunFor(1);
  EXPECT_EQ(car.CurrentGear(), -1);
  session.OnBtnChangeGear(-1);  // already there
  RunFor(1);
  EXPECT_EQ(car.CurrentGear(), -1);
  session.OnBtnChangeGear(1);  // the way back from reverse
  RunFor(1);
  // The button's value is a direction and not a gear number: 1 leads from reverse to gear 0, not
  // to gear 1.
  EXPECT_EQ(car.CurrentGear(), 0);
  // From a higher forward gear neither button acts.
  car.automaticGearbox = false;  // or it would change down again at a standstill
  // Goes to the car directly, because the HUD's buttons cannot reach gear 2.
  car.ChangeGear(2);
  RunFor(1);
  session.OnBtnChangeGear(-1);
  session.OnBtnChangeGear(1);
  RunFor(1);
  EXPECT_EQ(car.CurrentGear(), 2);
}

TEST_F(SessionTest, ResetIsRateLimitedByRealTime) {
  GameController3& session = StartLevel();
  eng::SceneObject& car = *session.GetPlayerCar();
  // A yaw of 40 and a roll of 170: the reset has to undo the roll and keep the heading, which the
  // two checks below tell apart.
  car.SetEuler({0, 40, 170});  // on its roof
  session.OnBtnResetCar();
  const float first = session.lastResetTime;
  EXPECT_NEAR(car.Up().y, 1, 1e-3f);
  EXPECT_NEAR(car.Euler().y, 40, 0.5f);
  // One second after the first reset the button is refused, and two and a half seconds after it
  // works again, so the limit lies somewhere between.
  RunFor(1);
  session.OnBtnResetCar();
  // An exact comparison is right here, since a refused reset must not write the time at all.
  EXPECT_EQ(session.lastResetTime, first);
  RunFor(1.5);
  session.OnBtnResetCar();
  EXPECT_GT(session.lastResetTime, first);
}

TEST_F(SessionTest, CameraButtonShowsOrbitHelpAndHandsInTheDriversView) {
  GameController3& session = StartLevel();
  VehicleCamera& cam = *runtime->FindFirst<VehicleCamera>();
  // The argument includes inactive objects, which is needed because the hands are hidden outside
  // the driver's view. A car model may have no hands, hence the check in the loop.
  hands* driver = session.GetPlayerCar()->FindInChildren<hands>(true);
  // One press for each camera mode, so the orbit help and the hands are checked both when they
  // appear and when they go.
  for (int i = 0; i < VehicleCamera::kModeCount; ++i) {
    session.OnBtnChangeCam();
    const bool orbit = cam.GetCameraMode() == VehicleCamera::CameraMode::ORBIT;
    EXPECT_EQ(At("/Canvas/OrbitHelp").ActiveSelf(), orbit);
    if (driver) {
      EXPECT_EQ(driver->Owner().ActiveSelf(), cam.GetCameraMode() == VehicleCamera::CameraMode::FPS);
    }
  }
}

TEST_F(SessionTest, SirenPowerUpEndsAfterItsGameTime) {
  GameController3& session = StartLevel();
  // Two seconds of siren: still shown after 1.5, gone after 2.5.
  session.SirenTaked(2);
  EXPECT_TRUE(At("/Canvas/Siren").ActiveSelf());
  RunFor(1.5);
  EXPECT_TRUE(At("/Canvas/Siren").ActiveSelf());
  RunFor(1);
  EXPECT_FALSE(At("/Canvas/Siren").ActiveSelf());
  // No time: it lasts until something else ends it.
  session.SirenTaked(0);
  // Longer than the two seconds used above, so an end time left over from the first siren would
  // show.
  RunFor(5);
  EXPECT_TRUE(At("/Canvas/Siren").ActiveSelf());
}

TEST_F(SessionTest, ResetButtonShowsWhileTheCarIsNearlyStill) {
  GameController3& session = StartLevel();
  ASSERT_NE(session.carController(), nullptr);
  eng::RigidBody* body = session.GetPlayerCar()->Get<eng::RigidBody>();
  ASSERT_NE(body, nullptr);
  // The car has just been placed and stands still, so the button is shown from the first frame.
  EXPECT_TRUE(At("/Canvas/Reset").ActiveSelf());
  body->SetVelocity({0, 0, 10});  // 36 km/h
  Frames(1);
  EXPECT_FALSE(At("/Canvas/Reset").ActiveSelf());
  body->SetVelocity({0, 0, 0});
  // The button is set from the car's speed as frames run, so one frame is enough for it to follow.
  Frames(1);
  EXPECT_TRUE(At("/Canvas/Reset").ActiveSelf());
}

TEST_F(SessionTest, RefuelWithoutAnAdvertShowsNothing) {
  GameController3& session = StartLevel();
  session.OnBtnRefuel();
  // Frames are run first so that a dialog opened a little after the press would be caught as well.
  Frames(2);
  EXPECT_FALSE(At("/Canvas/NoVideo").ActiveSelf());
  EXPECT_FALSE(At("/Canvas/NoConnection").ActiveSelf());
  // Filling from cans is a dialog of its own; the empty-tank help must stay closed beside it.
  session.RefuelWithCans();
  EXPECT_FALSE(At("/Canvas/EmptyHelp").ActiveSelf());
  EXPECT_TRUE(At("/Canvas/Cans").ActiveSelf());
}

struct ProbeCase {
  const char* name;
  const char* address;
};

class ConnectionCheckTest : public SessionTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ConnectionCheckTest, AFailedProbeShowsTheNoConnectionDialog) {
  StartLevel();
  // The probe setting lives in the runtime, so it is replaced after the start and before the help
  // object below sets off the check.
  runtime->Single<ConnectionProbe>() = {GetParam().address, 2};
  // The tank ran dry with no advert to offer: the check tells the player why.
  At("/Canvas/EmptyHelp").SetActive(true);
  // The answer comes from a worker thread: give it real time, however busy the machine is.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Frames have to keep running, because the worker's answer reaches the HUD in one of them. The
  // loop also ends at the deadline, and the expectation after it then reports the failure.
  while (!At("/Canvas/NoConnection").ActiveSelf() && std::chrono::steady_clock::now() < giveUp) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(At("/Canvas/NoConnection").ActiveSelf());
  EXPECT_FALSE(At("/Canvas/NoVideo").ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(Session, ConnectionCheckTest,
                         ::testing::Values(
                             // No probe in the settings counts as no connection, not as a success.
                             ProbeCase{"NoProbeSetting", ""},
                             // Port 1 on this machine: nobody listens, the connect is refused.
                             ProbeCase{"Refused", "http://127.0.0.1:1/"}),
                         CaseName());

// ---- the HUD's looks

TEST_F(SessionTest, HudStartsWithTheControlDialogAndNoSirenButton) {
  StartLevel();
  // The level file has these two the other way round, so both states come from the HUD's own
  // start.
  EXPECT_TRUE(At("/Canvas/Controls").ActiveSelf());
  EXPECT_FALSE(At("/Canvas/Siren").ActiveSelf());
}

TEST_F(SessionTest, LightButtonsLightOneAtATime) {
  GameController3& session = StartLevel();
  GuiController3& gui = Gui();
  session.OnBtnEmergency();
  session.OnBtnFrontLight();
  Frames(1);
  EXPECT_EQ(gui.emergencyBtn->color, gui.emergencyBtnColor);
  // Hazard blinks both sides of the car, yet its own button alone is lit, not the left and right
  // ones.
  EXPECT_EQ(gui.leftLightBtn->color, gui.inactiveBtnColor);
  EXPECT_EQ(gui.rightLightBtn->color, gui.inactiveBtnColor);
  EXPECT_EQ(gui.frontLightBtn->color, gui.frontLightBtnColor);
  // Left replaces hazard, and the second press on the front light switches it off, so three of the
  // four buttons change in one frame.
  session.OnBtnLeftLight();
  session.OnBtnFrontLight();
  Frames(1);
  EXPECT_EQ(gui.emergencyBtn->color, gui.inactiveBtnColor);
  EXPECT_EQ(gui.leftLightBtn->color, gui.turnLightBtnColor);
  EXPECT_EQ(gui.frontLightBtn->color, gui.inactiveBtnColor);
}

TEST_F(SessionTest, GearPictureFollowsTheDirectionOnlyWithoutAutoReverse) {
  GameController3& session = StartLevel();
  GuiController3& gui = Gui();
  // A name the HUD never sets, so any write to the picture shows.
  gui.btnGears->sprite = "Ui/untouched";
  VehicleSettings::Instance().autoReverse = true;
  session.OnBtnChangeGear(-1);
  RunFor(1);
  EXPECT_EQ(gui.btnGears->sprite, "Ui/untouched");
  VehicleSettings::Instance().autoReverse = false;
  // The car has been in reverse since before; with just the setting changed, one frame brings the
  // picture up to date.
  Frames(1);
  EXPECT_EQ(gui.btnGears->sprite, "Ui/reverse");
}

TEST_F(SessionTest, PopupWritesItsFirstTextEvenDeepDown) {
  StartLevel();
  Gui().ShowPopup("Fuel is low");
  EXPECT_TRUE(At("/Canvas/Popup").ActiveSelf());
  // The text sits two levels below the pop-up, so a search of direct children would miss it.
  EXPECT_EQ(At("/Canvas/Popup/Box/Line").Get<eng::ui::Text>()->text, "Fuel is low");
  // Without a text the pop-up still shows (one of its own, hidden until then).
  ASSERT_FALSE(At("/Canvas/BarePopup").ActiveSelf());
  Gui().popup = &At("/Canvas/BarePopup");
  Gui().ShowPopup("ignored");
  EXPECT_TRUE(At("/Canvas/BarePopup").ActiveSelf());
}

TEST_F(SessionTest, HandsToggleStoresItsSettingAndTellsListeners) {
  // Nothing is stored yet, so this is the default, and it is read without a running level.
  EXPECT_TRUE(ToggleHands::IsHandsVisible());  // fresh install
  std::vector<bool> heard;
  eng::Json objects = LevelObjects();
  // Both components sit on one object, and the path in "toggle" points back at that same object.
  objects.push_back(Obj("HandsToggle", {{"components",
                                         {{{"type", "Toggle"}},
                                          {{"type", "ToggleHands"}, {"fields", {{"toggle", "/HandsToggle"}}}}}}}));
  StartLevel(objects);
  // The subscription is kept in a variable so that the listener stays connected until the test
  // ends.
  eng::Subscription listening = ToggleHands::HandsVisibilityChanged(*runtime).Connect([&](bool v) { heard.push_back(v); });
  ToggleHands& t = *runtime->FindFirst<ToggleHands>();
  EXPECT_TRUE(t.toggle->isOn);
  t.OnTggleStateChanged(false);
  // The fallback of -1 tells a stored 0 from a setting that was never written.
  EXPECT_EQ(store.GetInt(EConstants::HANDS_PREF, -1), 0);
  EXPECT_FALSE(ToggleHands::IsHandsVisible());
  ASSERT_FALSE(heard.empty());
  // Just the last value counts, so hearing the same change more than once is allowed.
  EXPECT_FALSE(heard.back());
}

// ---- the driver's hands

/// A driver with its twelve targets spread out so every pose is told apart.
class HandsTest : public SessionTest {
protected:
  void SetUp() override {
    eng::Json targets = eng::Json::array();
    auto target = [&](const std::string& name, eng::Vec3 p, eng::Vec3 e) {
      targets.push_back(Obj(name, {{"position", {p.x, p.y, p.z}}, {"euler", {e.x, e.y, e.z}}}));
    };
    target("L", {-0.2f, 0, 0}, {0, 0, 0});
    target("R", {0.2f, 0, 0}, {0, 0, 0});
    // Four numbered grips a side, the left ones pitched and the right ones rolled. Grip 3, for
    // example, is at a height of 0.15 and a depth of 0.03, turned by 30 degrees.
    for (int i = 2; i <= 5; ++i) {
      target("L" + std::to_string(i), {-0.2f, 0.05f * i, 0.01f * i}, {10.0f * i, 0, 0});
      target("R" + std::to_string(i), {0.2f, 0.05f * i, 0.01f * i}, {0, 0, 10.0f * i});
    }
    eng::Json fields{{"leftIkTarget", "/Driver/L"},   {"rightIkTarget", "/Driver/R"},
                     {"leftIkTarget2", "/Driver/L2"}, {"leftIkTarget3", "/Driver/L3"},
                     {"leftIkTarget4", "/Driver/L4"}, {"leftIkTarget5", "/Driver/L5"},
                     {"rightIkTarget2", "/Driver/R2"}, {"rightIkTarget3", "/Driver/R3"},
                     {"rightIkTarget4", "/Driver/R4"}, {"rightIkTarget5", "/Driver/R5"}};
    // The two animator parameters carry the names that Flag reads back, and each hands field is a
    // path to one of the targets made above.
    eng::Json driver = Obj("Driver", {{"components",
                                       {{{"type", "Animator"},
                                         {"fields",
                                          {{"parameters",
                                            {{{"name", "rightOpen"}, {"type", 0}}, {{"name", "leftOpen"}, {"type", 0}}}}}}},
                                        {{"type", "hands"}, {"fields", fields}}}}});
    driver["children"] = targets;
    WriteScene("Level1", eng::Json::array({driver}));
    Start("Level1");
    // The hands take down their rest positions when they start, so this frame has to pass before
    // any Pose.
    Frames(1);
    h = runtime->FindFirst<hands>();
    ASSERT_NE(h, nullptr);
  }
  eng::SceneObject& T(const std::string& name) { return At("/Driver/" + name); }
  bool Flag(const char* name) { return h->anim->GetBool(name); }
  hands* h = nullptr;
};

TEST_F(HandsTest, StraightWheelKeepsBothHandsAtRest) {
  h->Pose(0);
  EXPECT_FLOAT_EQ(h->rightHandAngle, 0);
  EXPECT_FLOAT_EQ(h->leftHandAngle, 0);
  EXPECT_NEAR((T("R").LocalPosition() - h->rightHandDefaultPos).Length(), 0, 1e-6f);
  EXPECT_NEAR((T("L").LocalPosition() - h->leftHandDefaultPos).Length(), 0, 1e-6f);
  EXPECT_FALSE(Flag("rightOpen"));
  EXPECT_FALSE(Flag("leftOpen"));
}

TEST_F(HandsTest, QuarterTurnRightMovesTheRightHandHalfWayToItsSecondGrip) {
  h->Pose(75);
  // The other hand's angle is the size of the turn less 40, here 75 - 40 = 35; the left turn below
  // gives 100 - 40 = 60.
  EXPECT_FLOAT_EQ(h->leftHandAngle, 35);
  EXPECT_TRUE(Flag("rightOpen"));
  // The twisted rest pose (twist 0 at 75°) moved half-way toward grip 2.
  const eng::Vec3 rest = T("R").Parent()->TransformPoint(h->rightHandDefaultPos);
  // In the driver's space R rests at (0.2, 0, 0) and R2 is at (0.2, 0.1, 0.02), so half-way is
  // (0.2, 0.05, 0.01).
  const eng::Vec3 expected = rest + (T("R2").Position() - rest) * 0.5f;
  EXPECT_NEAR((T("R").Position() - expected).Length(), 0, 1e-4f);
}

TEST_F(HandsTest, LeftTurnPutsTheLeftHandBetweenItsSecondAndThirdGrips) {
  h->Pose(-100);
  EXPECT_FLOAT_EQ(h->rightHandAngle, 60);
  EXPECT_TRUE(Flag("leftOpen"));
  // Each 30 degrees is one step: -100 / -30 is 3.33, and less 3 that leaves 0.33. L2 is at height
  // 0.1 and L3 at 0.15, so the hand ends near 0.117.
  const float t = -100.0f / -30.0f - 3;  // about a third
  const eng::Vec3 expected = T("L2").Position() + (T("L3").Position() - T("L2").Position()) * t;
  EXPECT_NEAR((T("L").Position() - expected).Length(), 0, 1e-4f);
}

TEST_F(HandsTest, AnglesBeyondTheLockAreClamped) {
  // At full lock a pose also re-seats the outer grip it reads, so settle it first.
  h->Pose(340);
  h->Pose(340);
  // Copies of the settled positions, to be compared once the next call has moved the targets
  // again.
  const eng::Vec3 right = T("R").Position(), left = T("L").Position();
  h->Pose(400);
  // The stored angle is the clamped one, so 400 has to give the same pose as 340, which the two
  // position checks confirm.
  EXPECT_FLOAT_EQ(h->steerangle, 340);
  EXPECT_NEAR((T("R").Position() - right).Length(), 0, 1e-5f);
  EXPECT_NEAR((T("L").Position() - left).Length(), 0, 1e-5f);
  h->Pose(-400);
  // The lock is the same to the left, with the sign kept.
  EXPECT_FLOAT_EQ(h->steerangle, -340);
}

}  // namespace
}  // namespace flowtest
