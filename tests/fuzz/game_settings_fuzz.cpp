// Fuzzes the game's settings file (content/game_settings.json): any text applied as the file's
// contents. Broken JSON, out-of-range numbers and values of the wrong kind must be logged and
// leave the built-in values, never throw.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/log.h"
#include "engine/runtime.h"
#include "game_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eng::log::SetEcho(false);
  eng::LogCapture quiet;
  static eng::Runtime* runtime = new eng::Runtime(eng::RuntimeConfig{});
  ApplyGameSettingsText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", *runtime);
  return 0;
}
