// Pictures of the game's screen as the player would see it, for the console's `shot`, with or
// without a window.
#pragma once

#include <string>

#include "game_host.h"

struct ScreenShot {
  int width = 0, height = 0;  // pixels of the picture
  std::string error;          // empty when the file was written; else why not, for a person
};

/// Runs one frame of 1/60 s (as `step 1` does) and writes the screen as it stands at the end of it,
/// world and interface, to a PNG file at `path` (which must end in ".png"; an existing file is
/// replaced), at the size the installed renderer draws: the window's, 1280 × 720 headless.
/// A headless run's null renderer draws nothing, so for that frame an OpenGL renderer on a
/// windowless context of its own draws in its place; where no such context can be made, no frame
/// runs and `error` says why. A file that cannot be written completely is an error too.
ScreenShot TakeScreenShot(GameHost& host, const std::string& path);
