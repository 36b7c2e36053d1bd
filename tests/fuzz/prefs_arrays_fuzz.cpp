// Fuzzes the typed values and arrays read back from the settings store: any stored text (as it is,
// and as the Base64 of the input, so the decoders see every layout) under one key, through every
// getter. Nothing may crash, and no read may allocate beyond what the text could hold.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/ExtendedPrefs.h"
#include "core/Utilities.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/services.h"
#include "engine/settings_store.h"

namespace {
void ReadEverything() {
  ExtendedPrefs::GetIntArray("k");
  ExtendedPrefs::GetFloatArray("k");
  ExtendedPrefs::GetVector2Array("k");
  ExtendedPrefs::GetVector3Array("k");
  ExtendedPrefs::GetQuaternionArray("k");
  ExtendedPrefs::GetColorArray("k");
  ExtendedPrefs::GetBoolArray("k");
  ExtendedPrefs::GetStringArray("k");
  ExtendedPrefs::GetVector3("k");
  ExtendedPrefs::GetColor("k");
  ExtendedPrefs::ShowArrayType("k");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eng::log::SetEcho(false);
  eng::MemorySettingsStore store;
  eng::SystemClock clock;
  eng::services::Binding binding(store, clock);
  const std::string raw(reinterpret_cast<const char*>(data), size);
  store.SetText("k", raw);
  ReadEverything();
  store.SetText("k", Utilities::Base64Encode(std::span<const uint8_t>(data, size)));
  ReadEverything();
  // A text array's header is Base64 and its body raw: split the input at its first byte's count.
  const size_t header = size == 0 ? 0 : data[0] % (size + 1);
  store.SetText("k", Utilities::Base64Encode(std::span<const uint8_t>(data, header)) + "|" + raw.substr(header));
  ExtendedPrefs::GetStringArray("k");
  return 0;
}
