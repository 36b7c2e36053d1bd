// Fuzzes scene and prefab files: any text read as a scene (or, by its length, as a prefab),
// parsed and built into objects with every registered type of the game, as a load would. Broken
// files must be logged and never crash, hang or exhaust the stack.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "fuzz_host.h"
#include "scene_builder.h"

namespace {
GameHost* host = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  host = BootFuzzHost("scene fuzz");
  return host ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!host) return 0;
  eng::LogCapture quiet;  // errors are expected; keeps memory from growing across inputs
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool prefab = size % 2 == 0;  // built as prefab objects half the time
  eng::Json doc;
  std::string error;
  if (!eng::ParseJsonText(text, doc, error)) return 0;
  eng::SceneBuilder builder(host->World(), "fuzz.json", prefab);
  if (!builder.Begin(std::move(doc))) return 0;
  while (!builder.Step(64)) {
  }
  builder.Progress();
  auto roots = builder.TakeRoots();
  // ZEV_FUZZ_TRACE=1 says what each input built, to see a replay do its work.
  if (std::getenv("ZEV_FUZZ_TRACE")) std::fprintf(stderr, "%zu roots, %zu errors\n", roots.size(), quiet.Count(eng::LogLevel::Error));
  roots.clear();
  return 0;
}
