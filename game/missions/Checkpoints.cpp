// The gates of a checkpoint race, their ordered list, the layout switch and the race entry points.
#include "missions/Checkpoints.h"

#include "core/EConstants.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/state_hash.h"

namespace {

// Runs a race through an ordered list of gates and handles the choice and announcement of races. A
// gate the player enters switches itself off and sends "CheckpointTriggered" to its parent;
// Checkpoints then advances its count, arms the next gate and passes the count to the object
// tagged MAIN, or reports the finish instead. CpController switches between race layouts and
// forwards the same message to the chosen layout's "Checkpoints" child. RaceInfo signals the
// player entering and leaving its trigger, and RaceInfoHolder shows a race's name and laps. Gates
// and race entries share this tag test, so other colliders are ignored.
bool IsPlayer(const eng::Collider& other) { return other.Owner().Tag() == EConstants::PLAYER_TAG; }

}  // namespace

// ---- Checkpoint ---------------------------------------------------------------------------------------

void Checkpoint::Describe(eng::TypeBuilder<Checkpoint>& t) { t.Field("isTriggered", &Checkpoint::isTriggered); }

void Checkpoint::OnTriggerEnter(eng::Collider& other) {
  // The flag makes a pass count once; it stays set until Arm or Rewind clears it.
  if (isTriggered || !IsPlayer(other)) return;
  isTriggered = true;
  eng::SceneObject* parent = Owner().Parent();
  // The gate goes off before the parent hears of the pass. In the other order, a handler that arms
  // this same gate again, as Rewind does with gate 0, could have its work undone.
  Owner().SetActive(false);
  if (parent)
    parent->Send("CheckpointTriggered");
  else
    eng::log::Warning("Checkpoint " + Owner().Path() + " has no parent to tell it was passed");
}

void Checkpoint::HashState(eng::StateHasher& out) const { out.Add(isTriggered); }

// ---- Checkpoints --------------------------------------------------------------------------------------

void Checkpoints::Describe(eng::TypeBuilder<Checkpoints>& t) {
  t.Field("checkpoints", &Checkpoints::checkpoints).Field("main_", &Checkpoints::main_)
      .Field("countFindedCheckpoints", &Checkpoints::countFindedCheckpoints);
  // Gates and CpController send "CheckpointTriggered" as plain text, so this name and theirs have
  // to change together.
  t.Method("CheckpointTriggered", &Checkpoints::CheckpointTriggered).Method("Rewind", &Checkpoints::Rewind);
}

void Checkpoints::OnStart() {
  main_ = World().FindWithTag(EConstants::MAIN_TAG);
  if (!main_) eng::log::Warning("Checkpoints " + Owner().Path() + ": no object tagged MAIN; progress goes unheard");
  if (checkpoints.empty()) {
    eng::log::Warning("Checkpoints " + Owner().Path() + " has no gates");
    return;
  }
  // Touches gate 0 alone: the other gates keep the active state the scene gave them, whereas
  // Rewind switches them off first.
  Arm(0);
}

void Checkpoints::Arm(size_t index) {
  if (index >= checkpoints.size()) return;
  eng::SceneObject* gate = checkpoints[index].get();
  if (!gate) {
    eng::log::Warning("Checkpoints " + Owner().Path() + ": gate " + std::to_string(index) + " is missing");
    return;
  }
  // A gate armed again (a new lap, a restart, or one the scene left live and the player took out
  // of turn) must count its next pass.
  if (Checkpoint* c = gate->Get<Checkpoint>()) c->isTriggered = false;
  gate->SetActive(true);
}

void Checkpoints::SendToMain(const char* message) {
  // The count travels as decimal text and has already been raised, so the first pass of a race
  // reports "1".
  if (eng::SceneObject* m = main_.get()) m->Send(message, std::to_string(countFindedCheckpoints));
}

// The count is both the number of gates passed and the index of the next one. With three gates,
// the first two passes arm gates 1 and 2 and send "CheckpointTriggered" with "1" and "2"; the
// third arms nothing and sends only "FinishLineTriggered" with "3". Which gate sent the message is
// not looked at, so a pass out of turn also advances by one.
void Checkpoints::CheckpointTriggered() {
  const auto count = static_cast<int32_t>(checkpoints.size());
  // Nothing to advance: an empty layout, or a pass after the finish was reported (that is told once).
  if (count == 0 || countFindedCheckpoints >= count) return;
  ++countFindedCheckpoints;
  if (countFindedCheckpoints < count) {
    Arm(static_cast<size_t>(countFindedCheckpoints));
    SendToMain("CheckpointTriggered");
  } else {
    SendToMain("FinishLineTriggered");
  }
}

// Every gate present is switched off before gate 0 is armed, so whichever was live when the race
// stopped does not stay on. MAIN is not told about the reset.
void Checkpoints::Rewind() {
  countFindedCheckpoints = 0;
  for (const auto& g : checkpoints) {
    if (!g) continue;
    if (Checkpoint* c = g->Get<Checkpoint>()) c->isTriggered = false;
    g->SetActive(false);
  }
  Arm(0);
}

eng::SceneObject* Checkpoints::LiveGate() const {
  // Once the finish is reported the count equals the list size, for example 3 of 3, and there is
  // no gate left to name.
  if (countFindedCheckpoints < 0 || countFindedCheckpoints >= static_cast<int32_t>(checkpoints.size())) return nullptr;
  return checkpoints[static_cast<size_t>(countFindedCheckpoints)].get();
}

void Checkpoints::HashState(eng::StateHasher& out) const { out.Add(countFindedCheckpoints); }

// ---- CpController -------------------------------------------------------------------------------------

void CpController::Describe(eng::TypeBuilder<CpController>& t) {
  t.Field("levels", &CpController::levels).Field("indexCurrentLevel", &CpController::indexCurrentLevel)
      .Field("checkpoints", &CpController::checkpoints);
  t.Method("SetLevel", &CpController::SetLevel).Method("CheckpointTriggered", &CpController::CheckpointTriggered);
}

void CpController::SetLevel(int32_t index) {
  // Refused before anything changes, so a bad index leaves the current layout and its gate list in
  // place.
  if (index < 0 || index >= static_cast<int32_t>(levels.size())) {
    eng::log::Warning("CpController " + Owner().Path() + ": no race layout " + std::to_string(index) + " of " +
                      std::to_string(levels.size()));
    return;
  }
  indexCurrentLevel = index;
  for (const auto& l : levels)
    if (l) l->SetActive(false);
  eng::SceneObject* chosen = levels[static_cast<size_t>(index)].get();
  if (chosen) chosen->SetActive(true);
  // Runs after the chosen layout is switched on, so a layout that is itself a direct child of this
  // object would be switched off again here.
  for (const auto& child : Owner().Children()) child->SetActive(false);
  // Overwritten even when the lookup fails, so later messages cannot reach the previous layout's
  // gates.
  checkpoints = chosen ? chosen->FindChild("Checkpoints") : nullptr;
  if (!checkpoints)
    eng::log::Warning("CpController " + Owner().Path() + ": race layout " + std::to_string(index) +
                      " has no child named Checkpoints");
}

void CpController::CheckpointTriggered() {
  // Until SetLevel or the scene supplies a gate list, the message is dropped silently.
  if (eng::SceneObject* c = checkpoints.get()) c->Send("CheckpointTriggered");
}

// ---- RaceInfo -----------------------------------------------------------------------------------------

void RaceInfo::Describe(eng::TypeBuilder<RaceInfo>& t) {
  t.Field("loadingScene", &RaceInfo::loadingScene).Field("isMultiplayer", &RaceInfo::isMultiplayer)
      .Field("previewSprite", &RaceInfo::previewSprite).Field("raceName", &RaceInfo::raceName)
      .Field("laps", &RaceInfo::laps).Field("nameText", &RaceInfo::nameText).Field("lapsText", &RaceInfo::lapsText)
      .Field("previewImage", &RaceInfo::previewImage).Field("blockTime", &RaceInfo::blockTime)
      .Field("spawnPoint", &RaceInfo::spawnPoint);
}

void RaceInfo::OnStart() {
  // Each display element is optional; one left unset is skipped without affecting the others.
  if (eng::ui::Text* t = nameText.get()) t->text = raceName;
  if (eng::ui::Image* i = previewImage.get()) i->sprite = previewSprite;
  if (eng::ui::Text* t = lapsText.get()) t->text = std::to_string(laps);
}

void RaceInfo::OnTriggerEnter(eng::Collider& other) {
  // No flag is kept here, unlike at a gate, so coming back into the trigger signals again.
  if (IsPlayer(other)) onRaceEnter.Emit(*this);
}

void RaceInfo::OnTriggerExit(eng::Collider& other) {
  if (IsPlayer(other)) onRaceExit.Emit(*this);
}

// ---- RaceInfoHolder -----------------------------------------------------------------------------------

void RaceInfoHolder::Describe(eng::TypeBuilder<RaceInfoHolder>& t) {
  t.Field("raceNameText", &RaceInfoHolder::raceNameText).Field("lapsText", &RaceInfoHolder::lapsText)
      .Field("raceInfo", &RaceInfoHolder::raceInfo);
}

void RaceInfoHolder::SetRaceInfo(RaceInfo* info) {
  // Stored before the null test, so passing null clears the reference while both texts keep
  // showing the last race.
  raceInfo = eng::Ref<RaceInfo>(info);
  if (!info) return;
  if (eng::ui::Text* t = raceNameText.get()) t->text = info->raceName;
  if (eng::ui::Text* t = lapsText.get()) t->text = std::to_string(info->laps);
}
