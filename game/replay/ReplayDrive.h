// Recording every drive and playing a recording back. `ReplayRecorder` sits on a level's main
// object and records from the level's first frame; the player (`ReplayPlayback`, one per runtime)
// reloads the level as the drive found it and feeds the recorded frames back, with a free or a
// chasing camera, pause, slow motion and seeking.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene_object.h"
#include "engine/settings_store.h"
#include "engine/signal.h"
#include "replay/FreeCamera.h"
#include "replay/ReplayData.h"

namespace eng {
class Runtime;
}

namespace replay {

/// The drive being recorded and the last one finished, per runtime (World().Single<DriveTape>()).
class DriveTape final : public eng::FrameDriver {
public:
  /// One checkpoint a second of drive at 60 frames a second.
  static constexpr uint32_t kCheckpointFrames = 60;

  void Begin(eng::Runtime& rt);
  /// Ends the recording (with a last checkpoint) and keeps it as the last drive.
  void End();
  bool Recording() const { return recording_; }
  /// The drive recorded so far (while recording) or the last one; null when there is none.
  const Replay* Last() const { return recording_ || last_ ? &current_ : nullptr; }
  void NotePress(std::string path, bool toggle, bool value);

  bool BeginFrame(double& seconds) override;

private:
  eng::Runtime* rt_ = nullptr;
  bool recording_ = false, last_ = false;
  Replay current_;
  eng::SubscriptionSet presses_;
  friend class ReplayRecorder;
};

/// Plays a replay in place of the live game. Start refuses one made by another build or on other
/// content; while it plays, a frame that parts from the recorded digests stops it with a message.
class ReplayPlayback final : public eng::FrameDriver {
public:
  ReplayPlayback();
  ~ReplayPlayback() override;
  enum class Camera { Chase, Free };

  /// Begins playing `r` from its start (the level loads at the end of the next frame). False with
  /// `error` set (and nothing changed) when it cannot be shown.
  bool Start(eng::Runtime& rt, Replay r, std::string& error);
  /// Ends playing: the profile and the controls are the player's own again, and the menu loads.
  void Stop(bool toMenu = true);
  bool Active() const { return active_; }
  /// Every frame played and the end's digest compared.
  bool Finished() const { return active_ && frame_ >= replay_.frames.size() && endChecked_; }
  /// Set when the replay parted from the recorded drive (and was stopped there); empty while it agrees.
  const std::string& Problem() const { return problem_; }
  uint32_t Frame() const { return frame_; }
  uint32_t Frames() const { return static_cast<uint32_t>(replay_.frames.size()); }
  double Seconds() const { return seconds_; }

  void SetPaused(bool paused) { paused_ = paused; }
  bool Paused() const { return paused_; }
  /// Playback speed: 1 as recorded, 0.25 a quarter (slow motion); at most 4.
  void SetSpeed(float speed);
  float Speed() const { return speed_; }
  void SetCamera(Camera c);
  Camera CameraMode() const { return camera_; }
  /// Jumps to `seconds` into the drive: forwards by simulating the frames between without drawing,
  /// backwards by starting again from the beginning the same way.
  void SeekTo(double seconds);

  bool BeginFrame(double& seconds) override;

private:
  bool LoadingFrame(double& seconds);
  bool PlayFrame(double& seconds);
  /// Compares the digest with the recorded one for the frames played so far, if there is one;
  /// false (and stopped with the message) when they differ.
  bool Verify();
  void ViewerKeys(float realSeconds);
  void PlaceFreeCamera();
  void WatchPresses();
  void Fail(std::string message);
  void ShowOverlay();
  void UpdateOverlay();

  eng::Runtime* rt_ = nullptr;
  Replay replay_;
  bool active_ = false, loading_ = false, nested_ = false, paused_ = false, endChecked_ = false;
  uint32_t frame_ = 0;
  double seconds_ = 0, owed_ = 0;  // drive seconds played; real seconds of slow motion not yet played
  float speed_ = 1;
  uint32_t seekTarget_ = 0;
  Camera camera_ = Camera::Chase;
  FreeOrbit orbit_;
  std::string problem_;
  std::vector<bool> pressDone_;
  class Profile;  // the recorded profile, bound as the game's store while the replay plays
  std::unique_ptr<Profile> profile_;
  eng::SubscriptionSet presses_;
  eng::Ref<eng::Component> status_;      // the overlay's text (an eng::ui::Text)
  eng::Ref<eng::Component> freeCamera_;  // the free view's camera (an eng::Camera), made when first used
};

/// On a level's main object: records the drive from the level's first frame, and answers the
/// pause menu's and the end panels' "Replay".
class ReplayRecorder : public eng::Component {
  ENG_TYPE(ReplayRecorder, eng::Component)
public:
  void OnSetUp() override;
  void OnStart() override;
  void OnDestroyed() override;
  /// Ends the recording and plays it back at once.
  void OnBtnReplay();
  /// Saves the last drive (or the one being recorded) to `path`; false when there is none or the
  /// file cannot be written (logged).
  bool SaveReplay(std::string path);
  /// The pause menu's "Save": writes the drive so far as "replay-<n>.zevreplay" in the player's
  /// files folder (beside the screenshots; never over another file) and says where in the HUD's
  /// pop-up, or why not. Returns the path written, empty when nothing was.
  std::string OnBtnSaveReplay();
  static void Describe(eng::TypeBuilder<ReplayRecorder>& t);
};

/// The seconds a replay's frames add up to.
double DriveSeconds(const Replay& r, size_t frames);

}  // namespace replay
