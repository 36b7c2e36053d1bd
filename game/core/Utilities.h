// Small shared helpers: the salted digest of the wallet, the layer-mask test, the Base64 codec and
// pictures made at run time as UI sprites.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui.h"

class Utilities {
public:
  /// The salt appended before digesting. Changing it invalidates every stored balance, so the
  /// default never changes; the game's settings file may replace it before the first digest.
  static inline std::string randomString = "Kq4Tz8Wm2R";
  /// The settings key that holds the digest of the stored balance; same rules as the salt.
  static inline std::string moneyVerifyField = "mV7pX3nQ9d";

  /// MD5 of the UTF-8 bytes of strToEncrypt followed by the salt, as 32 lowercase hex digits.
  /// Empty only if the platform's digest is unavailable (logged as an error).
  static std::string Md5Sum(std::string_view strToEncrypt);

  /// True when the bit of layer (taken modulo 32) is set in the 32-bit layer mask.
  static bool IsMaskContainsLayer(int32_t mask, int32_t layer);

  /// A sprite over the whole of `texture` (pixels from 0, 0 to its width and height) pivoting on its
  /// centre, for an Image to show a picture that is no resource file. The sprite does not own the
  /// texture; null gives an empty sprite, which an Image ignores.
  static eng::ui::Sprite textureToSprite(const eng::Texture* texture);

  /// Standard-alphabet Base64 with "=" padding and no line breaks.
  static std::string Base64Encode(std::span<const uint8_t> bytes);
  /// The bytes of a Base64 text, or nullopt unless the text is exactly what Base64Encode could
  /// produce for some bytes (length a multiple of 4, alphabet only, padding only at the end);
  /// the unused low bits before padding are not checked.
  static std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

  // The codec over caller-provided memory, for callers that build a larger text or buffer.
  static constexpr std::size_t Base64EncodedSize(std::size_t byteCount) { return (byteCount + 2) / 3 * 4; }
  /// Writes exactly Base64EncodedSize(bytes.size()) characters at out.
  static void Base64EncodeTo(std::span<const uint8_t> bytes, char* out);
  /// The byte count text decodes to, judged from its length and padding alone; nullopt when those
  /// already rule it out. The characters are checked by Base64DecodeTo.
  static std::optional<std::size_t> Base64DecodedSize(std::string_view text);
  /// Decodes into out, which holds Base64DecodedSize(text) bytes; false on any character that is
  /// out of place, in which case out may hold partial output.
  static bool Base64DecodeTo(std::string_view text, uint8_t* out);
};
