// The mission framework and the three mission kinds on small hand-made scenes: life cycles, the
// countdowns at their edges, the read-outs, dismissal and re-arm, and the faults they must not have.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameTypes.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "missions/FreightMissionController.h"
#include "missions/Mission.h"
#include "missions/MissionParts.h"
#include "missions/StopIntruderMission.h"
#include "missions/TupleMissionController.h"
#include "support/test_support.h"
#include "vehicle/AIDriver.h"
#include "vehicle/CarController.h"
#include "world/Billboard.h"

namespace {

using eng::SceneObject;

class MissionScene : public ::testing::Test {
protected:
  MissionScene() {
    eng::log::SetEcho(false);
    RegisterGameTypes();
    rt = std::make_unique<eng::Runtime>(eng::RuntimeConfig{testsupport::GameContentDir()});
  }
  SceneObject& Make(const std::string& name, SceneObject* parent = nullptr, bool active = true) {
    SceneObject& o = rt->CreateObject(name, parent);
    o.SetActive(active);
    return o;
  }
  eng::ui::Text& Label(const std::string& name) { return Make(name).Add<eng::ui::Text>(); }
  /// Frames of `seconds` each (at most a third of a second counts per frame).
  void Frames(int n, double seconds = 0.02) {
    for (int i = 0; i < n; ++i) rt->Frame(seconds);
  }
  static bool Shown(const eng::Ref<SceneObject>& o) { return o && o->ActiveSelf(); }

  eng::LogCapture log;
  std::unique_ptr<eng::Runtime> rt;
};

// ---- the mission base ----------------------------------------------------------------------------

class CountingMission : public Mission {
  ENG_TYPE(CountingMission, Mission)
public:
  int updates = 0, resets = 0, starts = 0;
  void End() { OnMissionEnd(MissionResult::SUCCES); }
  static void Describe(eng::TypeBuilder<CountingMission>&) {}

protected:
  void OnMissionUpdate() override { ++updates; }
  void OnMissionReset() override { ++resets; }
  void OnMissionStart() override { ++starts; }
};

TEST_F(MissionScene, MissionSwapsItsListsAndUpdatesOnlyWhileRunning) {
  SceneObject& shownWhileActive = Make("Active");
  SceneObject& hiddenWhileActive = Make("Inactive", nullptr, false);
  SceneObject& host = Make("Mission", nullptr, false);
  CountingMission& m = host.Add<CountingMission>();
  m.objectsToActivate.push_back(&shownWhileActive);
  m.objectToDisable.push_back(&hiddenWhileActive);
  m.objectToDisable.emplace_back();  // a missing entry is skipped
  host.SetActive(true);
  EXPECT_FALSE(shownWhileActive.ActiveSelf());
  EXPECT_TRUE(hiddenWhileActive.ActiveSelf());

  Frames(2);
  EXPECT_EQ(m.updates, 0) << "idle";
  m.StartMission();
  EXPECT_TRUE(m.IsActive());
  EXPECT_TRUE(shownWhileActive.ActiveSelf());
  EXPECT_FALSE(hiddenWhileActive.ActiveSelf());
  Frames(3);
  EXPECT_EQ(m.updates, 3);

  m.End();
  Frames(3);
  EXPECT_EQ(m.updates, 3) << "finished: no more updates though still active";
  EXPECT_TRUE(m.IsActive());

  m.RestartMission();
  EXPECT_EQ(m.resets, 1);
  EXPECT_EQ(m.starts, 2);
  EXPECT_FALSE(m.isFinished);
  Frames(1);
  EXPECT_EQ(m.updates, 4);

  m.SetMissionActive(false);
  EXPECT_EQ(m.resets, 2) << "going inactive resets";
  EXPECT_FALSE(shownWhileActive.ActiveSelf());
  EXPECT_TRUE(hiddenWhileActive.ActiveSelf());
}

// ---- the small parts -----------------------------------------------------------------------------

TEST_F(MissionScene, CoroutineHostComesBackOnWhenDisabled) {
  CoroutineHost& host = Make("Host").Add<CoroutineHost>();
  host.SetEnabled(false);
  EXPECT_TRUE(host.Enabled());
}

TEST_F(MissionScene, SpawnPointIsOccupiedOnlyByCollidersOnItsLayers) {
  eng::InstallPhysics(*rt);
  SceneObject& point = Make("Point");
  point.Add<eng::BoxCollider>().isTrigger = true;
  SpawnPointController& flag = point.Add<SpawnPointController>();
  flag.layers = 1u << 8;
  auto body = [&](const std::string& name, int layer) -> SceneObject& {
    SceneObject& o = Make(name);
    o.SetLayer(layer);
    o.SetPosition({0, 50, 0});
    o.Add<eng::BoxCollider>();
    o.Add<eng::RigidBody>().isKinematic = true;
    return o;
  };
  SceneObject& other = body("Other", 3);
  SceneObject& car = body("Car", 8);
  Frames(2);
  other.SetPosition({});
  Frames(3);
  EXPECT_FALSE(flag.IsOccupied()) << "a collider on another layer changes nothing";
  car.SetPosition({});
  Frames(3);
  EXPECT_TRUE(flag.IsOccupied());
  other.SetPosition({0, 50, 0});
  Frames(3);
  EXPECT_TRUE(flag.IsOccupied()) << "the other layer's leaving changes nothing either";
  car.SetPosition({0, 50, 0});
  Frames(3);
  EXPECT_FALSE(flag.IsOccupied());
}

TEST(MissionFormats, RoundAndNeverShowMinusZero) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {{120, 2, "120.00"}, {9.994, 2, "9.99"}, {2.5, 0, "3"}, {4.4, 0, "4"},
               {-0.01, 1, "0.0"},  // the chase's last value, just past 0
               {-0.004, 2, "0.00"}, {63.27, 1, "63.3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(missions::Fixed(c.value, c.decimals), c.text);
  }
  EXPECT_EQ(missions::TwoDigits(5.9f), "05");
  EXPECT_EQ(missions::TwoDigits(15), "15");
  EXPECT_EQ(missions::TwoDigits(-0.3f), "00");
}

TEST_F(MissionScene, NavigatorTurnsFlatTowardsWhereTheTargetWasAndSurvivesDegenerateTargets) {
  SceneObject& arrow = Make("Arrow");
  Navigator& nav = arrow.Add<Navigator>();
  SceneObject& target = Make("Target");
  Frames(1);
  Frames(5);
  EXPECT_EQ(arrow.Rotation(), eng::Quat::Identity()) << "no target: nothing happens";

  struct Case {
    const char* name;
    eng::Vec3 target;
    float heading;  // degrees it ends at, 0 along +z
  };
  const Case cases[] = {
      {"east", {50, 0, 0}, 90},
      {"behind: the half-turn that made a zero rotation", {0, 0, -50}, 180},
      {"above and west: the height does not tilt it", {-30, 40, 0}, 270},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arrow.SetRotation(eng::Quat::Identity());
    target.SetPosition(c.target);
    nav.SetTarget(&target);
    target.SetPosition({0, 0, 80});  // moves after SetTarget are not followed
    Frames(40);
    const eng::Quat q = arrow.Rotation();
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-4f) << "unit length";
    EXPECT_FLOAT_EQ(q.x, 0);
    EXPECT_FLOAT_EQ(q.z, 0);
    const eng::Vec3 f = arrow.Forward();
    EXPECT_NEAR(std::fmod(std::atan2(f.x, f.z) * eng::kRadToDeg + 360.0f, 360.0f), c.heading, 0.5f);
  }
  // A target right on it, or straight above: no heading, so the rotation stays as it was.
  const eng::Quat before = arrow.Rotation();
  for (eng::Vec3 p : {eng::Vec3{0, 0, 0}, eng::Vec3{0, 20, 0}}) {
    target.SetPosition(p);
    nav.SetTarget(&target);
    Frames(3);
    EXPECT_EQ(arrow.Rotation(), before);
  }
}

TEST_F(MissionScene, NavigatorTurnsAtMostSevenRadiansASecond) {
  SceneObject& arrow = Make("Arrow");
  Navigator& nav = arrow.Add<Navigator>();
  SceneObject& target = Make("Target");
  target.SetPosition({0, 0, -10});
  nav.SetTarget(&target);
  Frames(1, 0.02);  // one fixed step of 0.02 s: 0.14 rad
  const eng::Vec3 f = arrow.Forward();
  EXPECT_NEAR(std::fabs(std::atan2(f.x, f.z)), 0.14f, 1e-3f);
}

TEST_F(MissionScene, BillboardFacesItsTargetAndKeepsItsRotationRightBelowIt) {
  SceneObject& sign = Make("Sign");
  sign.SetPosition({0, 10, 0});
  BillboardObject& b = sign.Add<BillboardObject>();
  SceneObject& camera = Make("Camera");
  Frames(2);
  EXPECT_EQ(sign.Rotation(), eng::Quat::Identity()) << "no look target: nothing happens";
  b.lookTransform = &camera;
  camera.SetPosition({-20, 10, 0});
  Frames(2);
  EXPECT_NEAR(sign.Forward().x, -1, 1e-4f);
  const eng::Quat facingWest = sign.Rotation();
  camera.SetPosition({0, 2, 0});  // straight below: no heading
  Frames(2);
  EXPECT_EQ(sign.Rotation(), facingWest);

  // The UI form turns by the difference itself, taken as degrees.
  SceneObject& panel = Make("Panel");
  CanvasBillboard& c = panel.Add<CanvasBillboard>();
  c.lookTransform = &camera;
  camera.SetPosition({0, 30, 0});
  Frames(1);
  EXPECT_NEAR(panel.LocalEuler().y, 30, 1e-3f);
}

// ---- the freight mission -------------------------------------------------------------------------

class FreightScene : public MissionScene {
protected:
  FreightScene() {
    SceneObject& root = Make("Missions");
    host = &root.Add<CoroutineHost>();
    SceneObject& me = Make("Freight", &root, false);
    f = &me.Add<FreightMissionController>();
    start = &Make("Start", &me);
    end = &Make("End", &me);
    marker = &Make("Marker", &me);
    pointer = &Make("Pointer", marker);
    pointer->Add<BillboardObject>();
    f->startTrigger = start;
    f->endTrigger = end;
    f->targetIndicator = marker;
    f->missionUI = &Make("UI");
    f->successUI = &Make("Success");
    f->failUI = &Make("Fail");
    f->timerText = &Label("Timer");
    me.SetActive(true);
    Frames(1);
  }
  CoroutineHost* host = nullptr;
  FreightMissionController* f = nullptr;
  SceneObject *start = nullptr, *end = nullptr, *marker = nullptr, *pointer = nullptr;
};

TEST_F(FreightScene, IdleRunningAndEndedShowTheirObjects) {
  EXPECT_TRUE(start->ActiveSelf());
  for (auto* o : {end, marker}) EXPECT_FALSE(o->ActiveSelf()) << o->Name();
  for (auto& o : {f->missionUI, f->successUI, f->failUI}) EXPECT_FALSE(Shown(o));

  f->OnMissionStart();
  EXPECT_TRUE(f->isStarted);
  EXPECT_FALSE(start->ActiveSelf());
  EXPECT_TRUE(end->ActiveSelf() && marker->ActiveSelf() && Shown(f->missionUI));
  EXPECT_EQ(pointer->Get<BillboardObject>()->lookTransform.get(), end) << "the marker points at the destination";

  Frames(1, 0.5);
  EXPECT_EQ(f->timerText->text, "0 : 59");
  f->OnMissionSuccess();
  EXPECT_FALSE(f->isStarted);
  EXPECT_TRUE(Shown(f->successUI));
  EXPECT_FALSE(Shown(f->missionUI));
  EXPECT_TRUE(start->ActiveSelf()) << "the start point is live again at once";
  EXPECT_FALSE(end->ActiveSelf() || marker->ActiveSelf());
  const std::string shown = f->timerText->text;
  Frames(5);
  EXPECT_EQ(f->timerText->text, shown) << "not running: the timer keeps its last value";
}

TEST_F(FreightScene, CountdownReadsAndColoursAtItsEdges) {
  const struct {
    float before;  // seconds left before the frame
    float frame;   // the frame's seconds
    const char* text;
    bool warning;
  } cases[] = {{76, 0.25f, "1 : 15", false},    {60, 0.25f, "0 : 59", false},   {10.25f, 0.25f, "0 : 10", true},
               {10.3f, 0.25f, "0 : 10", false}, {10.2f, 0.25f, "0 : 09", true}, {0.01f, 0.02f, "0 : 00", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    f->OnMissionStart();
    f->timer = c.before;
    Frames(1, c.frame);
    EXPECT_EQ(f->timerText->text, c.text);
    EXPECT_EQ(f->timerText->color == f->warningTimerColor, c.warning);
    EXPECT_TRUE(f->isStarted) << "the last frame reads 0 : 00; the failure comes on the next one";
  }
  Frames(1);
  EXPECT_FALSE(f->isStarted);
  EXPECT_TRUE(Shown(f->failUI));
}

TEST_F(FreightScene, FailsAboutAMinuteAfterTheStart) {
  f->OnMissionStart();
  int frames = 0;
  while (f->isStarted && frames < 10000) {
    Frames(1, 0.1);
    ++frames;
  }
  EXPECT_NEAR(frames * 0.1, 60.1, 0.15);
  EXPECT_TRUE(Shown(f->failUI));
}

TEST_F(FreightScene, ResetDuringARunLeavesNoHiddenCountdown) {
  f->OnMissionStart();
  f->Reset();
  EXPECT_FALSE(f->isStarted);
  EXPECT_TRUE(start->ActiveSelf()) << "the start point is back";
  Frames(1, 0.3f);
  f->timer = 0;
  Frames(3);
  EXPECT_FALSE(Shown(f->failUI)) << "no failure from a countdown nobody sees";
}

TEST_F(FreightScene, DismissedMissionComesBackIdleAfterTheWait) {
  f->OnMissionStart();
  f->OnMissionSuccess();
  f->OnMakeMissionInactive();
  EXPECT_FALSE(f->Owner().ActiveSelf());
  EXPECT_FALSE(Shown(f->successUI));
  f->OnMakeMissionInactive();  // twice: one re-arm, counted from the last
  Frames(119, 1.0 / 3);
  Frames(119, 1.0 / 3);
  Frames(119, 1.0 / 3);
  EXPECT_FALSE(f->Owner().ActiveSelf()) << "still hidden at 119 s";
  Frames(6, 1.0 / 3);
  EXPECT_TRUE(f->Owner().ActiveSelf());
  EXPECT_TRUE(start->ActiveSelf());
  EXPECT_FALSE(end->ActiveSelf() || Shown(f->missionUI));
}

TEST_F(FreightScene, DismissedWithoutAHostStaysHiddenAndSaysWhy) {
  f->Owner().SetParent(nullptr);
  f->OnMakeMissionInactive();
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "MissionController HAVE TO BE A CHILD OF CoroutineHost!"));
  Frames(200, 1);
  EXPECT_FALSE(f->Owner().ActiveSelf());
}

// ---- the escort mission --------------------------------------------------------------------------

class EscortScene : public MissionScene {
protected:
  EscortScene() {
    SceneObject& root = Make("Missions");
    root.Add<CoroutineHost>();
    SceneObject& me = Make("Escort", &root, false);
    t = &me.Add<TupleMissionController>();
    for (int i = 0; i < 2; ++i) {
      SceneObject& car = Make("Car" + std::to_string(i), &me);
      car.SetPosition({static_cast<float>(10 * i), 0, 0});
      t->cars.emplace_back(&car.Add<CarController>());
      car.Add<AIDriver>();
    }
    t->playerPosition = &Make("Position", &t->cars.back()->Owner());
    t->startTrigger = &Make("Start", &me);
    t->endTrigger = &Make("End", &me);
    t->targetIndicator = &Make("Marker", &me);
    t->missionUI = &Make("UI");
    t->successUI = &Make("Success");
    t->failUI = &Make("Fail");
    t->distanceGUI = &Make("Distance");
    t->targetIndicatorGUI = &Make("Lost");
    t->distanceText = &Label("DistanceText");
    t->outOfCortageText = &Label("Countdown");
    t->failReasonText = &Label("Reason");
    me.SetActive(true);
    Frames(1);
  }
  void Run(float seconds) {
    for (float s = 0; s < seconds - 1e-4f; s += 0.25f) Frames(1, 0.25);
  }
  TupleMissionController* t = nullptr;
};

TEST_F(EscortScene, TheMotorcadeWaitsFrozenUntilTheStart) {
  for (auto& c : t->cars) {
    EXPECT_FALSE(c->canControl);
    EXPECT_EQ(c->GetIndicatorMode(), CarController::IndicatorMode::All);
  }
  EXPECT_FALSE(Shown(t->playerPosition));
  ASSERT_EQ(t->startPositions.size(), 2u) << "the cars' own poses, as the scene gave no list";
  EXPECT_EQ(t->startPositions[1], (eng::Vec3{10, 0, 0}));
  t->OnMissionStart();
  for (auto& c : t->cars) {
    EXPECT_TRUE(c->canControl);
    EXPECT_EQ(c->GetIndicatorMode(), CarController::IndicatorMode::Off);
  }
  EXPECT_TRUE(Shown(t->playerPosition));
}

TEST_F(EscortScene, OutOfPositionCountdownStopsOnReturnAndRestartsOnLeaving) {
  t->OnMissionStart();
  EXPECT_FALSE(t->playerInPosition) << "a run starts out of position";
  EXPECT_TRUE(Shown(t->targetIndicator) && Shown(t->targetIndicatorGUI));
  EXPECT_FALSE(Shown(t->distanceGUI));
  Run(1);
  EXPECT_EQ(t->outOfCortageText->text, "00 : 14");

  const struct {
    const char* step;
    bool leaveFirst;  // leave the position before waiting
    float wait;
    bool failed;
  } steps[] = {{"in position: the countdown stands", false, 30, false},
               {"away again: it starts at 15 and has 15 s", true, 14.5f, false},
               {"back before it ends", false, 20, false},
               {"away past the end: fails", true, 15.5f, true}};
  t->OnPlayerReturnToCortage();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    if (s.leaveFirst) {
      t->OnPlayerOutOfCortage();
      EXPECT_FLOAT_EQ(t->timer, 15);
    }
    Run(s.wait);
    EXPECT_EQ(!t->isStarted, s.failed);
    if (!s.failed) t->OnPlayerReturnToCortage();
    EXPECT_EQ(Shown(t->distanceGUI), t->isStarted && t->playerInPosition);
  }
  EXPECT_TRUE(Shown(t->failUI));
  EXPECT_EQ(t->failReasonText->text, "You've lost cortage");
  for (auto& c : t->cars) EXPECT_TRUE(c->canControl) << "failure by time leaves the motorcade driving";
}

TEST_F(EscortScene, SucceedsOnlyInPositionStoppedInsideTheDestination) {
  SceneObject& player = Make("Player");
  CarController& playerCar = player.Add<CarController>();
  t->OnMissionStart();
  t->playerController = &playerCar;
  t->playerCar = &player;
  t->SetPlayerInEndTrigger(true);
  Run(1);
  EXPECT_TRUE(t->isStarted) << "standing in the destination out of position is not enough";
  t->OnPlayerReturnToCortage();
  Frames(1);
  EXPECT_FALSE(t->isStarted);
  EXPECT_TRUE(Shown(t->successUI));
  for (auto& c : t->cars) {
    EXPECT_FALSE(c->canControl);
    EXPECT_FLOAT_EQ(c->brakeInput, 1);
  }
}

TEST_F(EscortScene, ANewRunStartsOutOfPositionAfterASuccess) {
  SceneObject& player = Make("Player");
  CarController& playerCar = player.Add<CarController>();
  t->OnMissionStart();
  t->playerController = &playerCar;
  t->OnPlayerReturnToCortage();
  t->SetPlayerInEndTrigger(true);
  Frames(1);
  ASSERT_TRUE(Shown(t->successUI));
  // Straight back into the start and on to the destination: no pay without escorting.
  t->OnMissionStart();
  t->playerController = &playerCar;
  t->SetPlayerInEndTrigger(true);
  Frames(3);
  EXPECT_TRUE(t->isStarted);
  EXPECT_FALSE(t->playerInPosition);
}

TEST_F(EscortScene, AMotorcadeCrashFailsOnlyWhileRunning) {
  SceneObject& player = Make("Player");
  CarController& playerCar = player.Add<CarController>();
  t->OnCortageCarCrashed();
  EXPECT_FALSE(Shown(t->failUI)) << "not running: ignored";
  t->OnMissionStart();
  t->playerController = &playerCar;
  t->OnCortageCarCrashed();
  EXPECT_FALSE(t->isStarted);
  EXPECT_EQ(t->failReasonText->text, "You've crashed");
  EXPECT_FLOAT_EQ(playerCar.brakeInput, 1);
  t->OnMissionFail(static_cast<TupleMissionController::FailReason>(7));
  EXPECT_EQ(t->failReasonText->text, "") << "an unknown reason leaves the line empty";
}

TEST(EscortDistance, ReadsInMetresBelowTheThresholdAndKilometresFromIt) {
  const struct {
    float metres;
    const char* text;
  } cases[] = {{499.9f, "499 m"}, {500, "0.5 km"}, {1234, "1.2 km"}, {0, "0 m"}, {1250, "1.3 km"}};
  for (const auto& c : cases) EXPECT_EQ(TupleMissionController::DistanceText(c.metres, 500), c.text) << c.metres;
}

TEST_F(MissionScene, EscortKeepsTheScenesStartPosesOnlyWithOnePerCar) {
  for (size_t given : {2u, 1u}) {
    SCOPED_TRACE(given);
    SceneObject& me = Make("Escort", nullptr, false);
    TupleMissionController& t = me.Add<TupleMissionController>();
    for (int i = 0; i < 2; ++i) {
      SceneObject& car = Make("Car", &me);
      car.SetPosition({5, 0, static_cast<float>(i)});
      t.cars.emplace_back(&car.Add<CarController>());
    }
    for (size_t i = 0; i < given; ++i) {
      t.startPositions.push_back({100, 0, 0});
      t.startRotations.push_back(eng::Quat::Identity());
    }
    me.SetActive(true);
    Frames(1);
    ASSERT_EQ(t.startPositions.size(), 2u);
    EXPECT_EQ(t.cars[0]->Owner().Position().x, given == 2 ? 100 : 5);
  }
}

TEST_F(MissionScene, MissionsWithNothingSetRunTheirWholeLifeWithoutBreaking) {
  // A scene author's half-made mission: no panels, no cars, no texts, no session, no host.
  SceneObject& a = Make("Freight");
  FreightMissionController& f = a.Add<FreightMissionController>();
  SceneObject& b = Make("Escort");
  TupleMissionController& t = b.Add<TupleMissionController>();
  t.cars.emplace_back();  // a list entry that points at nothing
  SceneObject& c = Make("Intruder");
  StopIntruderMission& m = c.Add<StopIntruderMission>();
  Frames(1);
  f.OnMissionStart();
  t.OnMissionStart();
  m.RestartMission();
  Frames(3, 0.25);
  t.OnPlayerReturnToCortage();
  t.SetPlayerInEndTrigger(true);
  t.OnCortageCarCrashed();
  f.OnMissionSuccess();
  Frames(3, 0.25);
  f.Reset();
  t.Reset();
  m.SetMissionActive(false);
  f.OnMakeMissionInactive();
  t.OnMakeMissionInactive();
  Frames(2);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "MissionController HAVE TO BE A CHILD OF CoroutineHost!"));
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "StopIntruderMission on /Intruder: no intruder; the chase cannot end in a capture"));
}

// ---- the intruder chase --------------------------------------------------------------------------

class IntruderScene : public MissionScene {
protected:
  IntruderScene() {
    SceneObject& me = Make("Intruder", nullptr, false);
    m = &me.Add<StopIntruderMission>();
    SceneObject& car = Make("IntruderCar");
    car.SetPosition({0, 0, 40});
    intruderCar = &car.Add<CarController>();
    m->intruder = &car.Add<AIDriver>();
    player = &Make("Player");
    m->objctivesGUI = &Make("Objectives");
    m->finishGUI = &Make("Finish");
    m->successGUI = &Make("Success", m->finishGUI.get());
    m->failureGUI = &Make("Failure", m->finishGUI.get());
    m->finalTimeText = &Label("FinalTime");
    m->progressBar = &Make("Bar");
    SceneObject& fill = Make("Fill", m->progressBar.get());
    eng::ui::RectBox& box = fill.Add<eng::ui::RectBox>();
    box.anchorMin = {0, 0};
    box.anchorMax = {0, 1};
    box.pivot = {0, 0.5f};
    box.sizeDelta = {300, 0};
    m->progress = &box;
    m->timerText = &Label("Timer");
    m->progressText = &Label("Seconds");
    me.SetActive(true);
    Frames(1);
  }
  /// Player `distance` metres from the stopped intruder, frames of `step` seconds.
  void Hold(float distance, float seconds, float step = 0.1f) {
    player->SetPosition(intruderCar->Owner().Position() + eng::Vec3{distance, 0, 0});
    for (float s = 0; s < seconds - 1e-4f; s += step) Frames(1, step);
  }
  StopIntruderMission* m = nullptr;
  CarController* intruderCar = nullptr;
  SceneObject* player = nullptr;
};

TEST_F(IntruderScene, CountdownStartsAtTwoMinutesAndWarnsInTheLastTen) {
  m->SetPlayer(player);
  m->StartMission();
  EXPECT_FLOAT_EQ(m->timer, 120);
  EXPECT_EQ(m->timerText->text, "120.00");
  EXPECT_EQ(m->defaultProgress, (eng::Vec2{300, 0}));
  Hold(200, 109.75f, 0.25f);
  EXPECT_EQ(m->timerText->color, m->defaultTimerColor) << m->timer;
  Hold(200, 0.25f, 0.25f);
  EXPECT_EQ(m->timerText->color, m->warningTimerColor) << m->timer;
  Hold(200, 12, 0.25f);
  EXPECT_TRUE(m->isFinished);
  EXPECT_TRUE(m->failureGUI->ActiveSelf());
  EXPECT_FALSE(m->successGUI->ActiveSelf());
  EXPECT_EQ(m->finalTimeText->text, "0.0 seconds") << "the last value just past 0";
  EXPECT_FALSE(m->intruder->Enabled()) << "the intruder stops at the end";
  const std::string last = m->timerText->text;
  Frames(10);
  EXPECT_EQ(m->timerText->text, last) << "the display stops with the chase";
}

TEST_F(IntruderScene, AHoldMustLastTheCaptureTimeWithoutABreak) {
  const struct {
    const char* name;
    float distance, seconds;
    bool captured;
  } cases[] = {{"49 m for just under the capture time", 49, 4.8f, false},
               {"49 m for just over it", 49, 5.3f, true},
               {"50 m is not close enough", 50, 8, false}};
  m->SetPlayer(player);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m->RestartMission();
    Hold(c.distance, c.seconds);
    EXPECT_EQ(m->isFinished && m->successGUI->ActiveSelf(), c.captured);
    if (!c.captured) {
      EXPECT_FALSE(m->isFinished);
    }
  }
  EXPECT_EQ(m->finalTimeText->text, "120.0 seconds") << "the chase countdown stood still during the hold";

  // A break in the hold starts it again from the full time, and the chase countdown goes on.
  m->RestartMission();
  Hold(20, 3);
  EXPECT_TRUE(m->progressBar->ActiveSelf());
  EXPECT_NEAR(StopIntruderMission::OffsetMax(*m->progress).x, 300 * (m->captureTimer + 0.1f) / 5, 1);
  Hold(80, 1);
  EXPECT_FALSE(m->progressBar->ActiveSelf());
  EXPECT_FLOAT_EQ(m->captureTimer, 5);
  EXPECT_NEAR(m->timer, 119, 0.15f);
  Hold(20, 4.8f);
  EXPECT_FALSE(m->isFinished);
}

TEST_F(IntruderScene, RestartsWhileRunningAndMissingPartsDoNotBreakIt) {
  m->StartMission();  // no player set
  Frames(5);
  EXPECT_FALSE(m->isFinished);
  m->SetPlayer(player);
  player->SetPosition({500, 0, 0});  // far away: the chase countdown runs
  for (int i = 0; i < 4; ++i) {
    m->RestartMission();
    Frames(3, 0.25);
  }
  EXPECT_NEAR(m->timer, 119.25f, 1e-3f) << "one countdown, from the last restart";
  EXPECT_EQ(m->timerText->text, "119.25");
  m->captureTime = 0;
  m->RestartMission();
  Hold(10, 0.1f);
  EXPECT_TRUE(m->isFinished) << "a capture time of 0 captures on the first held frame";

  m->SetMissionPaused(true);
  EXPECT_FALSE(m->timerText->Enabled());
  m->SetMissionPaused(false);
  EXPECT_TRUE(m->timerText->Enabled());
}

}  // namespace
