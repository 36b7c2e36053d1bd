// Recording a drive frame by frame and playing it back through the controls' feed.
#include "replay/ReplayDrive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <span>

#include "core/PlayerFiles.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/render_components.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/state_hash.h"
#include "engine/ui.h"
#include "flow/GameController3.h"
#include "flow/GuiController3.h"
#include "flow/SceneFlow.h"
#include "vehicle/CarController.h"
#include "vehicle/CarInput.h"
#include "vehicle/VehicleCamera.h"
#include "vehicle/VehicleSettings.h"

namespace replay {

namespace {

/// Each action read through the devices its reader listens to: the car's through the car's.
eng::Controls::Masks ReadMasks() {
  eng::Controls::Masks masks;
  masks.fill(eng::kAllDevices);
  // Worked out anew on each call. BeginFrame calls this every recorded frame, so a change in the
  // vehicle settings during a drive applies from the next frame.
  const eng::DeviceMask car = CarInput::Devices(VehicleSettings::Instance());
  using eng::Action;
  for (Action a : {Action::Steer, Action::Throttle, Action::Brake, Action::Handbrake, Action::ShiftUp, Action::ShiftDown})
    masks[static_cast<size_t>(a)] = car;
  return masks;
}

/// Connects `note(path, toggle, value)` to every button and toggle of the scene.
template <class Note>
void ConnectPresses(eng::Runtime& rt, eng::SubscriptionSet& set, Note note) {
  for (eng::ui::Button* b : rt.FindAll<eng::ui::Button>(true)) {
    // The path is copied into the handler, so a press is noted under the name the object had when
    // it was connected.
    const std::string path = b->Owner().Path();
    set += b->onClick.Connect([note, path](const eng::Json&) { note(path, false, false); });
  }
  for (eng::ui::Toggle* t : rt.FindAll<eng::ui::Toggle>(true)) {
    const std::string path = t->Owner().Path();
    // A payload that is not a boolean counts as off; the value is taken only after its type is
    // checked.
    set += t->onValueChanged.Connect([note, path](const eng::Json& v) { note(path, true, v.is_boolean() && v.get<bool>()); });
  }
}

DrivingOptions OptionsOf(const VehicleSettings& v) {
  DrivingOptions d;
  d.autoReverse = v.autoReverse;
  d.tilt = v.useTiltSteering;
  d.wheel = v.useWheelSteering;
  d.screenHidden = v.screenControlsHidden;
  d.controllerType = static_cast<int32_t>(v.controllerType);
  d.behaviorType = static_cast<int32_t>(v.behaviorType);
  const VehicleSettings::ScreenInput& s = v.screenInput;
  d.gas = s.gas;
  d.brake = s.brake;
  d.left = s.left;
  d.right = s.right;
  d.handbrake = s.handbrake;
  d.wheelValue = s.wheel;
  return d;
}

// The inverse of OptionsOf. An option added to one must be added to the other and to Encode and
// Decode, or a replay starts with whatever the last drive left.
void PutOptions(const DrivingOptions& d, VehicleSettings& v) {
  v.autoReverse = d.autoReverse;
  v.useTiltSteering = d.tilt;
  v.useWheelSteering = d.wheel;
  v.screenControlsHidden = d.screenHidden;
  v.controllerType = static_cast<VehicleSettings::ControllerType>(d.controllerType);
  v.behaviorType = static_cast<VehicleSettings::BehaviorType>(d.behaviorType);
  // Filled by position: five of the six are booleans, so a swapped pair would still compile.
  v.screenInput = {d.gas, d.brake, d.left, d.right, d.handbrake, d.wheelValue};
}

}  // namespace

// Sums in double to keep rounding small over many frames; a count beyond the drive's end gives its
// whole length.
double DriveSeconds(const Replay& r, size_t frames) {
  double s = 0;
  for (size_t i = 0; i < frames && i < r.frames.size(); ++i) s += r.frames[i].seconds;
  return s;
}

// ---- recording --------------------------------------------------------------------------------------

void DriveTape::Begin(eng::Runtime& rt) {
  presses_.Clear();
  rt_ = &rt;
  // The previous drive is dropped here, which is why last_ is cleared below until End has closed
  // the new one.
  current_ = Replay{};
  current_.contentHash = ContentHash(rt.Config().contentDir);
  current_.scene = rt.ActiveScene().Name();
  current_.seed = rt.Seed();
  current_.streams = rt.StreamsAtLastLoad();
  current_.startTicks = eng::services::UtcNowTicks();
  current_.time = rt.GetTimeState();
  eng::SettingsStore& store = eng::services::Store();
  // The whole profile is copied, since anything the level reads from it may influence the drive.
  for (const std::string& key : store.Keys()) current_.profile.emplace_back(key, store.Get(key));
  SceneTransaction& handover = SceneTransaction::Instance();
  current_.gameType = static_cast<int32_t>(handover.Get<GameType>(SceneTransaction::GAME_TYPE_TAG, GameType::FREE_RIDE));
  // -1 stands for no spawn position; LoadingFrame hands one over only when it is 0 or more.
  current_.spawnPoint = handover.GetInt(SceneTransaction::SPAWN_POS_TAG, -1);
  current_.driving = OptionsOf(VehicleSettings::Instance());
  recording_ = true;
  last_ = false;
  // From here the runtime calls BeginFrame, which needs the recording_ and rt_ set above.
  rt.SetFrameDriver(this);
}

// Closes the drive and may be called again without effect. A last digest is taken at the final
// frame unless one is already there, so playback can check how the drive ended.
void DriveTape::End() {
  if (!recording_) return;
  recording_ = false;
  last_ = true;
  presses_.Clear();
  if (rt_) {
    const uint32_t n = static_cast<uint32_t>(current_.frames.size());
    if (current_.checkpoints.empty() || current_.checkpoints.back().frame != n)
      current_.checkpoints.push_back({n, eng::HashSimulationState(*rt_)});
    // Another driver may have taken over meanwhile; only this tape's own registration is
    // withdrawn.
    if (rt_->GetFrameDriver() == this) rt_->SetFrameDriver(nullptr);
  }
}

// BeginFrame stores a frame before it runs, so a press during the very first frame carries 1, and
// one before it carries 0. Playback counts frame_ the same way.
void DriveTape::NotePress(std::string path, bool toggle, bool value) {
  if (!recording_) return;
  current_.presses.push_back({static_cast<uint32_t>(current_.frames.size()), std::move(path), toggle, value});
}

// Returns true in every case, as recording never holds a frame back. It stores the length and the
// sampled actions of the frame about to run.
bool DriveTape::BeginFrame(double& seconds) {
  if (!recording_ || !rt_) return true;
  // At the limit the drive is closed with what it has, and the game goes on unrecorded.
  if (current_.frames.size() >= kMaxFrames) {
    End();
    return true;
  }
  // The runtime counts a frame as a 32-bit float: kept as that, playback repeats it exactly.
  const float length = static_cast<float>(std::clamp(seconds, 0.0, static_cast<double>(rt_->Time().maximumDeltaTime)));
  const uint32_t n = static_cast<uint32_t>(current_.frames.size());
  // Taken before frame n runs, so the digest describes the state after n frames, numbered 0 to n -
  // 1. Verify compares at the same point.
  if (n > 0 && n % kCheckpointFrames == 0) current_.checkpoints.push_back({n, eng::HashSimulationState(*rt_)});
  eng::Controls& controls = rt_->Single<eng::Controls>();
  controls.NewFrame(rt_->Time().frameCount + 1);  // the frame about to begin, as the readers will see it
  current_.frames.push_back({length, controls.Sample(rt_->Single<eng::Input>(), ReadMasks())});
  return true;
}

void ReplayRecorder::OnSetUp() {
  eng::Runtime& rt = World();
  if (rt.Single<ReplayPlayback>().Active()) return;  // a replay is not recorded again
  rt.Single<DriveTape>().Begin(rt);
}

void ReplayRecorder::OnStart() {
  DriveTape& tape = World().Single<DriveTape>();
  // When a replay is playing, OnSetUp has not begun a tape, so no presses are connected here.
  if (!tape.Recording()) return;
  ConnectPresses(World(), tape.presses_, [&tape](const std::string& path, bool toggle, bool value) { tape.NotePress(path, toggle, value); });
}

void ReplayRecorder::OnDestroyed() {
  DriveTape& tape = World().Single<DriveTape>();
  if (tape.Recording()) tape.End();
}

void ReplayRecorder::OnBtnReplay() {
  DriveTape& tape = World().Single<DriveTape>();
  // The drive is closed first so that Last has its final digest. Start takes the replay by value,
  // so the tape keeps its own copy.
  tape.End();
  const Replay* last = tape.Last();
  if (!last) return;
  std::string error;
  if (!World().Single<ReplayPlayback>().Start(World(), *last, error)) eng::log::Warning("Replay: " + error);
}

// Unlike OnBtnSaveReplay, this writes to the path it is given and reports only through the log and
// the result.
bool ReplayRecorder::SaveReplay(std::string path) {
  const Replay* last = World().Single<DriveTape>().Last();
  if (!last) {
    eng::log::Warning("ReplayRecorder: no drive to save");
    return false;
  }
  std::string error;
  if (!SaveFile(path, *last, error)) {
    eng::log::Error("ReplayRecorder: " + error);
    return false;
  }
  eng::log::Info("Replay saved to " + path);
  return true;
}

// Returns the new file's path, or an empty string when there was no drive or the write failed.
// Each outcome is logged, and shown as a popup if the scene has a GuiController3.
std::string ReplayRecorder::OnBtnSaveReplay() {
  const Replay* last = World().Single<DriveTape>().Last();
  GuiController3* gui = World().FindFirst<GuiController3>();
  const auto say = [gui](const std::string& message) {
    if (gui) gui->ShowPopup(message);
  };
  if (!last) {
    eng::log::Warning("ReplayRecorder: no drive to save");
    say("There is no drive to save yet");
    return {};
  }
  const std::string bytes = Encode(*last);
  // The span only points into bytes, which therefore has to live through the call.
  const NewPlayerFile file = WriteNewPlayerFile(
      "replay", "zevreplay", std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (!file.ok) {
    eng::log::Error("ReplayRecorder: the replay was not saved: " + file.error);
    say("The replay could not be saved: " + file.error);
    return {};
  }
  eng::log::Info("Replay saved to " + file.path);
  say("Replay saved: " + std::filesystem::path(file.path).filename().string() + " in ZevDrive");
  return file.path;
}

void ReplayRecorder::Describe(eng::TypeBuilder<ReplayRecorder>& t) {
  t.Method("OnBtnReplay", &ReplayRecorder::OnBtnReplay).Method("SaveReplay", &ReplayRecorder::SaveReplay);
  t.Method("OnBtnSaveReplay", &ReplayRecorder::OnBtnSaveReplay);
}

// ---- playback ---------------------------------------------------------------------------------------

/// The recorded profile as the game's store, and a clock that moves only with the played frames,
/// bound while the replay plays so nothing it does reaches the player's own profile.
class ReplayPlayback::Profile final : public eng::Clock {
public:
  explicit Profile(const Replay& r) : ticks_(r.startTicks) {
    for (const auto& [key, value] : r.profile) {
      if (const int32_t* i = std::get_if<int32_t>(&value)) store_.SetInt(key, *i);
      if (const float* f = std::get_if<float>(&value)) store_.SetFloat(key, *f);
      if (const std::string* s = std::get_if<std::string>(&value)) store_.SetText(key, *s);
    }
  }
  int64_t UtcNowTicks() const override { return ticks_; }
  // Recomputed from the start and the running total, so the rounding of single frames does not add
  // up. At ten million ticks a second, half a second is 5,000,000 ticks.
  void Advance(double seconds) { ticks_ = start_ + static_cast<int64_t>(std::llround((played_ += seconds) * 1e7)); }

private:
  eng::MemorySettingsStore store_;
  int64_t ticks_ = 0;
  // Initialised from ticks_, so it must stay declared after it.
  int64_t start_ = ticks_;
  double played_ = 0;

public:
  // Declared last on purpose: it is built once store_ exists and destroyed before store_ goes, so
  // the bound store outlives the binding.
  eng::services::Binding binding{store_, *this};
};

ReplayPlayback::ReplayPlayback() = default;
ReplayPlayback::~ReplayPlayback() {
  // The runtime would otherwise be left holding a pointer to a destroyed driver.
  if (rt_ && rt_->GetFrameDriver() == this) rt_->SetFrameDriver(nullptr);
}

// Only checks and arms the playback; the scene is loaded by the next BeginFrame, which sees
// loading_. A refused replay changes nothing, so one already playing goes on. Speed and camera
// choice are not reset.
bool ReplayPlayback::Start(eng::Runtime& rt, Replay r, std::string& error) {
  if (std::string why = Mismatch(r, ContentHash(rt.Config().contentDir)); !why.empty()) {
    error = why;
    return false;
  }
  // At least one frame is needed, because PlayFrame indexes the list without asking.
  if (rt.SceneIndexOf(r.scene) < 0 || r.frames.empty()) {
    error = r.frames.empty() ? "the replay holds no frames" : "no scene " + r.scene + " in this game";
    return false;
  }
  // Ended while the tape is still the runtime's driver, before this object takes its place.
  if (DriveTape& tape = rt.Single<DriveTape>(); tape.Recording()) tape.End();
  rt_ = &rt;
  replay_ = std::move(r);
  active_ = true;
  loading_ = true;
  paused_ = false;
  problem_.clear();
  seekTarget_ = 0;
  rt.Single<eng::Controls>().ClearHolds();
  rt.SetFrameDriver(this);
  return true;
}

// Cleared first, active_ makes repeated calls return at once. The profile goes before the menu is
// loaded, so the menu does not read the recorded one. Drawing is switched on again in case the
// stop comes during an undrawn seek.
void ReplayPlayback::Stop(bool toMenu) {
  if (!active_) return;
  active_ = false;
  presses_.Clear();
  profile_.reset();
  if (rt_) {
    rt_->Single<eng::Controls>().StopFeed();
    if (rt_->GetFrameDriver() == this) rt_->SetFrameDriver(nullptr);
    rt_->SetDrawing(true);
    if (toMenu) rt_->LoadScene(static_cast<int>(Zev::ZevScene::MENU));
  }
}

// Anything not finite becomes normal speed. Halving 0.0625 would give 0.03125 and is held at 0.05.
void ReplayPlayback::SetSpeed(float speed) { speed_ = std::clamp(std::isfinite(speed) ? speed : 1.0f, 0.05f, 4.0f); }

// The choice is remembered even without a runtime. PlayFrame calls this again on the first frame,
// since each load brings a new level camera.
void ReplayPlayback::SetCamera(Camera c) {
  camera_ = c;
  if (!rt_) return;
  // The chasing camera keeps running either way (its state is part of the drive); the free view is
  // a camera of its own, drawn in the chasing camera's place.
  GameController3* session = rt_->FindFirst<GameController3>();
  VehicleCamera* chase = session ? session->cameraController.get() : nullptr;
  eng::Camera* level = chase ? chase->Owner().Get<eng::Camera>() : nullptr;
  eng::Camera* free = dynamic_cast<eng::Camera*>(freeCamera_.get());
  if (c == Camera::Free && !free && level) {
    eng::SceneObject& o = rt_->CreateObject("ReplayCamera");
    free = &o.Add<eng::Camera>();
    free->fieldOfView = level->fieldOfView;
    free->nearClipPlane = level->nearClipPlane;
    free->farClipPlane = level->farClipPlane;
    free->layerCullDistances = level->layerCullDistances;
    // One above the level's camera, so it is drawn after it.
    free->depth = level->depth + 1;
    freeCamera_ = eng::Ref<eng::Component>(free);
    const eng::Vec3 d = level->Owner().Position() - (session->carController() ? session->carController()->Owner().Position() : eng::Vec3{});
    // The free view starts on the side of the car where the chasing camera is: an offset of -6
    // along z alone gives a yaw of 0, and -6 along x alone gives 90.
    orbit_.yaw = std::atan2(-d.x, -d.z) * 57.2957795f;
  }
  if (free) free->SetEnabled(c == Camera::Free);
  if (level) level->SetEnabled(c == Camera::Chase);
  PlaceFreeCamera();
}

// Finds how many whole frames fit into the time asked for: with frames of 0.5 s, 1.2 s gives frame
// 2. Negative times give 0 and times past the end give the last frame. The work itself is left to
// BeginFrame, and a reported problem is cleared so that it can run.
void ReplayPlayback::SeekTo(double seconds) {
  if (!active_) return;
  uint32_t target = 0;
  for (double s = 0; target < replay_.frames.size() && s + replay_.frames[target].seconds <= seconds; ++target)
    s += replay_.frames[target].seconds;
  if (target < frame_) loading_ = true;  // backwards: from the start again
  seekTarget_ = target;
  problem_.clear();
}

// The replay stays open so the viewer can read the message. BeginFrame plays nothing while
// problem_ is set, even if the viewer unpauses; SeekTo clears it.
void ReplayPlayback::Fail(std::string message) {
  problem_ = std::move(message);
  eng::log::Warning("Replay: " + problem_);
  paused_ = true;
  seekTarget_ = 0;
}

bool ReplayPlayback::LoadingFrame(double& seconds) {
  // The old scene runs one still frame; at its end the level is built from the recorded seed and
  // stream count, and the next frame starts the drive at the recorded clock.
  seconds = 0;
  // Empty actions, so neither the last fed frame nor the viewer's keys act on the old scene.
  rt_->Single<eng::Controls>().Feed({});
  presses_.Clear();
  profile_.reset();  // the old binding goes first: bindings restore what they found
  profile_ = std::make_unique<Profile>(replay_);
  SceneTransaction& handover = SceneTransaction::Instance();
  handover.Put(SceneTransaction::GAME_TYPE_TAG, static_cast<GameType>(replay_.gameType));
  if (replay_.spawnPoint >= 0) handover.Put(SceneTransaction::SPAWN_POS_TAG, replay_.spawnPoint);
  rt_->LoadScene(replay_.scene);
  eng::Runtime* rt = rt_;
  // Copied into locals because the callback runs after this method returns; it then needs nothing
  // from this object.
  const uint64_t seed = replay_.seed, streams = replay_.streams;
  const DrivingOptions driving = replay_.driving;
  rt_->AtEndOfFrame([rt, seed, streams, driving] {
    rt->SetSeed(seed, streams);
    PutOptions(driving, VehicleSettings::Instance());
  });
  loading_ = false;
  endChecked_ = false;
  frame_ = 0;
  seconds_ = 0;
  // One mark per recorded press; a rewind passes through here and makes them all due again.
  pressDone_.assign(replay_.presses.size(), false);
  return true;
}

void ReplayPlayback::WatchPresses() {
  // A press the played frames make again (by a fed key) counts as the recorded one.
  ConnectPresses(*rt_, presses_, [this](const std::string& path, bool toggle, bool) {
    // Takes the first open entry with the same frame, path and kind, so one press settles one
    // entry. frame_ has already moved on while the frame runs, which matches the numbers NotePress
    // stored.
    for (size_t i = 0; i < replay_.presses.size(); ++i)
      if (!pressDone_[i] && replay_.presses[i].frame == frame_ && replay_.presses[i].path == path && replay_.presses[i].toggle == toggle) {
        pressDone_[i] = true;
        return;
      }
  });
}

// Compares the state after frame_ frames with the recorded digest. The costly hash comes last in
// the condition, so it is computed only at frames that have a checkpoint. On a difference Fail has
// already paused the replay.
bool ReplayPlayback::Verify() {
  for (const Checkpoint& c : replay_.checkpoints)
    if (c.frame == frame_ && frame_ > 0 && c.hash != eng::HashSimulationState(*rt_)) {
      Fail(PartedMessage(seconds_));
      return false;
    }
  return true;
}

// Prepares one recorded frame: checks the digest, repeats the presses due, feeds the actions and
// passes the recorded length back through seconds. The runtime then runs the frame. False means
// that the drive has parted and nothing should run.
bool ReplayPlayback::PlayFrame(double& seconds) {
  if (frame_ == 0) {
    // Again: the last scene's objects store what they hold as they go (a car's fuel).
    profile_.reset();
    profile_ = std::make_unique<Profile>(replay_);
    // The still frame and the load came before this, so the recorded clock is put in just ahead of
    // the first frame.
    rt_->SetTimeState(replay_.time);
    WatchPresses();
    SetCamera(camera_);
    ShowOverlay();
  }
  if (!Verify()) return false;
  // Presses made outside the played frames (a pointer, a script) go in where they were made.
  for (size_t i = 0; i < replay_.presses.size(); ++i) {
    const UiPress& p = replay_.presses[i];
    if (pressDone_[i] || p.frame != frame_) continue;
    pressDone_[i] = true;
    eng::SceneObject* o = rt_->FindByPath(p.path);
    // A button is invoked, while a toggle is set to its recorded state rather than flipped. A path
    // that no longer leads to an object is passed over.
    if (eng::ui::Button* b = o ? o->Get<eng::ui::Button>() : nullptr) b->onClick.Invoke();
    else if (eng::ui::Toggle* t = o ? o->Get<eng::ui::Toggle>() : nullptr) t->SetIsOn(p.value);
  }
  const ReplayFrame& f = replay_.frames[frame_];
  rt_->Single<eng::Controls>().Feed(f.actions);
  seconds = f.seconds;
  if (profile_) profile_->Advance(seconds);
  seconds_ += seconds;
  // Raised before the frame runs, as the recorder's list has already grown by then; WatchPresses
  // relies on it.
  ++frame_;
  return true;
}

// Lifts the feed for the time of the reads, so the keys come from the viewer's devices and not
// from the recorded drive. The orbit takes real seconds and therefore moves while paused or in
// slow motion.
void ReplayPlayback::ViewerKeys(float realSeconds) {
  eng::Controls& controls = rt_->Single<eng::Controls>();
  const eng::Input& in = rt_->Single<eng::Input>();
  controls.SuspendFeed(true);
  using eng::Action;
  if (controls.Pressed(in, Action::Handbrake)) paused_ = !paused_;
  if (controls.Pressed(in, Action::Camera)) SetCamera(camera_ == Camera::Chase ? Camera::Free : Camera::Chase);
  if (controls.Pressed(in, Action::MenuUp)) SetSpeed(speed_ * 2);
  if (controls.Pressed(in, Action::MenuDown)) SetSpeed(speed_ / 2);
  // Near the start this goes negative, which SeekTo treats as the beginning.
  if (controls.Pressed(in, Action::MenuLeft)) SeekTo(seconds_ - 5);
  if (controls.Pressed(in, Action::MenuRight)) SeekTo(seconds_ + 5);
  const bool leave = controls.Pressed(in, Action::Pause);
  if (camera_ == Camera::Free) orbit_.Update(in, controls, realSeconds);
  controls.SuspendFeed(false);
  // Left until the feed is resumed, because Stop ends the feed itself.
  if (leave) Stop();
}

// Called after played and held frames alike, so the view follows both the car and the viewer's
// mouse when the game stands still.
void ReplayPlayback::PlaceFreeCamera() {
  if (camera_ != Camera::Free || !rt_) return;
  GameController3* session = rt_->FindFirst<GameController3>();
  CarController* car = session ? session->carController() : nullptr;
  auto* cam = dynamic_cast<eng::Camera*>(freeCamera_.get());
  if (!car || !cam) return;
  const eng::Vec3 target = car->Owner().Position();
  cam->Owner().SetPosition(orbit_.Position(target));
  cam->Owner().SetRotation(orbit_.Rotation(target));
}

void ReplayPlayback::ShowOverlay() {
  // The level's own HUD stays in place (its parts run the drive as recorded) but is drawn too small
  // to see or press; the replay's own line sits on top.
  for (eng::ui::Canvas* c : rt_->FindAll<eng::ui::Canvas>(true)) {
    // This loop runs before the overlay's own canvas is created, so that one keeps its size.
    c->scaleWithScreen = false;
    c->scaleFactor = 0.0001f;
  }
  eng::SceneObject& root = rt_->CreateObject("ReplayOverlay");
  root.Add<eng::ui::RectBox>();
  eng::ui::Canvas& canvas = root.Add<eng::ui::Canvas>();
  canvas.sortOrder = 100;
  canvas.matchWidthOrHeight = 1;
  eng::SceneObject& band = rt_->CreateObject("Band", &root);
  eng::ui::RectBox& box = band.Add<eng::ui::RectBox>();
  box.anchorMin = {0, 1};
  box.anchorMax = {1, 1};
  box.pivot = {0.5f, 1};
  box.sizeDelta = {0, 76};
  band.Add<eng::ui::Image>().color = {0.08f, 0.09f, 0.11f, 0.72f};
  eng::SceneObject& line = rt_->CreateObject("Status", &band);
  eng::ui::RectBox& lineBox = line.Add<eng::ui::RectBox>();
  lineBox.anchorMin = {0, 0};
  lineBox.anchorMax = {1, 1};
  // Leaves the text 40 units narrower than the band.
  lineBox.sizeDelta = {-40, 0};
  eng::ui::Text& text = line.Add<eng::ui::Text>();
  text.fontSize = 18;
  text.bold = true;
  status_ = eng::Ref<eng::Component>(&text);
  UpdateOverlay();
}

// Does nothing once the status text is gone with its scene. Times are cut to whole seconds, so
// 95.7 shows as 1:35, and a problem replaces the whole line.
void ReplayPlayback::UpdateOverlay() {
  auto* text = dynamic_cast<eng::ui::Text*>(status_.get());
  if (!text) return;
  const double total = DriveSeconds(replay_, replay_.frames.size());
  char line[320];
  const int s = static_cast<int>(seconds_), t = static_cast<int>(total);
  std::snprintf(line, sizeof line, "REPLAY  %d:%02d / %d:%02d   %s  x%g  %s camera      Space pause  Up/Down speed  Left/Right seek  C camera  Esc leave",
                s / 60, s % 60, t / 60, t % 60, paused_ ? "paused" : (Finished() ? "end" : "playing"), static_cast<double>(speed_),
                camera_ == Camera::Free ? "free" : "chase");
  text->text = problem_.empty() ? line : problem_ + "   Esc leave";
  text->color = problem_.empty() ? eng::Color::White() : eng::Color{1, 0.6f, 0.5f, 1};
}

// Decides what one pass of the runtime does. An ordinary call reads the viewer's keys, then seeks,
// holds or plays a frame. A seek runs further frames from inside this call; these come back here
// with nested_ set and go straight to LoadingFrame or PlayFrame, which replace their length of 0
// with the recorded one.
bool ReplayPlayback::BeginFrame(double& seconds) {
  if (!active_ || !rt_) return true;
  if (!nested_) UpdateOverlay();
  if (nested_) return loading_ ? LoadingFrame(seconds) : PlayFrame(seconds);
  const float real = static_cast<float>(seconds);
  if (!loading_) ViewerKeys(real);
  if (!active_) return true;  // left: the menu loads at the end of this frame
  if (seekTarget_ > frame_ || loading_) {
    // Simulated without drawing, as fast as the machine goes, then shown.
    nested_ = true;
    rt_->SetDrawing(false);
    if (loading_) rt_->Frame(0);
    // A fresh start plays its first frame at once, so even a paused replay shows the level as it began.
    const uint32_t target = std::max<uint32_t>(seekTarget_, 1);
    while (active_ && problem_.empty() && frame_ < target && frame_ < replay_.frames.size()) rt_->Frame(0);
    // Reached whether the target was met, the drive ended or Verify failed, so drawing is restored
    // in each case.
    rt_->SetDrawing(true);
    nested_ = false;
    seekTarget_ = 0;
    PlaceFreeCamera();
    // The frames have already run inside this call, so the outer one must not run another.
    return false;
  }
  // PlayFrame verifies only before playing a frame, so the digest at the drive's end would go
  // unchecked without this. It is done once per load.
  if (frame_ >= replay_.frames.size() && !endChecked_) {
    endChecked_ = true;  // the digest where the drive ended
    Verify();
  }
  if (paused_ || !problem_.empty() || frame_ >= replay_.frames.size()) {
    PlaceFreeCamera();
    return false;
  }
  // Slow motion plays a recorded frame once enough real time has passed for it.
  owed_ += real * speed_;
  // At half speed with real and recorded frames of 1/60 s, the first call owes 1/120 s and holds,
  // the second reaches 1/60 s and plays. The tiny margin covers rounding in the sum.
  const double next = replay_.frames[frame_].seconds;
  if (owed_ + 1e-9 < next) {
    PlaceFreeCamera();
    return false;
  }
  // The rest is carried over, so uneven real frames even out; the floor removes a remainder made
  // slightly negative by the margin.
  owed_ = std::max(0.0, owed_ - next);
  const bool play = PlayFrame(seconds);
  PlaceFreeCamera();
  return play;
}

}  // namespace replay
