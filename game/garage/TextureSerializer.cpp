// Textures as stored text, and the size checks that keep a corrupt profile from allocating.
#include "garage/TextureSerializer.h"

#include <array>
#include <cstring>
#include <vector>

#include "core/Utilities.h"

namespace {
// Turns a texture into the Base64 text of its PNG encoding and back. Decoding tests the text
// length, the Base64, the PNG signature with its IHDR tag and the declared size, and only then
// lets the engine decode pixels. A refusal at any step returns null and leaves a reason in the
// caller's string, if one was given. GetImageSize is a separate quick look at the header, built on
// ReadInt, and decoding does not depend on it.
constexpr std::array<uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Does no bounds check: at + 3 must lie inside the data. The decoder's 24-byte minimum covers its
// reads at 16 and 20.
uint32_t BigEndian32(std::span<const uint8_t> b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}
}  // namespace

std::string TextureSerializer::Texture2DToBase64(const eng::Texture& texture) {
  const std::vector<uint8_t> png = texture.EncodePng();
  if (png.empty()) return {};
  return Utilities::Base64Encode(png);
}

int TextureSerializer::ReadInt(std::span<const uint8_t> imageData, size_t offset) {
  if (offset + 1 >= imageData.size()) return 0;
  return imageData[offset] * 256 + imageData[offset + 1];
}

std::pair<int, int> TextureSerializer::GetImageSize(std::span<const uint8_t> imageData) {
  // PNG keeps width at byte 16 and height at byte 20, four bytes each, so 18 and 22 are their low
  // halves. Low bytes 4 and 0 give 4 * 256 + 0 = 1024.
  return {ReadInt(imageData, 18), ReadInt(imageData, 22)};
}

std::unique_ptr<eng::Texture> TextureSerializer::Base64ToTexture2D(std::string_view encodedData, std::string* error) {
  if (encodedData.size() > kMaxEncodedChars) {
    SetError(error, "texture text of " + std::to_string(encodedData.size()) + " characters is over the cap");
    return nullptr;
  }
  const std::optional<std::vector<uint8_t>> bytes = Utilities::Base64Decode(encodedData);
  if (!bytes) {
    SetError(error, "texture text is not Base64");
    return nullptr;
  }
  // The header's own 32-bit width and height are checked, not just the low halves the size
  // helper reads: a picture 65,537 pixels wide reads as 1 there.
  if (bytes->size() < 24 || std::memcmp(bytes->data(), kPngSignature.data(), kPngSignature.size()) != 0 ||
      std::memcmp(bytes->data() + 12, "IHDR", 4) != 0) {
    SetError(error, "texture data is not a PNG");
    return nullptr;
  }
  const uint32_t width = BigEndian32(*bytes, 16), height = BigEndian32(*bytes, 20);
  // The product is taken in 64 bits and only after both sides pass; 4096x4096 lands exactly on the
  // limit and is accepted.
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
      int64_t{width} * int64_t{height} > kMaxPixels) {
    SetError(error, "texture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is over the cap");
    return nullptr;
  }
  auto texture = std::make_unique<eng::Texture>();
  texture->filterMode = eng::FilterMode::Point;
  texture->mipmaps = false;
  // A sound header does not prove the rest of the file, so the pixel data can still fail here.
  if (!texture->LoadPng(*bytes)) {
    SetError(error, "texture data does not decode as a PNG");
    return nullptr;
  }
  return texture;
}
