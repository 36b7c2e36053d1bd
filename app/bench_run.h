// The windowed benchmark run: a scene drawn in the real window for a set time, beside the plain
// loading screen drawn in the same run, with its frame rate, CPU time, split of the frame and
// peak memory printed so anyone can measure the game again on their own machine.
#pragma once

#include <iosfwd>
#include <string>

#include "game_host.h"

namespace eng {
class Runtime;
class Window;
}  // namespace eng

struct BenchOptions {
  double seconds = 10;  // measured seconds of each scene, after a second to settle
  std::string scene = "Level1";
  double frameCap = 0;  // frames a second the loop keeps to; 0: as fast as it can draw
};

/// Seconds since this process started, by the system's own record of its start (so the time
/// before main, loading the program and its libraries, counts); negative where it cannot tell.
double SecondsSinceProcessStart();

/// Puts the player's car of the driving level now active on its first traffic route (at the
/// waypoint farthest from the traffic on it, facing along it) under the computer driver at
/// `maxSpeedKmh`. Empty on success, else what the level lacks.
std::string DrivePlayerAlongTrafficRoute(eng::Runtime& rt, float maxSpeedKmh);

/// Draws the loading screen, then `options.scene`, each for `options.seconds`, and prints one line
/// for each to `out` (see docs in README.md); the window's frame cap is the options', never the
/// profile's. Returns the program's exit code: 0, or 2 when the scene cannot be set up.
int RunWindowedBench(GameHost& game, eng::Window& window, const BenchOptions& options, std::ostream& out);
