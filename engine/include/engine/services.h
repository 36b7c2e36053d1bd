/// The platform services that the game's static helpers reach without a scene: the settings store
/// and the clock. The running game binds its own; a test binds a memory store and a manual clock
/// for its lifetime. Unbound, they fall back to a process-wide memory store and the system clock,
/// with an error logged once, so a misuse never crashes.
#pragma once

#include "engine/clock.h"
#include "engine/settings_store.h"

namespace eng::services {

SettingsStore& Store();
const Clock& Time();
/// Now, in ticks, from the bound clock.
inline int64_t UtcNowTicks() { return Time().UtcNowTicks(); }

/// Binds a store and a clock while it lives, restoring the previous binding after. Neither is owned.
class Binding {
public:
  Binding(SettingsStore& store, const Clock& clock);
  ~Binding();
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;

private:
  SettingsStore* prevStore_;
  const Clock* prevClock_;
};

}  // namespace eng::services
