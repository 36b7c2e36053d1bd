// Fuzzes the PNG decoder: any bytes as a texture's picture, and their Base64 as a car's stored
// decal. A header may claim any size; nothing over the caps may be allocated or crash.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/Utilities.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "garage/TextureSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eng::log::SetEcho(false);
  eng::LogCapture quiet;
  {
    eng::Texture texture;
    if (texture.LoadPng(std::vector<uint8_t>(data, data + size)) &&
        int64_t{texture.Width()} * texture.Height() > int64_t{eng::Texture::kMaxPngPixels})
      __builtin_trap();
  }
  (void)TextureSerializer::Base64ToTexture2D(Utilities::Base64Encode(std::span<const uint8_t>(data, size)));
  return 0;
}
