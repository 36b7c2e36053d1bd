/// What the game asks of the desktop around it: opening a web address, keeping the screen awake.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace eng::platform {

/// True for an http or https address with a host and no spaces or control characters.
bool IsWebAddress(std::string_view url);

/// Opens a web address in the desktop's browser, through the desktop's opener started directly
/// (no shell) with the address as its one argument. Anything but an http or https address is
/// refused with an error logged. Returns whether the opener was started.
bool OpenAddress(std::string_view url);

/// Replaces how addresses are opened (headless runs log them; tests record them). Null restores
/// the desktop opener.
void SetAddressOpener(std::function<bool(const std::string&)> opener);

/// Whether the screen may sleep while the game runs (the device's own setting applies when true).
void SetScreenSleepAllowed(bool allowed);
bool ScreenSleepAllowed();

}  // namespace eng::platform
