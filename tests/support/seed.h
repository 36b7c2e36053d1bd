// The one place tests pick the seed of the game's random generators, so a test that needs the
// same run twice says so in one call.
#pragma once

#include <cstdint>

#include "engine/runtime.h"

namespace testsupport {

/// Seeds every random generator the runtime's game draws from with `seed`, before the scene a
/// test plays is loaded. Today the generators that touch a driving level are fixed by content
/// (the advert network's "seed" in game_settings.json) or draw only for sounds and pick-ups not in
/// the level, so there is nothing to set yet; the runtime's own seed goes here once it has one.
inline void SeedRandomness(eng::Runtime& runtime, uint32_t seed) {
  (void)runtime;
  (void)seed;
}

}  // namespace testsupport
