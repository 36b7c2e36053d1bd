// A recorded drive as data: where and how it started, every frame's length and actions, the
// interface presses, and state digests to tell whether the game still plays it the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/controls.h"
#include "engine/runtime.h"
#include "engine/settings_store.h"

namespace replay {

/// Bumped whenever a change to the game makes an old recording play differently (physics, car
/// handling, what the controls mean); a replay of another number is refused before it plays.
inline constexpr uint32_t kSimulationVersion = 1;

/// One frame of a drive: its real length in seconds as the runtime counts it (a 32-bit float, so
/// playback repeats it bit for bit) and every action as the game read it.
struct ReplayFrame {
  float seconds = 0;
  eng::Controls::Frame actions{};
};

/// A button or toggle pressed (by the pointer, a key or a script) after `frame` frames of the drive
/// had begun; `value` is a toggle's new state.
struct UiPress {
  uint32_t frame = 0;
  std::string path;
  bool toggle = false;
  bool value = false;
};

/// The state digest after `frame` frames.
struct Checkpoint {
  uint32_t frame = 0;
  uint64_t hash = 0;
};

/// The shared driving options as the drive found them (they outlive scenes, so a replay started
/// after another drive must put them back): the vehicle settings' flags and on-screen input.
struct DrivingOptions {
  bool autoReverse = true, tilt = false, wheel = false, screenHidden = false;
  int32_t controllerType = 0, behaviorType = 2;
  bool gas = false, brake = false, left = false, right = false, handbrake = false;
  float wheelValue = 0;
};

struct Replay {
  uint32_t simulationVersion = kSimulationVersion;
  uint64_t contentHash = 0;  // of the content the drive ran on (ContentHash)
  std::string scene;
  uint64_t seed = 0, streams = 0;  // the runtime's random position when the level began to load
  int64_t startTicks = 0;          // the date the game read at the start
  eng::TimeState time;             // the runtime's clock at the level's first frame
  /// The profile as it stood at the start (key, kind i/f/s, value as text) and the scene handover.
  std::vector<std::pair<std::string, eng::StoredValue>> profile;
  int32_t gameType = 0, spawnPoint = 0;
  DrivingOptions driving;
  std::vector<ReplayFrame> frames;
  std::vector<UiPress> presses;
  std::vector<Checkpoint> checkpoints;
};

/// Longest drive a recording or a file holds (frames): 20 minutes at 120 frames a second, about
/// 44 MB in memory at most; a recording stops there and keeps what it has.
inline constexpr uint32_t kMaxFrames = 20u * 60u * 120u;

/// The bytes of a replay: a header, then change-only records of the frames (a frame that repeats
/// the previous one costs a count), the presses and the checkpoints.
std::string Encode(const Replay& r);
/// Reads `bytes`; nullopt with `error` set for data that is not a whole replay of this format.
std::optional<Replay> Decode(const std::string& bytes, std::string& error);

/// A digest of the content folder's scenes and resources (the files a drive's simulation is made
/// from), computed once per folder and process.
uint64_t ContentHash(const std::string& contentDir);

/// Why `r` cannot be played on this build with this content, or empty when it can.
std::string Mismatch(const Replay& r, uint64_t contentHash);

/// The message shown when a replay no longer matches the game: refused at the start, or parting
/// from the recorded drive at `seconds` into it.
inline constexpr const char* kChangedGameMessage = "This replay was recorded by another version of the game and cannot be shown.";
std::string PartedMessage(double seconds);

bool SaveFile(const std::string& path, const Replay& r, std::string& error);
std::optional<Replay> LoadFile(const std::string& path, std::string& error);

}  // namespace replay
