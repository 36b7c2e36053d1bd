// The race owner on the level's main object: start, gates, laps, clock, result and best times.
#include "missions/RaceSession.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/EConstants.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "engine/state_hash.h"

namespace {

void Show(const eng::Ref<eng::SceneObject>& o, bool shown) {
  if (eng::SceneObject* p = o.get()) p->SetActive(shown);
}

void SetText(const eng::Ref<eng::ui::Text>& t, const std::string& value) {
  if (eng::ui::Text* p = t.get()) p->text = value;
}

// Records are kept per scene and race name, so renaming either starts them afresh. Races in one
// scene need distinct names to have separate times.
std::string Key(const std::string& scene, const std::string& raceName, bool lapOnly) {
  return std::string(lapOnly ? "RaceBestLap_" : "RaceBestTime_") + scene + "_" + raceName;
}

/// Keeps `seconds` under `key` when it beats what is there; true when it did.
bool KeepBest(const std::string& key, float seconds) {
  eng::SettingsStore& store = eng::services::Store();
  // -1 stands for no record, and any stored value of 0 or less is treated the same way. An equal
  // time is not a record: with 60.0 stored, 60.0 returns false and 59.9 replaces it.
  const float old = store.GetFloat(key, -1);
  if (old > 0 && old <= seconds) return false;
  store.SetFloat(key, seconds);
  return true;
}

}  // namespace

void RaceSession::Describe(eng::TypeBuilder<RaceSession>& t) {
  t.Field("selector", &RaceSession::selector).Field("races", &RaceSession::races).Field("raceUI", &RaceSession::raceUI)
      .Field("raceInfoHolder", &RaceSession::raceInfoHolder).Field("lapText", &RaceSession::lapText)
      .Field("timeText", &RaceSession::timeText).Field("gateText", &RaceSession::gateText)
      .Field("resultUI", &RaceSession::resultUI).Field("resultTimeText", &RaceSession::resultTimeText)
      .Field("bestTimeText", &RaceSession::bestTimeText).Field("gateMarker", &RaceSession::gateMarker)
      .Field("markerHeight", &RaceSession::markerHeight);
  // CheckpointTriggered and FinishLineTriggered match the message names Checkpoints sends to the
  // main object, so the strings must change together on both sides.
  t.Method("StartRace", &RaceSession::StartRace).Method("OnBtnRaceRestart", &RaceSession::OnBtnRaceRestart)
      .Method("OnBtnRaceLeave", &RaceSession::OnBtnRaceLeave)
      .Method("CheckpointTriggered", &RaceSession::CheckpointTriggered)
      .Method("FinishLineTriggered", &RaceSession::FinishLineTriggered);
}

std::string RaceSession::FormatTime(float seconds) {
  // Rounded to whole hundredths before splitting, so a carry reaches the minutes: 59.996 s becomes
  // 6000 and reads "1:00.00", never "0:60.00". 75.5 s becomes 7550 and reads "1:15.50". Negative
  // input reads as zero.
  const long hundredths = std::lround(std::max(0.0f, seconds) * 100.0f);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld.%02ld", hundredths / 6000, (hundredths / 100) % 60, hundredths % 100);
  return buf;
}

float RaceSession::BestTime(const std::string& scene, const std::string& raceName, bool lapOnly) {
  return eng::services::Store().GetFloat(Key(scene, raceName, lapOnly), -1);
}

// Follows the selector to whatever SetLevel last chose, so it must be asked again after each
// switch. Null when any link is missing.
Checkpoints* RaceSession::Layout() const {
  CpController* s = selector.get();
  eng::SceneObject* cp = s ? s->checkpoints.get() : nullptr;
  return cp ? cp->Get<Checkpoints>() : nullptr;
}

RaceInfo* RaceSession::CurrentRace() const {
  if (currentRace < 0 || currentRace >= static_cast<int32_t>(races.size())) return nullptr;
  return races[static_cast<size_t>(currentRace)].get();
}

void RaceSession::Connect() {
  // Both OnStart and StartRace call this, because a race can be started before OnStart has run.
  // Without the flag each entry point would be connected twice.
  if (connected_) return;
  connected_ = true;
  for (size_t i = 0; i < races.size(); ++i) {
    RaceInfo* r = races[i].get();
    if (!r) continue;
    const auto index = static_cast<int32_t>(i);
    // An entry point starts its race only from free ride: driving through it during a race (a
    // lap passes the start) or under the result panel does nothing.
    subs_ += r->onRaceEnter.Connect([this, index](RaceInfo&) {
      if (state == State::Idle) StartRace(index);
    });
  }
}

void RaceSession::HideLayouts() {
  if (CpController* s = selector.get())
    for (const auto& l : s->levels)
      if (l) l->SetActive(false);
}

void RaceSession::OnStart() {
  Connect();
  // The "Race" game type may have started one already, from the session's own start.
  if (state != State::Idle) return;
  HideLayouts();
  Show(raceUI, false);
  Show(resultUI, false);
  Show(gateMarker, false);
}

// A bad index or a missing selector returns before anything changes, so a race already running
// carries on.
void RaceSession::StartRace(int32_t index) {
  Connect();
  if (index < 0 || index >= static_cast<int32_t>(races.size()) || !races[static_cast<size_t>(index)]) {
    eng::log::Warning("RaceSession on " + Owner().Path() + ": no race " + std::to_string(index));
    return;
  }
  CpController* s = selector.get();
  if (!s) {
    eng::log::Warning("RaceSession on " + Owner().Path() + ": no race layouts");
    return;
  }
  // The same index picks the race and its layout, so `races` and the selector's `levels` must be
  // in the same order.
  s->SetLevel(index);
  Checkpoints* layout = Layout();
  if (!layout || layout->checkpoints.empty()) {
    eng::log::Warning("RaceSession on " + Owner().Path() + ": race " + std::to_string(index) + " has no gates");
    // SetLevel has already shown the layout, so it is hidden again. A race without gates could
    // never report a finish.
    HideLayouts();
    return;
  }
  currentRace = index;
  RaceInfo& race = *races[static_cast<size_t>(index)];
  // A layout keeps its gate count from an earlier race, so it has to start again from gate 0.
  layout->Rewind();
  state = State::Running;
  lap = 1;
  // Zero in bestLapThisRace means no lap has been completed yet.
  raceTime = lapStartTime = bestLapThisRace = 0;
  if (eng::SceneObject* car = World().FindWithTag(EConstants::PLAYER_TAG); car && race.spawnPoint) {
    if (eng::RigidBody* body = car->Get<eng::RigidBody>()) {
      // Stops the car first, so it does not carry its old speed and spin to the start point. A car
      // without a body is still moved.
      body->SetVelocity({});
      body->SetAngularVelocity({});
    }
    car->SetPosition(race.spawnPoint->Position());
    car->SetRotation(race.spawnPoint->Rotation());
  }
  if (RaceInfoHolder* h = raceInfoHolder.get()) h->SetRaceInfo(&race);
  Show(resultUI, false);
  Show(raceUI, true);
  // Comes last because it reads the state, lap and layout set above, and it also places the marker
  // over the first gate.
  UpdateHud();
}

void RaceSession::OnBtnRaceRestart() {
  // currentRace survives a finish and a leave, so this repeats the last race; before any race it
  // is negative and race 0 is started.
  const int32_t index = currentRace < 0 ? 0 : currentRace;
  StartRace(index);
}

void RaceSession::OnBtnRaceLeave() {
  // Idle is the state in which the entry points accept the car again. Leaving stores no time.
  state = State::Idle;
  HideLayouts();
  Show(raceUI, false);
  Show(resultUI, false);
  Show(gateMarker, false);
}

void RaceSession::CheckpointTriggered(std::string count) {
  int32_t n = 0;
  const auto [p, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
  // Parsing stops at the first character that is not a digit, so "3a" yields 3 but fails the end
  // test and is logged. The number is only checked: the panel reads the layout's own count and is
  // refreshed either way.
  if (ec != std::errc() || p != count.data() + count.size())
    eng::log::Warning("RaceSession: a gate count that is not a number: \"" + count + "\"");
  UpdateHud();
}

void RaceSession::FinishLineTriggered(std::string /*count*/) {
  if (state != State::Running) return;
  RaceInfo* race = CurrentRace();
  // The clock runs on across laps, so a lap is a difference: one begun at 62.5 s and ended at
  // 121.0 s took 58.5 s.
  const float lapTime = raceTime - lapStartTime;
  if (bestLapThisRace <= 0 || lapTime < bestLapThisRace) bestLapThisRace = lapTime;
  const int32_t laps = race ? std::max(1, race->laps) : 1;
  // With 3 laps, the finish reported on laps 1 and 2 begins another lap, and the one on lap 3 ends
  // the race. A lap count below 1 is treated as 1.
  if (lap < laps) {
    ++lap;
    lapStartTime = raceTime;
    // The layout reported its finish and stays there until rewound: the next lap starts at gate 0.
    if (Checkpoints* layout = Layout()) layout->Rewind();
    UpdateHud();
    return;
  }
  Finish();
}

void RaceSession::Finish() {
  state = State::Finished;
  RaceInfo* race = CurrentRace();
  const std::string scene = World().ActiveScene().Name();
  const std::string name = race ? race->raceName : "Race";
  // Read before KeepBest overwrites it, so the panel can name the time that was beaten.
  const float before = BestTime(scene, name, false);
  const bool record = KeepBest(Key(scene, name, false), raceTime);
  KeepBest(Key(scene, name, true), bestLapThisRace);
  eng::log::Info("Race " + name + " finished in " + FormatTime(raceTime));
  HideLayouts();
  Show(gateMarker, false);
  Show(raceUI, false);
  SetText(resultTimeText, "Time " + FormatTime(raceTime));
  // KeepBest returns false only when a positive time was stored, so `before` is a real time in the
  // "Best" text. For a first record it is -1, and the "Was" part is left out.
  SetText(bestTimeText, record ? (before > 0 ? "New best! Was " + FormatTime(before) : "New best!")
                               : "Best " + FormatTime(before));
  Show(resultUI, true);
}

void RaceSession::OnFixedStep() {
  // Counted in physics steps, so the result does not depend on the frame rate; OnFrame only
  // redraws it.
  if (state == State::Running) raceTime += World().Time().fixedDeltaTime;
}

void RaceSession::OnFrame() {
  if (state == State::Running) UpdateHud();
}

void RaceSession::UpdateHud() {
  RaceInfo* race = CurrentRace();
  Checkpoints* layout = Layout();
  const int32_t laps = race ? std::max(1, race->laps) : 1;
  SetText(lapText, "Lap " + std::to_string(lap) + "/" + std::to_string(laps));
  SetText(timeText, FormatTime(raceTime));
  if (layout) {
    const auto gates = static_cast<int32_t>(layout->checkpoints.size());
    // Shows the gate being driven to, counted from 1: with 2 of 5 passed it reads "Gate 3/5". The
    // cap keeps it at "5/5" once all are passed.
    SetText(gateText, "Gate " + std::to_string(std::min(layout->countFindedCheckpoints + 1, gates)) + "/" + std::to_string(gates));
  }
  // Outside a running race there is no gate to point at, so the marker is switched off below.
  eng::SceneObject* gate = layout && state == State::Running ? layout->LiveGate() : nullptr;
  if (eng::SceneObject* m = gateMarker.get()) {
    m->SetActive(gate != nullptr);
    if (gate) {
      m->SetPosition(gate->Position() + eng::Vec3{0, markerHeight, 0});
      m->SetRotation(gate->Rotation());
    }
  }
}

void RaceSession::HashState(eng::StateHasher& out) const {
  out.Add(static_cast<int32_t>(state)).Add(currentRace).Add(lap).Add(raceTime).Add(lapStartTime);
}
