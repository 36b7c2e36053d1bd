// The headless run: plays the player's path through the menus with no window, then prints a summary.
#pragma once

#include <iosfwd>

#include "game_host.h"

struct HeadlessOptions {
  double seconds = 0;   // >0: just run this long from the start-up scene instead of the tour
  bool tour = true;     // menu → garage → level selection → level 1 → menu
};

/// Returns the process exit code: 0 when the run finished without errors logged.
int RunHeadless(GameHost& host, const HeadlessOptions& options, std::ostream& out);
