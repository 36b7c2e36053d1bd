// The horn, the siren beacon and its pick-up, and the shared background music manager.
#include "vehicle/HornSiren.h"

#include <random>

#include "core/Utilities.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "vehicle/PlayerSession.h"

namespace {

/// A uniformly chosen entry that is still there; null when none is.
eng::SceneObject* PickLive(const std::vector<eng::Ref<eng::SceneObject>>& list, std::mt19937& random) {
  // Filtering first gives each surviving entry the same chance; a draw on the full list could land
  // on a deleted one. Inactive objects still count, since only existence is tested.
  std::vector<eng::SceneObject*> live;
  for (const auto& r : list)
    if (eng::SceneObject* o = r.get()) live.push_back(o);
  // Must come before the distribution is built: with an empty list, `live.size() - 1` would wrap
  // round to the largest size_t and the index would run off the end.
  if (live.empty()) return nullptr;
  std::uniform_int_distribution<size_t> pick(0, live.size() - 1);
  return live[pick(random)];
}

/// The shared music manager of one runtime: gone with the runtime, and null once the manager is
/// deleted, so no scene or test ever sees a dangling one.
struct MusicSlot {
  eng::Ref<StaticSoundManager> instance;
};

}  // namespace

// ---- Blinker --------------------------------------------------------------------------------------

void Blinker::Describe(eng::TypeBuilder<Blinker>& t) {
  t.Field("blinkOn", &Blinker::blinkOn).Field("blinkOff", &Blinker::blinkOff).Field("light", &Blinker::light);
  t.Field("sirenClip", &Blinker::sirenClip).Field("interval", &Blinker::interval);
  t.Field("lightIntensity", &Blinker::lightIntensity);
  t.Field("enable", &Blinker::enable).Field("blink", &Blinker::blink).Field("time", &Blinker::time);
  t.Method("OnOff", &Blinker::OnOff).Method("SetActive", &Blinker::SetActive).Method("Stop", &Blinker::Stop);
}

void Blinker::OnSetUp() {
  renderer_ = Owner().Get<eng::MeshRenderer>();
  time = interval;
  // Dark from set-up on, so a beacon that starts disabled shows no light; OnEnable switches the
  // light on.
  if (eng::Light* l = light.get()) l->SetEnabled(false);
}

void Blinker::OnEnable() {
  if (eng::Light* l = light.get()) l->SetEnabled(true);
  // Sounds without looking at `enable`. Siren::SetSirenActive relies on this, as all it does is
  // enable the component.
  PlaySiren();
}

void Blinker::OnDisable() {
  if (eng::Light* l = light.get()) l->SetEnabled(false);
  Stop();
}

// Looks for a source in three steps: the one already remembered, one present on the object, and
// finally a new one. The clip is assigned on each call, so a changed `sirenClip` is heard from the
// next start.
void Blinker::PlaySiren() {
  if (!source_) source_ = Owner().Get<eng::AudioSource>();
  if (!source_) {
    eng::AudioSource& s = Owner().Add<eng::AudioSource>();
    s.playOnAwake = false;
    source_ = &s;
  }
  source_->clip = sirenClip;
  source_->loop = true;
  source_->Play();
}

void Blinker::Stop() {
  // A beacon that never sounded has nothing to silence; no source is made just to stop it (this
  // also runs while the object is being torn down).
  if (!source_) source_ = Owner().Get<eng::AudioSource>();
  if (eng::AudioSource* s = source_.get()) s->Stop();
  // `blink` and `time` are left as they are, so a later run picks up the countdown where it stood.
  // Material and intensity stay dark until ShowPhase is next called.
  if (eng::MeshRenderer* r = renderer_.get()) r->SetSharedMaterial(blinkOff.get());
  if (eng::Light* l = light.get()) l->intensity = 0;
}

void Blinker::ShowPhase(bool lit) {
  if (eng::MeshRenderer* r = renderer_.get()) r->SetSharedMaterial(lit ? blinkOn.get() : blinkOff.get());
  if (eng::Light* l = light.get()) l->intensity = lit ? lightIntensity : 0;
}

void Blinker::OnFrame() {
  // The phase lives in the scene-facing fields; the lamps' shared timer counts it.
  BlinkTimer timer{time, blink};
  // The timer is a local copy, so both of its values have to be written back afterwards; otherwise
  // each frame would count down from the same `time`. The lamp is touched only when the phase
  // flips, not on each frame.
  const bool changed = timer.Tick(World().Time().deltaTime, interval);
  time = timer.left;
  blink = timer.lit;
  if (changed) ShowPhase(blink);
}

void Blinker::OnOff() {
  const bool was = enable;
  enable = !enable;
  if (was) Stop();
  else PlaySiren();
}

void Blinker::SetActive(bool enabled) {
  // Has to come first: enabling can start the siren through OnEnable whatever `enable` says, and
  // the check after it then has the last word.
  SetEnabled(enabled);
  if (enable) PlaySiren();
  else Stop();
}

// ---- Horn -----------------------------------------------------------------------------------------

void Horn::Describe(eng::TypeBuilder<Horn>& t) {
  t.Field("defaultHorn", &Horn::defaultHorn);
  t.Method("PlayHorn", &Horn::PlayHorn).Method("StopHorn", &Horn::StopHorn);
  t.Method("SetCustomHorn", &Horn::SetCustomHorn).Method("Reset", &Horn::Reset);
  t.Method("IsPlaying", &Horn::IsPlaying);
}

void Horn::OnEnable() {
  eng::AudioSource* s = Owner().Get<eng::AudioSource>();
  if (!s) s = &Owner().Add<eng::AudioSource>();
  // Each enabling puts the car's own horn back, so a clip given to SetCustomHorn does not outlast
  // a disable and enable.
  s->clip = defaultHorn;
  s->loop = false;
  s->playOnAwake = false;
  source_ = s;
}

void Horn::PlayHorn() {
  if (eng::AudioSource* s = source_.get()) {
    // Looping is turned on here because OnEnable and StopHorn both leave it off. Before the horn
    // is first enabled there is no source and the call does nothing.
    s->loop = true;
    s->Play();
  }
}

void Horn::StopHorn() {
  if (eng::AudioSource* s = source_.get()) {
    s->loop = false;
    s->Stop();
  }
}

void Horn::SetCustomHorn(std::string clip) {
  // Only the source's clip changes; `defaultHorn` stays untouched, which is what lets Reset
  // restore it. With no source yet, the given clip is dropped.
  if (eng::AudioSource* s = source_.get()) s->clip = std::move(clip);
}

void Horn::Reset() {
  if (eng::AudioSource* s = source_.get()) s->clip = defaultHorn;
}

bool Horn::IsPlaying() const {
  const eng::AudioSource* s = source_.get();
  return s && s->IsPlaying();
}

// ---- Siren ----------------------------------------------------------------------------------------

void Siren::Describe(eng::TypeBuilder<Siren>& t) {
  t.Field("siren", &Siren::siren).Field("spawnPositons", &Siren::spawnPositons);
  t.Method("Spawn", &Siren::Spawn).Method("Detach", &Siren::Detach);
  t.Method("SetSirenActive", &Siren::SetSirenActive).Method("Active", &Siren::Active);
}

// The car starts without a beacon. Mounting it takes two calls in order: Spawn shows it still
// disabled, then SetSirenActive(true) lights and sounds it.
void Siren::OnEnable() {
  Detach();
  if (Blinker* b = siren.get()) b->SetEnabled(false);
}

void Siren::Spawn() {
  Blinker* b = siren.get();
  eng::SceneObject* spot = PickLive(spawnPositons, random_);
  if (!b || !spot) return;
  // Disabled before it shows, so it does not sound for an instant.
  b->SetEnabled(false);
  b->Owner().SetActive(true);
  b->Owner().SetPosition(spot->Position());
}

void Siren::Detach() {
  if (Blinker* b = siren.get()) b->Owner().SetActive(false);
}

void Siren::SetSirenActive(bool active) {
  if (Blinker* b = siren.get()) b->SetEnabled(active);
}

bool Siren::Active() const {
  const Blinker* b = siren.get();
  // The enabled flag alone is not enough, because Detach hides the object and leaves the
  // component's own flag as it was.
  return b && b->Enabled() && b->Owner().ActiveInHierarchy();
}

// ---- SirenSpherePlace -----------------------------------------------------------------------------

void SirenSpherePlace::Describe(eng::TypeBuilder<SirenSpherePlace>& t) {
  t.Field("places", &SirenSpherePlace::places);
  t.Method("GetRandomPlace", &SirenSpherePlace::GetRandomPlace);
}

void SirenSpherePlace::OnSetUp() {
  // Children are appended to whatever `places` already holds, and the loop below switches off all
  // of them, including those listed beforehand.
  for (size_t i = 0; i < Owner().ChildCount(); ++i) places.emplace_back(Owner().Child(i));
  for (const auto& p : places)
    if (eng::SceneObject* o = p.get()) o->SetActive(false);
}

eng::Vec3 SirenSpherePlace::GetRandomPlace() const {
  // The markers were switched off at set-up but can still be drawn, since PickLive skips only
  // deleted objects.
  if (const eng::SceneObject* o = PickLive(places, random_)) return o->Position();
  eng::log::Warning("SirenSpherePlace on " + Owner().Path() + ": no places; using its own position");
  return Owner().Position();
}

// ---- SirenSphere ----------------------------------------------------------------------------------

void SirenSphere::Describe(eng::TypeBuilder<SirenSphere>& t) {
  t.Field("collisionMask", &SirenSphere::collisionMask).Field("availableMinutes", &SirenSphere::availableMinutes);
}

void SirenSphere::OnStart() {
  // Done at start because the places are gathered in SirenSpherePlace::OnSetUp. With no such
  // component in the world, the pick-up stays where the scene put it.
  if (const SirenSpherePlace* places = World().FindFirst<SirenSpherePlace>())
    Owner().SetPosition(places->GetRandomPlace());
}

void SirenSphere::OnTriggerEnter(eng::Collider& other) {
  if (!Utilities::IsMaskContainsLayer(static_cast<int32_t>(collisionMask), other.Owner().Layer())) return;
  // Comes before the session is looked up, so the pick-up is used up even when nobody receives the
  // siren.
  Owner().SetActive(false);
  // The session is given seconds: 1.5 minutes becomes 90. Zero or negative minutes keep their
  // meaning through the multiplication.
  if (PlayerSession* session = PlayerSession::First(World()))
    session->SirenTaked(availableMinutes * 60.0f);
  else
    eng::log::Warning("SirenSphere on " + Owner().Path() + ": collected, but the scene has no driving session");
}

// ---- StaticSoundManager ---------------------------------------------------------------------------

void StaticSoundManager::Describe(eng::TypeBuilder<StaticSoundManager>& t) {
  t.Field("playOnAwake", &StaticSoundManager::playOnAwake).Field("musicLoop", &StaticSoundManager::musicLoop);
  t.Field("overrideLoop", &StaticSoundManager::overrideLoop);
  t.Field("destroyInstance", &StaticSoundManager::destroyInstance).Field("stopSound", &StaticSoundManager::stopSound);
  t.Field("currentSoundIndex", &StaticSoundManager::currentSoundIndex);
  t.Method("PlayCurrent", &StaticSoundManager::PlayCurrent).Method("PlayNext", &StaticSoundManager::PlayNext);
  t.Method("Reset", &StaticSoundManager::Reset).Method("Play", &StaticSoundManager::Play);
  t.Method("Pause", &StaticSoundManager::Pause).Method("Stop", &StaticSoundManager::Stop);
}

StaticSoundManager* StaticSoundManager::Instance() {
  eng::Runtime* rt = eng::Runtime::Current();
  return rt ? rt->Single<MusicSlot>().instance.get() : nullptr;
}

void StaticSoundManager::ResetInstance() {
  // Only the reference is cleared; the old manager keeps its object and its sound. The next
  // manager to be set up finds the slot empty and becomes the shared one.
  if (eng::Runtime* rt = eng::Runtime::Current()) rt->Single<MusicSlot>().instance.reset();
}

void StaticSoundManager::OnSetUp() {
  eng::Ref<StaticSoundManager>& shared = World().Single<MusicSlot>().instance;
  if (StaticSoundManager* old = shared.get(); old && destroyInstance) {
    World().Destroy(&old->Owner());
    // Emptied at once, so the check below cannot find the old manager and this one goes on to take
    // the slot.
    shared.reset();
  }
  // Objects are compared, not components: if both managers sat on one object, destroying this
  // owner would take the shared manager with it.
  if (StaticSoundManager* old = shared.get(); old && &old->Owner() != &Owner()) {
    if (overrideLoop) {
      old->musicLoop = musicLoop;
      old->playOnAwake = playOnAwake;
      // The old index may lie outside the new list, so it goes back to the first entry. Nothing is
      // played here; the current sound goes on.
      old->currentSoundIndex = 0;
    }
    // Keeps OnStart and OnFrame from adding a source or starting a second track, should they still
    // run before the object is gone.
    discarded_ = true;
    World().Destroy(&Owner());
    return;
  }
  shared = this;
  // A manager with `destroyInstance` set is not kept across scenes; the others are, so that their
  // music carries on.
  if (!destroyInstance) World().KeepAcrossScenes(Owner());
}

void StaticSoundManager::OnStart() {
  if (discarded_) return;
  audio_ = Owner().Get<eng::AudioSource>();
  if (!audio_) {
    eng::AudioSource& s = Owner().Add<eng::AudioSource>();
    s.playOnAwake = false;
    audio_ = &s;
  }
  // The source has no reverb or effect chain to bypass; looping is all it needs.
  audio_->loop = true;
  if ((!audio_->clip.empty() || !musicLoop.empty()) && playOnAwake && !stopSound) PlayCurrent();
}

void StaticSoundManager::PlayCurrent() {
  eng::AudioSource* s = audio_.get();
  // The sign is tested before the cast below, as −1 turned into size_t would become a huge index
  // and log a warning. This way "nothing to play" ends quietly.
  if (!s || currentSoundIndex < 0) return;
  if (static_cast<size_t>(currentSoundIndex) >= musicLoop.size()) {
    eng::log::Warning("StaticSoundManager on " + Owner().Path() + ": no track " + std::to_string(currentSoundIndex) +
                      " in a list of " + std::to_string(musicLoop.size()));
    return;
  }
  s->clip = musicLoop[static_cast<size_t>(currentSoundIndex)];
  s->Play();
}

void StaticSoundManager::PlayNext() {
  if (musicLoop.empty()) {
    // Makes the PlayCurrent call below return silently. If the list is filled later, the next step
    // goes from −1 to 0.
    currentSoundIndex = -1;
  } else {
    const int64_t n = static_cast<int64_t>(musicLoop.size());
    // Adding n before the second remainder keeps the result in 0 to n − 1 for negative indices
    // too. With three tracks, 2 gives 3 % 3 = 0, and −5 gives −4 % 3 = −1, then 2. The 64-bit sum
    // cannot overflow at the largest index.
    currentSoundIndex = static_cast<int32_t>(((static_cast<int64_t>(currentSoundIndex) + 1) % n + n) % n);
  }
  PlayCurrent();
}

void StaticSoundManager::Reset() { currentSoundIndex = 0; }

void StaticSoundManager::Play() {
  // Plays whatever clip the source holds, without consulting `musicLoop` or the index as
  // PlayCurrent does.
  if (eng::AudioSource* s = audio_.get()) s->Play();
}

void StaticSoundManager::Pause() {
  if (eng::AudioSource* s = audio_.get()) s->Pause();
}

void StaticSoundManager::Stop() {
  if (eng::AudioSource* s = audio_.get()) s->Stop();
}

void StaticSoundManager::OnFrame() {
  if (discarded_) return;
  const eng::AudioSource* s = audio_.get();
  // The clip test keeps a manager silent while its source has never been given a track; without
  // it, a manager told not to start would begin stepping through the list on its first frame.
  if (s && !s->IsPlaying() && !s->clip.empty()) PlayNext();
}

void StaticSoundManager::OnDestroyed() {
  eng::Ref<StaticSoundManager>& shared = World().Single<MusicSlot>().instance;
  // A replaced manager may be destroyed after its successor has taken the slot; clearing it
  // unconditionally would then lose the new one.
  if (shared.get() == this) shared.reset();
}
