// The one place tests pick the seed of the game's random generators, so a test that needs the
// same run twice says so in one call.
#pragma once

#include <cstdint>

#include "engine/runtime.h"

namespace testsupport {

/// Seeds every random generator the runtime's game draws from with `seed`: call it before the
/// scene a test plays is loaded, since each component takes its stream when it is made.
inline void SeedRandomness(eng::Runtime& runtime, uint32_t seed) { runtime.SetSeed(seed); }

}  // namespace testsupport
