// The escort mission: the motorcade, the out-of-position countdown and the read-outs.
#include "missions/TupleMissionController.h"

#include <cmath>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/state_hash.h"
#include "missions/MissionParts.h"
#include "vehicle/AIDriver.h"
#include "vehicle/CarController.h"
#include "vehicle/PlayerSession.h"

using missions::Show;

namespace {
// A kinematic body is not moved by forces or collisions, which keeps the waiting motorcade in
// place. A car without a body is left as it is.
void SetKinematic(CarController& car, bool kinematic) {
  if (eng::RigidBody* body = car.Owner().Get<eng::RigidBody>()) body->isKinematic = kinematic;
}
}  // namespace

void TupleMissionController::OnSetUp() {
  // The scene's own list is kept only when it has one pose per car; otherwise the cars' own.
  if (startPositions.size() == cars.size() && startRotations.size() == cars.size()) return;
  startPositions.clear();
  startRotations.clear();
  for (const auto& c : cars) {
    CarController* car = c.get();
    // A missing car still gets an entry, so that index i means the same car in all three lists. If
    // the second of three is missing, the third one's pose is still at index 2.
    startPositions.push_back(car ? car->Owner().Position() : eng::Vec3{});
    startRotations.push_back(car ? car->Owner().Rotation() : eng::Quat::Identity());
  }
}

void TupleMissionController::PlaceCars() {
  for (size_t i = 0; i < cars.size(); ++i) {
    CarController* car = cars[i].get();
    // OnSetUp leaves both pose lists equally long, so checking one size covers the rotation as
    // well.
    if (!car || i >= startPositions.size()) continue;
    car->Owner().SetPosition(startPositions[i]);
    car->Owner().SetRotation(startRotations[i]);
    if (eng::RigidBody* body = car->Owner().Get<eng::RigidBody>()) {
      body->SetVelocity({});
      body->SetAngularVelocity({});
    }
  }
}

// The waiting state, shared by OnStart and Reset: panels and destination hidden, and the motorcade
// frozen at its start poses with control taken away. OnMissionStart undoes each of these holds on
// the cars.
void TupleMissionController::AtStart() {
  HidePanels();
  Show(distanceGUI, false);
  Show(targetIndicator, false);
  Show(targetIndicatorGUI, false);
  Show(endTrigger, false);
  for (const auto& c : cars) {
    CarController* car = c.get();
    if (!car) continue;
    car->SetIndicatorMode(CarController::IndicatorMode::All);
    car->canControl = false;
    SetKinematic(*car, true);
  }
  PlaceCars();
  Show(playerPosition, false);
}

void TupleMissionController::OnStart() { AtStart(); }

void TupleMissionController::Reset() {
  DropRun();
  AtStart();
  for (const auto& c : cars)
    if (CarController* car = c.get())
      if (AIDriver* ai = car->Owner().Get<AIDriver>()) ai->Reset();
}

void TupleMissionController::OnMissionStart() {
  // Set before UpdatePanels is called below, because that returns at once while no run is on.
  isStarted = true;
  timer = outOfCortageMaxTime;
  // Every run starts out of position: the flag of the last run must not carry over, or a player
  // could drive straight to the destination and be paid.
  playerInPosition = false;
  PlayerInEndTrigger = false;
  HidePanels();
  Show(missionUI, true);
  Show(distanceGUI, true);
  Show(endTrigger, true);
  Show(startTrigger, false);
  PlayerSession* session = Session();
  // Looked up afresh for each run. Without a session both references are empty, and OnFrame then
  // cannot report success because it needs the controller's speed.
  playerCar = session ? session->GetPlayerCar() : nullptr;
  playerController = playerCar ? playerCar->Get<CarController>() : nullptr;
  for (const auto& c : cars) {
    CarController* car = c.get();
    if (!car) continue;
    // The bodies are freed before PlaceCars clears their velocities, so the motorcade sets off
    // from rest at its start poses.
    SetKinematic(*car, false);
    car->canControl = true;
    car->SetIndicatorMode(CarController::IndicatorMode::Off);
    if (AIDriver* ai = car->Owner().Get<AIDriver>()) ai->Reset();
  }
  PlaceCars();
  Show(playerPosition, true);
  AimMarker(playerPosition.get());
  // Has the last word on the panels: playerInPosition is false here, so the indicators come up and
  // the distance panel shown above is hidden until the player takes the place.
  UpdatePanels();
}

// Each departure gets the full countdown again. With a limit of 15, a player who was away for 10
// seconds, returned and left once more has 15 seconds, not 5.
void TupleMissionController::OnPlayerOutOfCortage() {
  playerInPosition = false;
  timer = outOfCortageMaxTime;
  UpdatePanels();
}

// The timer needs no change here: OnFrame reduces it only while the player is out of position.
void TupleMissionController::OnPlayerReturnToCortage() {
  playerInPosition = true;
  UpdatePanels();
}

void TupleMissionController::UpdatePanels() {
  if (!isStarted) return;  // a trigger left after the end must not bring the running panels back
  Show(targetIndicator, !playerInPosition);
  Show(targetIndicatorGUI, !playerInPosition);
  Show(distanceGUI, playerInPosition);
}

void TupleMissionController::OnCortageCarCrashed() {
  // A crash can report several contacts. The first one ends the run and clears isStarted, so the
  // later ones stop here and cannot replace the result.
  if (!isStarted) return;
  OnMissionFail(FailReason::CRASHED);
  if (CarController* p = playerController.get()) p->brakeInput = 1;
}

void TupleMissionController::OnMissionFail(FailReason reason) {
  missions::SetText(failReasonText, reason == FailReason::CRASHED  ? failedByCrashText
                                    : reason == FailReason::BY_TIME ? failedByTimeText
                                                                    : std::string());
  Show(missionUI, false);
  Show(failUI, true);
  // Comes after the texts and panels and clears isStarted, which stops the countdown and the
  // read-outs.
  OnMissionEnd();
}

void TupleMissionController::OnMissionSuccess() {
  // Together with OnMissionEnd below, which clears isStarted before GivePrize is called, this pays
  // the prize at most once per run.
  if (!isStarted) return;
  Show(missionUI, false);
  Show(successUI, true);
  OnMissionEnd();
  GivePrize();
  for (const auto& c : cars)
    if (CarController* car = c.get()) {
      car->canControl = false;
      car->brakeInput = 1;
    }
}

// The part that success and failure have in common. Each caller shows its own result panel, and
// the start trigger comes back so that the mission can be entered again.
void TupleMissionController::OnMissionEnd() {
  isStarted = false;
  Show(targetIndicator, false);
  Show(endTrigger, false);
  Show(startTrigger, true);
  Show(distanceGUI, false);
}

void TupleMissionController::OnFrame() {
  if (!isStarted) return;
  if (!playerInPosition) {
    // Tested before it is reduced, so the failure comes one frame after the timer reaches zero or
    // less.
    if (timer > 0)
      timer -= World().Time().deltaTime;
    else
      OnMissionFail(FailReason::BY_TIME);
  }
  if (!isStarted) return;
  CarController* p = playerController.get();
  // Polled every frame instead of being decided in a trigger event, because the conditions may
  // come true in any order: the car can enter the destination first and slow to below 1 km/h
  // later.
  if (playerInPosition && PlayerInEndTrigger && p && p->Speed() < 1) OnMissionSuccess();
}

std::string TupleMissionController::DistanceText(float metres, float threshold) {
  // With a threshold of 500, 499.9 reads "499 m" and 500 reads "0.5 km", as the threshold itself
  // already counts as kilometres.
  if (metres < threshold) return std::to_string(static_cast<long>(std::trunc(metres))) + " m";
  return missions::Fixed(metres / 1000.0, 1) + " km";
}

void TupleMissionController::OnGuiPass() {
  if (!isStarted) return;
  eng::SceneObject* end = endTrigger.get();
  eng::SceneObject* car = playerCar.get();
  // This is the straight line to the destination, not the way along the road.
  if (end && car) missions::SetText(distanceText, DistanceText((end->Position() - car->Position()).Length(), distanceTreshold));
  // The minutes are fixed text, so the read-out fits only an outOfCortageMaxTime below one minute.
  if (!playerInPosition) missions::SetText(outOfCortageText, "00 : " + missions::TwoDigits(timer));
}

void TupleMissionController::HashState(eng::StateHasher& out) const {
  MissionController::HashState(out);
  out.Add(playerInPosition);
  out.Add(PlayerInEndTrigger);
}

// Both position flags are registered as fields, but OnMissionStart clears them, so a value set in
// the scene does not carry into a run.
void TupleMissionController::Describe(eng::TypeBuilder<TupleMissionController>& t) {
  t.Field("outOfCortageMaxTime", &TupleMissionController::outOfCortageMaxTime)
      .Field("distanceTreshold", &TupleMissionController::distanceTreshold)
      .Field("distanceGUI", &TupleMissionController::distanceGUI)
      .Field("distanceText", &TupleMissionController::distanceText)
      .Field("targetIndicatorGUI", &TupleMissionController::targetIndicatorGUI)
      .Field("outOfCortageText", &TupleMissionController::outOfCortageText)
      .Field("playerPosition", &TupleMissionController::playerPosition)
      .Field("failReasonText", &TupleMissionController::failReasonText)
      .Field("cars", &TupleMissionController::cars)
      .Field("failedByTimeText", &TupleMissionController::failedByTimeText)
      .Field("failedByCrashText", &TupleMissionController::failedByCrashText)
      .Field("startPositions", &TupleMissionController::startPositions)
      .Field("startRotations", &TupleMissionController::startRotations)
      .Field("PlayerInEndTrigger", &TupleMissionController::PlayerInEndTrigger)
      .Field("playerInPosition", &TupleMissionController::playerInPosition);
  t.Method("OnMissionStart", &TupleMissionController::OnMissionStart)
      .Method("OnMissionSuccess", &TupleMissionController::OnMissionSuccess)
      .Method("OnMissionFail", &TupleMissionController::OnMissionFail)
      .Method("OnMissionEnd", &TupleMissionController::OnMissionEnd)
      .Method("OnPlayerOutOfCortage", &TupleMissionController::OnPlayerOutOfCortage)
      .Method("OnPlayerReturnToCortage", &TupleMissionController::OnPlayerReturnToCortage)
      .Method("OnCortageCarCrashed", &TupleMissionController::OnCortageCarCrashed)
      .Method("SetPlayerInEndTrigger", &TupleMissionController::SetPlayerInEndTrigger);
}
