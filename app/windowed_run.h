// The windowed run: the game in a desktop window with OpenGL, real sound and input.
#pragma once

#include <string>

#include "game_host.h"

namespace eng {
class Runtime;
class Window;
struct WindowLoopHooks;
}  // namespace eng

/// The file that keeps the window's size and full-screen state between runs: window.txt in the
/// user's data folder, beside the profile. Empty when the user has no home folder.
std::string WindowPlacementPath();

/// Opens the window as the last run left it (else 1280x720, windowed), or returns null with
/// `error` set when there is no display or no OpenGL.
/// `msaaSamples` is the profile's anti-aliasing, which only a new window can take.
std::unique_ptr<eng::Window> OpenGameWindow(std::string& error, int msaaSamples = 0);

/// The multisampling the profile at `options` asks for (0 for a memory store or none stored);
/// read before the window opens, as the window is made with it.
int StoredMsaaSamples(const HostOptions& options);

/// What the host installs for a windowed run: the OpenGL renderer drawing into `window` and the
/// sound device. Falls back to the null renderer (logged) when OpenGL cannot start.
GameHost::PlatformSetUp WindowPlatform(eng::Window& window);

/// Runs until the window closes or the game quits, then keeps the window's placement for the
/// next run; the renderer is removed before the window goes. Returns the exit code.
int RunWindowedGame(GameHost& game, eng::Window& window);

/// Leaves out the frames whose picture is the one on the window already (see
/// eng::SetSkipUnchangedFrames), through `hooks`.
void ShowOnlyChangedFrames(eng::Runtime& rt, eng::WindowLoopHooks& hooks);

/// Takes the window's renderer out of the runtime; done before the window (and its context) goes.
void ReleaseWindowRenderer(eng::Runtime& rt);
