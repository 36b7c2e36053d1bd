// Level 1 driven by the same scripted keys from the same seed ends in the same simulation state,
// bit for bit, every time: the state recorded here. A small change to the keys shows from the
// second it was made on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/state_hash.h"
#include "flow/GameController3.h"
#include "game_host.h"
#include "support/seed.h"
#include "support/test_support.h"
#include "vehicle/CarController.h"

namespace {

/// The digest after kDrive's 60 seconds. It changes whenever the simulation does (physics, the
/// car's model, the level's content, what the digest covers); when that is meant, take the new
/// value from the failure message (or run the test with ZEV_PRINT_STATE_HASH=1) and put it here
/// in the same commit, saying why it moved. Both builds CI makes (optimised and sanitised debug)
/// must give the same value.
constexpr uint64_t kGoldenHash = 0x7c84e20304a694a7;

/// A key held from `from` to `to` seconds of the drive; a frame sees the keys held at its start.
struct Press {
  double from, to;
  eng::Key key;
};
using Script = std::vector<Press>;

constexpr uint32_t kSeed = 20261225;
constexpr int64_t kStartTicks = eng::kUnixEpochTicks + 20'000 * 24 * eng::kTicksPerHour;  // 2024-10-04, 00:00 UTC
// Frames at 30 per second, each with one or two fixed steps: the physics runs its 50 steps a
// second whatever the frame rate, and the sanitised build spends half as long drawing.
constexpr int kFps = 30;
constexpr int kSeconds = 60;

/// From the main street right onto the cross street and out of town, round the country at about
/// 100 km/h with turns both ways, hard braking and a handbrake turn, back across the ring into
/// the town's buildings, and backing away from them.
const Script kDrive = {
    {0, 3, eng::Key::Up},          {3, 4.2, eng::Key::Down},   {4.2, 8.5, eng::Key::Up},   {4.2, 5.6, eng::Key::Right},
    {8.5, 10.5, eng::Key::Down},   {10.5, 18, eng::Key::Up},   {10.5, 11.8, eng::Key::Left}, {18, 19, eng::Key::Down},
    {19, 26, eng::Key::Up},        {19, 21, eng::Key::Left},   {26, 27.5, eng::Key::Down}, {27.5, 28.5, eng::Key::Space},
    {27.5, 29, eng::Key::Left},    {29, 45, eng::Key::Up},     {35, 36.2, eng::Key::Left}, {45, 47, eng::Key::Down},
    {47, 56, eng::Key::Up},        {52, 53, eng::Key::Right},  {56, 60, eng::Key::Down},
};

/// What a drive left: the digest after each second (the last is where it ended), and how fast
/// the player's car went at most, km/h.
struct Trace {
  std::vector<uint64_t> perSecond;
  float topSpeed = 0;
  uint64_t End() const { return perSecond.empty() ? 0 : perSecond.back(); }
};

/// Boots the game on its content with a fresh memory store, enters Level 1 as a player does
/// (confirming the controls dialog) and holds the script's keys for `seconds` of game time,
/// through the same input state the window's key events fill.
Trace DriveLevel1(const Script& script, int seconds = kSeconds) {
  eng::log::SetEcho(false);
  GameHost host{HostOptions{.contentDir = testsupport::GameContentDir(), .storePath = {}, .memoryStore = true, .configPath = {}}};
  std::string error;
  EXPECT_TRUE(host.Boot(error)) << error;
  testsupport::SeedRandomness(host.World(), kSeed);
  host.Clock().Set(kStartTicks);  // what the game reads of the date is the same every run
  Console console(host);
  for (const char* line : {"scene load Level1", "step 2", "click /Canvas/SelectControls/Box/BtnOk", "step 1"}) {
    const std::string answer = console.Handle(line);
    EXPECT_NE(answer.find("\"ok\":true"), std::string::npos) << line << " -> " << answer;
  }
  const GameController3* session = host.World().FindFirst<GameController3>();
  EXPECT_TRUE(session && session->carController()) << "no player car in Level 1";

  eng::Input& in = host.World().Single<eng::Input>();
  Trace trace;
  for (int frame = 0; frame < seconds * kFps; ++frame) {
    const double t = static_cast<double>(frame) / kFps;
    for (const Press& p : script) {
      bool held = false;  // a key may have several presses
      for (const Press& q : script) held = held || (q.key == p.key && t >= q.from && t < q.to);
      in.SetKey(p.key, held);
    }
    host.Step(1, kFps);
    if (session && session->carController()) trace.topSpeed = std::max(trace.topSpeed, session->carController()->Speed());
    if ((frame + 1) % kFps == 0) trace.perSecond.push_back(eng::HashSimulationState(host.World()));
  }
  return trace;
}

/// The first second (1-based) after which two traces differ; 0 when they never do.
int FirstDifference(const Trace& x, const Trace& y) {
  const std::vector<uint64_t>& a = x.perSecond;
  const std::vector<uint64_t>& b = y.perSecond;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return static_cast<int>(i) + 1;
  return a.size() == b.size() ? 0 : static_cast<int>(std::min(a.size(), b.size())) + 1;
}

std::string Hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, v);
  return text;
}

/// Checks that a drive of kDrive went as recorded; the message gives where it ended instead.
void ExpectRecordedEnd(const Trace& t) {
  ASSERT_EQ(t.perSecond.size(), static_cast<size_t>(kSeconds));
  EXPECT_GT(t.topSpeed, 80) << "the keys did not drive the car";
  if (std::getenv("ZEV_PRINT_STATE_HASH")) std::printf("state hash after the drive: %s\n", Hex(t.End()).c_str());
  EXPECT_EQ(t.End(), kGoldenHash) << "the drive now ends in " << Hex(t.End())
                                  << "; if the simulation changed on purpose, record that value in kGoldenHash";
}

// The same keys are driven twice, in two processes (CTest runs each case on its own), and both
// must end in the recorded state. The second drives another way first, so nothing a drive leaves
// behind in the process (statics, shared settings, the seed) may change the next. Kept apart, the
// sanitised build's longest case is one drive long.
TEST(Determinism, TheDriveEndsInTheRecordedState) { ExpectRecordedEnd(DriveLevel1(kDrive)); }

TEST(Determinism, AnEarlierDriveInTheSameProcessChangesNothing) {
  DriveLevel1({{0, 4, eng::Key::Down}, {0, 4, eng::Key::Left}, {1, 1.2, eng::Key::L}}, 4);
  ExpectRecordedEnd(DriveLevel1(kDrive));
}

/// A change to the keys at `press.from` seconds; the state must be the same before that second
/// and differ from its end on. Two seconds after it are enough to tell.
struct Change {
  const char* name;
  Press press;  // added to the drive
};
using testsupport::PrintTo;

class DeterminismChange : public ::testing::TestWithParam<Change> {};

TEST_P(DeterminismChange, ShowsFromTheSecondItWasMade) {
  const Change& c = GetParam();
  Script changed = kDrive;
  changed.push_back(c.press);
  const int changedIn = static_cast<int>(c.press.from) + 1;  // the second whose end first sees it
  const Trace reference = DriveLevel1(kDrive, changedIn + 2);
  const Trace other = DriveLevel1(changed, changedIn + 2);
  EXPECT_EQ(FirstDifference(reference, other), changedIn);
  EXPECT_NE(reference.End(), other.End());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DeterminismChange,
    ::testing::Values(
        // The physics: the wheels turned right for one frame more.
        Change{"SteeringOneFrameLonger", {5.6, 5.6 + 1.0 / kFps, eng::Key::Right}},
        // The game's own state: the high beam switched on changes nothing the physics sees.
        Change{"HighBeamOn", {2, 2.2, eng::Key::L}}),
    testsupport::CaseName());

}  // namespace
