// A recorded drive of Level 1 plays back to the same state, bit for bit; a replay the game can no
// longer reproduce is refused or stopped with its message; the file keeps everything compactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/state_hash.h"
#include "flow/GameController3.h"
#include "game_host.h"
#include "replay/ReplayData.h"
#include "replay/ReplayDrive.h"
#include "support/test_support.h"
#include "vehicle/CarController.h"

namespace {

// The scripted drive and start of tests/flow/DeterminismTest.cpp, whose recorded digest a
// recording must not disturb.
constexpr uint64_t kDeterminismHash = 0x7c84e20304a694a7;
constexpr uint32_t kSeed = 20261225;
constexpr int64_t kStartTicks = eng::kUnixEpochTicks + 20'000 * 24 * eng::kTicksPerHour;
constexpr int kFps = 30;
constexpr int kSeconds = 60;
struct Press {
  double from, to;
  eng::Key key;
};
const std::vector<Press> kDrive = {
    {0, 3, eng::Key::Up},          {3, 4.2, eng::Key::Down},   {4.2, 8.5, eng::Key::Up},   {4.2, 5.6, eng::Key::Right},
    {8.5, 10.5, eng::Key::Down},   {10.5, 18, eng::Key::Up},   {10.5, 11.8, eng::Key::Left}, {18, 19, eng::Key::Down},
    {19, 26, eng::Key::Up},        {19, 21, eng::Key::Left},   {26, 27.5, eng::Key::Down}, {27.5, 28.5, eng::Key::Space},
    {27.5, 29, eng::Key::Left},    {29, 45, eng::Key::Up},     {35, 36.2, eng::Key::Left}, {45, 47, eng::Key::Down},
    {47, 56, eng::Key::Up},        {52, 53, eng::Key::Right},  {56, 60, eng::Key::Down},
};

std::unique_ptr<GameHost> Boot() {
  eng::log::SetEcho(false);
  auto host = std::make_unique<GameHost>(
      HostOptions{.contentDir = testsupport::GameContentDir(), .storePath = {}, .memoryStore = true, .configPath = {}});
  std::string error;
  EXPECT_TRUE(host->Boot(error)) << error;
  return host;
}

/// Where the player's car stands and how it turns, and the simulation digest.
struct End {
  eng::Vec3 position;
  eng::Quat rotation;
  uint64_t hash = 0;
};

End EndOf(GameHost& host) {
  End e;
  e.hash = eng::HashSimulationState(host.World());
  const GameController3* session = host.World().FindFirst<GameController3>();
  if (const CarController* car = session ? session->carController() : nullptr) {
    e.position = car->Owner().Position();
    e.rotation = car->Owner().Rotation();
  }
  return e;
}

void ExpectSameEnd(const End& a, const End& b) {
  EXPECT_EQ(a.hash, b.hash);
  EXPECT_EQ(a.position.x, b.position.x);
  EXPECT_EQ(a.position.y, b.position.y);
  EXPECT_EQ(a.position.z, b.position.z);
  EXPECT_EQ(a.rotation.x, b.rotation.x);
  EXPECT_EQ(a.rotation.y, b.rotation.y);
  EXPECT_EQ(a.rotation.z, b.rotation.z);
  EXPECT_EQ(a.rotation.w, b.rotation.w);
}

/// The determinism drive, recorded as a player's drive is: the level entered, the controls dialog
/// confirmed by a click, 60 seconds of keys.
class ReplayOfADrive : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    auto host = Boot();
    host->World().SetSeed(kSeed);
    host->Clock().Set(kStartTicks);
    Console console(*host);
    for (const char* line : {"scene load Level1", "step 2", "click /Canvas/SelectControls/Box/BtnOk", "step 1"})
      EXPECT_NE(console.Handle(line).find("\"ok\":true"), std::string::npos) << line;
    eng::Input& in = host->World().Single<eng::Input>();
    for (int frame = 0; frame < kSeconds * kFps; ++frame) {
      const double t = static_cast<double>(frame) / kFps;
      for (const Press& p : kDrive) {
        bool held = false;
        for (const Press& q : kDrive) held = held || (q.key == p.key && t >= q.from && t < q.to);
        in.SetKey(p.key, held);
      }
      host->Step(1, kFps);
    }
    recordedEnd = new End(EndOf(*host));
    replay::DriveTape& tape = host->World().Single<replay::DriveTape>();
    tape.End();
    recorded = new replay::Replay(*tape.Last());
  }
  static void TearDownTestSuite() {
    delete recorded;
    delete recordedEnd;
  }

  /// Plays `r` in a fresh game, `frames` real frames of 1/30 s (seeks happen inside them).
  static End Play(const replay::Replay& r, const std::function<void(replay::ReplayPlayback&)>& steer = {}) {
    auto host = Boot();
    replay::ReplayPlayback& player = host->World().Single<replay::ReplayPlayback>();
    std::string error;
    EXPECT_TRUE(player.Start(host->World(), r, error)) << error;
    for (int i = 0; i < kSeconds * kFps * 2 && !player.Finished() && player.Problem().empty(); ++i) {
      if (steer) steer(player);
      host->Step(1, kFps);
    }
    problem = player.Problem();
    return EndOf(*host);
  }

  static inline replay::Replay* recorded = nullptr;
  static inline End* recordedEnd = nullptr;
  static inline std::string problem;
};

TEST_F(ReplayOfADrive, RecordingChangesNothingAndPlaysBackExactly) {
  EXPECT_EQ(recordedEnd->hash, kDeterminismHash) << "recording the drive changed it";
  ASSERT_EQ(recorded->frames.size(), static_cast<size_t>(kSeconds * kFps + 3));
  ExpectSameEnd(Play(*recorded), *recordedEnd);
  EXPECT_EQ(problem, "");
}

TEST_F(ReplayOfADrive, SeekingForwardsAndBackPlaysTheSameDrive) {
  int calls = 0;
  const End end = Play(*recorded, [&calls](replay::ReplayPlayback& p) {
    // Forward to 40 s, back to 10 s (a fresh start simulated without drawing), then on to the end.
    if (calls == 2) p.SetCamera(replay::ReplayPlayback::Camera::Free);
    if (calls == 5) p.SeekTo(40);
    if (calls == 6) {
      EXPECT_NEAR(p.Seconds(), 40, 0.05);
    }
    if (calls == 7) p.SeekTo(10);
    if (calls == 8) {
      EXPECT_NEAR(p.Seconds(), 10, 0.05);
    }
    if (calls == 9) p.SeekTo(kSeconds + 10);
    ++calls;
  });
  ExpectSameEnd(end, *recordedEnd);
  EXPECT_EQ(problem, "");
}

TEST_F(ReplayOfADrive, TheFileKeepsTheDriveCompactly) {
  const std::string bytes = replay::Encode(*recorded);
  const double minutes = replay::DriveSeconds(*recorded, recorded->frames.size()) / 60;
  const double perMinute = static_cast<double>(bytes.size()) / minutes;
  std::printf("replay: %zu bytes for %.1f s, %.0f bytes a minute\n", bytes.size(), minutes * 60, perMinute);
  EXPECT_LT(perMinute, 50 * 1024);

  // A harder minute: a window's frames at about 60 a second, each a little different, and a
  // gamepad's stick and trigger moving every frame.
  replay::Replay pad = *recorded;
  pad.frames.clear();
  std::mt19937 jitter(7);
  std::uniform_real_distribution<float> wobble(-0.0015f, 0.0015f);
  for (int i = 0; i < 3600; ++i) {
    replay::ReplayFrame f;
    f.seconds = 1.0f / 60 + wobble(jitter);
    f.actions[static_cast<size_t>(eng::Action::Steer)] = {0, std::sin(i * 0.01f), true, false, false};
    f.actions[static_cast<size_t>(eng::Action::Throttle)] = {0, 0.5f + 0.5f * std::cos(i * 0.013f), true, false, false};
    pad.frames.push_back(f);
  }
  const size_t padBytes = replay::Encode(pad).size();
  std::printf("replay: a gamepad minute at 60 frames a second takes %zu bytes\n", padBytes);
  EXPECT_LT(padBytes, 50u * 1024);

  const std::string path = (std::filesystem::temp_directory_path() / "zev_replay_test.zevreplay").string();
  std::string error;
  ASSERT_TRUE(replay::SaveFile(path, *recorded, error)) << error;
  std::optional<replay::Replay> loaded = replay::LoadFile(path, error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(replay::Encode(*loaded), bytes);
  ExpectSameEnd(Play(*loaded), *recordedEnd);

  // Cut short or not a replay at all: refused with a reason, nothing allocated for it.
  for (const std::string& damaged : {bytes.substr(0, bytes.size() / 2), std::string("ZEVRPLY1\xff\xff\xff\xff", 12), std::string("hello")}) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_FALSE(replay::LoadFile(path, error));
    EXPECT_NE(error, "");
  }
  std::filesystem::remove(path);
}

TEST_F(ReplayOfADrive, AChangedGameRefusesTheReplayWithItsMessage) {
  struct Case {
    const char* name;
    void (*change)(replay::Replay&);
  };
  const Case cases[] = {
      {"a newer simulation", [](replay::Replay& r) { ++r.simulationVersion; }},
      {"other content", [](replay::Replay& r) { r.contentHash ^= 1; }},
  };
  for (const Case& c : cases) {
    replay::Replay r = *recorded;
    c.change(r);
    auto host = Boot();
    std::string error;
    EXPECT_FALSE(host->World().Single<replay::ReplayPlayback>().Start(host->World(), r, error)) << c.name;
    EXPECT_EQ(error, replay::kChangedGameMessage) << c.name;
    EXPECT_FALSE(host->World().Single<replay::ReplayPlayback>().Active()) << c.name;
  }
}

TEST_F(ReplayOfADrive, AReplayThatPartsFromTheGameStopsWhereItDoes) {
  // The digest after 20 s no longer what the game makes of those frames: a game whose
  // simulation changed without its version number.
  replay::Replay r = *recorded;
  for (replay::Checkpoint& c : r.checkpoints)
    if (c.frame == 20 * kFps) c.hash ^= 1;
  Play(r);
  // Frame 600 begins 3 frames of 1/60 s (entering the level) and 597 of 1/30 s in: 0:19.
  EXPECT_EQ(problem, replay::PartedMessage(3.0 / 60 + 597.0 / kFps));
}

// As a player does it: the level entered through the loading scene, a drive held by the console's
// controls, the pause menu's "Replay". The replay plays to the drive's end and agrees there, and
// the holds of the drive are not heard again when the replay's frames come round to them.
TEST(ReplayFromThePauseMenu, PlaysTheDriveSoFarToTheSameEnd) {
  auto host = Boot();
  Console console(*host);
  for (const char* line : {"scene load Menu", "static SceneLoader LoadScene 3 true true", "wait 5",
                           "click /Canvas/SelectControls/Box/BtnOk", "input throttle 1 200", "input steer 0.4 100", "wait 5",
                           "input pause 1", "step 2"})
    EXPECT_NE(console.Handle(line).find("\"ok\":true"), std::string::npos) << line;
  const uint64_t paused = eng::HashSimulationState(host->World());
  EXPECT_NE(console.Handle("click /Canvas/PauseMenu/Box/BtnReplay").find("\"ok\":true"), std::string::npos);
  replay::ReplayPlayback& player = host->World().Single<replay::ReplayPlayback>();
  ASSERT_TRUE(player.Active());
  for (int i = 0; i < 2000 && !player.Finished() && player.Problem().empty(); ++i) host->Step(1, 60);
  EXPECT_TRUE(player.Finished());
  EXPECT_EQ(player.Problem(), "");
  EXPECT_EQ(eng::HashSimulationState(host->World()), paused);
  host->Step(30, 60);  // the end holds; the pause the drive ended on does not leave the replay
  EXPECT_TRUE(player.Active());
  EXPECT_EQ(host->World().ActiveScene().Name(), "Level1");
}

}  // namespace
