// Fuzzes a car's stored tuning text ("colour | plate | wheel colour | tint | decals"): any text put
// on a catalogue car as its stored state, and read as a decal state and as a tint on its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/log.h"
#include "engine/runtime.h"
#include "fuzz_host.h"
#include "garage/CarTuningController.h"

namespace {
GameHost* host = nullptr;
CarTuningController* car = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  host = BootFuzzHost("tuning fuzz");  // one car for the whole run, as a garage keeps it
  eng::SceneObject* prefab = host ? host->World().LoadTemplate("Cars/Comet") : nullptr;
  if (eng::SceneObject* copy = prefab ? host->World().Clone(*prefab) : nullptr) {
    copy->SetActive(true);
    car = copy->Get<CarTuningController>();
  }
  if (!car) {
    eng::log::SetEcho(true);
    eng::log::Error("tuning fuzz: no catalogue car with a tuning controller");
    return 1;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!car) return 0;
  eng::LogCapture quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)CarTuningController::ParseTone(text);
  (void)DecalState::deserialize(text);
  car->ApplyTuningState(text);
  return 0;
}
