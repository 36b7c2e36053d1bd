// Binding of the settings store and clock used by the game's static helpers.
#include "engine/services.h"

#include <chrono>

#include "engine/log.h"

namespace eng {

// Works in 100 ns ticks: one second is 1,000,000,000 ns, which becomes 10,000,000 ticks. The
// integer division drops any remainder below a tick.
int64_t SystemClock::UtcNowTicks() const {
  using namespace std::chrono;
  const auto since = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  return kUnixEpochTicks + since / 100;
}

namespace services {
namespace {
SettingsStore* gStore = nullptr;
const Clock* gClock = nullptr;

SettingsStore& FallbackStore() {
  static MemorySettingsStore store;
  static bool warned = false;
  if (!warned) {
    warned = true;
    log::Error("services::Store: no settings store bound; using a memory store");
  }
  return store;
}
}  // namespace

SettingsStore& Store() { return gStore ? *gStore : FallbackStore(); }

const Clock& Time() {
  static SystemClock systemClock;
  return gClock ? *gClock : systemClock;
}

// Only addresses are kept, so both objects must outlive the binding. The previous pair is saved so
// that nested bindings can restore it, which requires destroying them in reverse order of
// construction.
Binding::Binding(SettingsStore& store, const Clock& clock) : prevStore_(gStore), prevClock_(gClock) {
  gStore = &store;
  gClock = &clock;
}
Binding::~Binding() {
  gStore = prevStore_;
  gClock = prevClock_;
}
}  // namespace services
}  // namespace eng
