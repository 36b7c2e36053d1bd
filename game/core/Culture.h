// The device's number culture: what the player's locale writes between a number's whole and
// fractional parts, for the few stored values that follow it.
#pragma once

/// '.' or ',' as the environment's locale (LC_ALL, LC_NUMERIC, LANG) has it; '.' when that locale
/// is unset, unknown to the system, or uses some other mark.
char CurrentDecimalSeparator();
