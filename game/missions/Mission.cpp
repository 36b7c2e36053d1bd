// The mission base's life cycle.
#include "missions/Mission.h"

#include "engine/reflect_codec.h"
#include "engine/state_hash.h"

void Mission::StartMission() {
  isFinished = false;
  SetMissionActive(true);
  OnMissionStart();
}

// The reset hook runs before the start hook, so a kind can clear its previous run first.
// SetMissionActive(true) does not reset again, since it does so only for false.
void Mission::RestartMission() {
  OnMissionReset();
  isFinished = false;
  SetMissionActive(true);
  OnMissionStart();
}

void Mission::ResetMission() { OnMissionReset(); }

void Mission::SetMissionPaused(bool isPaused) { OnMissionPauseStateChanged(isPaused); }

void Mission::SetMissionActive(bool value) {
  // Stored before UpdateObjects, which reads the member rather than the argument. Going inactive
  // leaves isFinished as it was until the next start clears it.
  m_active = value;
  UpdateObjects();
  if (!value) OnMissionReset();
}

// The mission stays active, so its objects remain shown; only the per-frame updates stop.
void Mission::OnMissionEnd(MissionResult /*result*/) { isFinished = true; }

void Mission::UpdateObjects() {
  for (const auto& o : objectsToActivate)
    if (eng::SceneObject* obj = o.get()) obj->SetActive(m_active);
  // Runs second, so an object listed in both lists ends up in the state this loop gives it.
  for (const auto& o : objectToDisable)
    if (eng::SceneObject* obj = o.get()) obj->SetActive(!m_active);
}

// Brings both lists in line with the m_active value the scene holds, without calling the start
// hook.
void Mission::OnSetUp() { UpdateObjects(); }

void Mission::OnFrame() {
  if (m_active && !isFinished) OnMissionUpdate();
}

void Mission::HashState(eng::StateHasher& out) const {
  out.Add(m_active);
  out.Add(isFinished);
}

void Mission::Describe(eng::TypeBuilder<Mission>& t) {
  t.Field("missionName", &Mission::missionName)
      .Field("objectsToActivate", &Mission::objectsToActivate)
      .Field("objectToDisable", &Mission::objectToDisable)
      .Field("m_active", &Mission::m_active)
      .Field("isFinished", &Mission::isFinished)
      .Field("playerTransform", &Mission::playerTransform);
  t.Method("StartMission", &Mission::StartMission)
      .Method("RestartMission", &Mission::RestartMission)
      .Method("ResetMission", &Mission::ResetMission)
      .Method("SetMissionPaused", &Mission::SetMissionPaused)
      .Method("SetMissionActive", &Mission::SetMissionActive);
}
