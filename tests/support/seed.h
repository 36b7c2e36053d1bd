// The one place tests pick the seed of the game's random generators, so a test that needs the
// same run twice says so in one call.
#pragma once

#include <cstdint>

#include "engine/runtime.h"

namespace testsupport {

/// Seeds every random generator the runtime's game draws from with `seed`, before the scene a
/// test plays is loaded. Today nothing in a driving level can be seeded from outside: the advert
/// network's generator is seeded by content ("seed" in game_settings.json), and the others draw
/// only for the siren's sound and for siren pick-up places Level 1 does not have. The runtime's
/// own seed goes here once it has one.
inline void SeedRandomness(eng::Runtime& runtime, uint32_t seed) {
  (void)runtime;
  (void)seed;
}

}  // namespace testsupport
