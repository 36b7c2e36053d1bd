// The game host: the settings store, the clock, the game's settings file and the runtime, booted
// at the start-up scene. The headless run, the automation console and the window all drive it.
#pragma once

#include <cmath>
#include <limits>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/settings_store.h"

struct HostOptions {
  std::string contentDir;  // empty: ZEV_CONTENT_DIR from the environment, else the built-in folder
  std::string storePath;   // empty: the user's data folder
  bool memoryStore = false;  // a store that forgets everything at exit (tests, demos)
  std::string configPath;  // the game's settings file; empty: <content>/game_settings.json
};

/// The real UTC time until set; once set it stands still except as frames advance it.
class HostClock final : public eng::Clock {
public:
  int64_t UtcNowTicks() const override { return manual_ ? ticks_ : system_.UtcNowTicks(); }
  bool Manual() const { return manual_; }
  void Set(int64_t ticks) {
    manual_ = true;
    ticks_ = ticks;
    carry_ = 0;
  }
  void Add(int64_t ticks) {
    if (!manual_) Set(system_.UtcNowTicks());
    ticks_ += ticks;
  }
  /// Advances a set clock by simulated real time (frames of `step` and `wait`). The part of a tick
  /// a frame leaves over is carried, so 60 frames of 1/60 s make exactly one second. A clock set
  /// near the end of the tick range stops there rather than wrapping round.
  void Advance(double seconds) {
    if (!manual_) return;
    const double exact = seconds * static_cast<double>(eng::kTicksPerSecond) + carry_;
    const double whole = std::round(exact);
    carry_ = exact - whole;
    if (__builtin_add_overflow(ticks_, static_cast<int64_t>(whole), &ticks_)) ticks_ = std::numeric_limits<int64_t>::max();
  }

private:
  eng::SystemClock system_;
  bool manual_ = false;
  int64_t ticks_ = 0;
  double carry_ = 0;  // the fraction of a tick not yet added, at most half a tick either way
};

class GameHost {
public:
  explicit GameHost(HostOptions options);
  ~GameHost();

  /// What the host puts into the runtime before the first scene loads: physics, tweens and the UI
  /// pass always; this decides the renderer and audio back-ends (by default the null ones of a
  /// headless run).
  using PlatformSetUp = std::function<void(eng::Runtime&)>;

  /// Opens the store, reads the game's settings file, registers the game, installs the engine's
  /// systems and loads the start-up scene. False with `error` set when the game cannot start.
  bool Boot(std::string& error, const PlatformSetUp& platform = {});

  /// Runs `frames` frames of 1/fps seconds each.
  void Step(int frames, double fps = 60.0);
  /// Runs frames until the scene switch in progress has finished (at most `maxFrames`).
  bool SettleSceneChange(int maxFrames = 600, double fps = 60.0);

  eng::Runtime& World() { return *runtime_; }
  eng::SettingsStore& Store() { return *store_; }
  /// Whether the profile was written by a newer build and is only read (see ProfileFormat).
  bool ProfileReadOnly() const { return profileReadOnly_; }
  HostClock& Clock() { return clock_; }
  const std::string& ContentDir() const { return contentDir_; }
  /// Scene names in the order they became active: the latest kMaxScenesVisited at most (older
  /// ones are dropped half a list at a time).
  const std::vector<std::string>& ScenesVisited() const { return visited_; }
  static constexpr size_t kMaxScenesVisited = 256;
  /// The warnings and errors logged while booting (a profile moved aside or replaced, a broken
  /// settings file), which the console's first `log`, the headless summary and standard error show.
  const std::vector<eng::LogLine>& StartUpLines() const { return startUpLines_; }
  int64_t Frames() const { return frames_; }

private:
  void NoteScene();
  bool BootLogged(std::string& error, const PlatformSetUp& platform);

  HostOptions options_;
  std::string contentDir_;
  HostClock clock_;
  std::unique_ptr<eng::SettingsStore> store_;
  std::unique_ptr<eng::services::Binding> binding_;
  std::unique_ptr<eng::Runtime> runtime_;
  std::vector<std::string> visited_;
  std::vector<eng::LogLine> startUpLines_;
  int64_t frames_ = 0;
  bool profileReadOnly_ = false;
};

/// Applies the text of the game's settings file (`path` names it in messages): the wallet's salt
/// and field, the connection probe into `runtime`, the advert network. Broken text or values are
/// logged and leave the built-in values.
void ApplyGameSettingsText(std::string_view text, const std::string& path, eng::Runtime& runtime);

/// The content folder to use when none is given: $ZEV_CONTENT_DIR, else the one installed beside
/// the program (InstalledContentDir), else the source tree's.
std::string DefaultContentDir();
/// <prefix>/share/zevdrive/content for a program at <prefix>/bin/..., when that folder holds
/// scenes; empty otherwise.
std::string InstalledContentDir(const std::string& programPath);
