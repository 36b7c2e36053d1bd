// Textures as stored text: the Base64 of their PNG encoding, decoded back with the size capped.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/texture.h"

class TextureSerializer {
public:
  /// The largest picture a stored text may decode to: 4096 pixels a side, 16 Mi pixels in all
  /// (64 MiB of RGBA). Anything larger is treated as corrupt, before any pixel is allocated.
  static constexpr int kMaxSide = 4096;
  static constexpr int64_t kMaxPixels = int64_t{4096} * 4096;
  /// The longest Base64 text decoded at all: more than a PNG of the largest picture can need.
  static constexpr size_t kMaxEncodedChars = size_t{96} << 20;

  /// The PNG of the texture as Base64 text; empty when it cannot be encoded (logged).
  static std::string Texture2DToBase64(const eng::Texture& texture);
  /// The texture the text names: point filtered, no mipmaps. Null, with `error` set, when the text
  /// is not Base64, not a PNG, or declares a picture over the cap.
  static std::unique_ptr<eng::Texture> Base64ToTexture2D(std::string_view encodedData, std::string* error = nullptr);
  /// (width, height) from the low 16 bits of the PNG header's big-endian fields; (0, 0) when the
  /// data is too short to hold them.
  static std::pair<int, int> GetImageSize(std::span<const uint8_t> imageData);
  /// imageData[offset] * 256 + imageData[offset + 1]; 0 past the end.
  static int ReadInt(std::span<const uint8_t> imageData, size_t offset);
};
