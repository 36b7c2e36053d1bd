// Fuzzes the automation console's line parser: any line split into words (quoted words hold JSON
// escapes), each word then read as a JSON argument the way commands read theirs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console.h"
#include "engine/reflect_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  std::vector<Console::Word> words;
  std::string error;
  if (!Console::Split(line, words, error)) return 0;
  for (const Console::Word& w : words) {
    const eng::Json j = Console::ArgumentJson(w);  // copied and dumped as a command's answer would be
    (void)j.dump(-1, ' ', false, eng::Json::error_handler_t::replace);
  }
  return 0;
}
