// The mission-controller pattern shared by the freight and escort missions.
#include "missions/MissionController.h"

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/state_hash.h"
#include "missions/MissionParts.h"
#include "vehicle/PlayerSession.h"
#include "world/Billboard.h"

void MissionController::OnMakeMissionInactive() {
  // Switched off before the host is checked, so a CoroutineHost on this same object would be
  // refused: the wait needs a host that stays active after the dismissal.
  Owner().SetActive(false);
  HidePanels();
  CoroutineHost* host = Owner().FindInParents<CoroutineHost>();
  if (!host || !host->Owner().ActiveInHierarchy()) {
    eng::log::Error("MissionController HAVE TO BE A CHILD OF CoroutineHost!");
    return;
  }
  // A second dismissal before the first re-arm restarts the wait rather than running two.
  if (CoroutineHost* old = host_.get(); old && rearm_) old->StopRoutine(rearm_);
  // Kept with the routine's id because a later dismissal must stop the old wait on the host that
  // is running it, even if the search then finds another one.
  host_ = host;
  rearm_ = host->StartRoutine(ResetMission(eng::Ref<MissionController>(this), resetMissionTime));
}

// Static and given a reference instead of using this, because the routine lives on the host and
// the controller may be destroyed during the wait. The length is copied at the start, so changing
// resetMissionTime affects only the next dismissal.
eng::Routine MissionController::ResetMission(eng::Ref<MissionController> self, float seconds) {
  co_await eng::Wait::Seconds(seconds);
  MissionController* c = self.get();
  if (!c) co_return;
  // This wait is over, so a later dismissal must not try to stop it by its old id.
  c->rearm_ = 0;
  c->Owner().SetActive(true);
  c->Reset();
}

void MissionController::HidePanels() {
  missions::Show(missionUI, false);
  missions::Show(successUI, false);
  missions::Show(failUI, false);
}

// Clearing isStarted is what halts the countdown in a derived OnFrame. When no run is in progress,
// startTrigger is left as it is.
void MissionController::DropRun() {
  if (!isStarted) return;
  isStarted = false;
  missions::Show(startTrigger, true);
}

// A session found through gameController wins; otherwise the first one in the world is used. The
// result can be null, so callers must check it.
PlayerSession* MissionController::Session() const {
  if (PlayerSession* s = PlayerSession::Of(gameController.get())) return s;
  return PlayerSession::First(World());
}

// The target is stored as given, so a null one replaces the previous aim and still returns true.
bool MissionController::AimMarker(eng::SceneObject* target) {
  eng::SceneObject* marker = targetIndicator.get();
  BillboardObject* billboard = marker ? marker->FindInChildren<BillboardObject>() : nullptr;
  if (!billboard) return false;
  billboard->lookTransform = target;
  return true;
}

void MissionController::GivePrize() {
  PlayerSession* session = Session();
  eng::Component* c = PlayerSession::AsComponent(session);
  if (!c) {
    eng::log::Warning(Owner().Path() + ": no driving session; the mission's prize is not given");
    return;
  }
  c->Owner().Send("OnFreightMissionComplete");
}

void MissionController::HashState(eng::StateHasher& out) const {
  out.Add(timer);
  out.Add(isStarted);
}

void MissionController::Describe(eng::TypeBuilder<MissionController>& t) {
  t.Field("resetMissionTime", &MissionController::resetMissionTime)
      .Field("gameController", &MissionController::gameController)
      .Field("startTrigger", &MissionController::startTrigger)
      .Field("endTrigger", &MissionController::endTrigger)
      .Field("missionUI", &MissionController::missionUI)
      .Field("successUI", &MissionController::successUI)
      .Field("failUI", &MissionController::failUI)
      .Field("targetIndicator", &MissionController::targetIndicator)
      .Field("timer", &MissionController::timer)
      .Field("isStarted", &MissionController::isStarted);
  t.Method("OnMakeMissionInactive", &MissionController::OnMakeMissionInactive).Method("Reset", &MissionController::Reset);
}
