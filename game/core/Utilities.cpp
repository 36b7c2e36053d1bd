// Salted digest, layer-mask test, a table-driven Base64 codec and whole-texture sprites.
#include "core/Utilities.h"

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <memory>

#include "engine/log.h"

namespace {

// A character's place here is its 6-bit value. The encode and decode tables are both built from
// this order, so they cannot disagree.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12-bit value: one lookup per half of a 3-byte group.
constexpr auto kEncodePairs = [] {
  std::array<std::array<char, 2>, 4096> t{};
  // The high 6 bits pick the first character and the low 6 the second: 0x4D6 splits into 19 and
  // 22, giving "TW".
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
  return t;
}();

// Marks a character outside the alphabet; never overlaps the 24 data bits of a group.
constexpr uint32_t kInvalid = 0x01000000;

// One table per position in a 4-character group, holding the character's 6 bits already shifted
// into place, so a group is four lookups OR-ed together.
template <int Shift>
constexpr std::array<uint32_t, 256> MakeDecodeTable() {
  std::array<uint32_t, 256> t{};
  // Everything starts out invalid, "=" included, so padding that turns up where data belongs is
  // rejected by the same test as any foreign character.
  for (auto& v : t) v = kInvalid;
  for (uint32_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i << Shift;
  return t;
}
// The first character of a group carries the highest bits: "T" is 19, stored here as 19 << 18 =
// 0x4C0000.
constexpr auto kDecode0 = MakeDecodeTable<18>();
constexpr auto kDecode1 = MakeDecodeTable<12>();
constexpr auto kDecode2 = MakeDecodeTable<6>();
constexpr auto kDecode3 = MakeDecodeTable<0>();

// Reads exactly four characters. The data bits of the four tables do not overlap, and one invalid
// character is enough to set the kInvalid bit in the result, which the caller must test.
inline uint32_t DecodeGroup(const unsigned char* s) {
  return kDecode0[s[0]] | kDecode1[s[1]] | kDecode2[s[2]] | kDecode3[s[3]];
}

struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

std::string Utilities::Md5Sum(std::string_view strToEncrypt) {
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  // The chain stops at the first failing step, so a null context is never used. The text goes in
  // before the salt, and stored digests depend on that order. The length check guards the loop
  // below, which reads 16 bytes.
  const bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) == 1 &&
                  EVP_DigestUpdate(ctx.get(), strToEncrypt.data(), strToEncrypt.size()) == 1 &&
                  EVP_DigestUpdate(ctx.get(), randomString.data(), randomString.size()) == 1 &&
                  EVP_DigestFinal_ex(ctx.get(), digest, &digestLength) == 1 && digestLength == 16;
  if (!ok) {
    eng::log::Error("Utilities::Md5Sum: MD5 is not available");
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex(32, '\0');
  for (unsigned int i = 0; i < 16; ++i) {
    // High half first: the byte 0xA7 becomes "a7".
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 15];
  }
  return hex;
}

eng::ui::Sprite Utilities::textureToSprite(const eng::Texture* texture) {
  eng::ui::Sprite sprite;
  if (!texture) return sprite;
  sprite.texture = eng::Ref<const eng::Texture>(texture);
  sprite.rect = {0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
  sprite.pivot = {0.5f, 0.5f};
  return sprite;
}

bool Utilities::IsMaskContainsLayer(int32_t mask, int32_t layer) {
  // Masking the shift count to 5 bits is layer mod 32 for negative layers too.
  const uint32_t bit = 1u << (static_cast<uint32_t>(layer) & 31u);
  // Mask 5 (bits 0 and 2) contains layer 2 but not layer 33, which wraps to bit 1; layer -1 tests
  // bit 31.
  return (static_cast<uint32_t>(mask) & bit) != 0;
}

void Utilities::Base64EncodeTo(std::span<const uint8_t> bytes, char* out) {
  const uint8_t* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  // Takes whole groups only, so it never reads past the end. Empty input skips this loop and both
  // tails and writes nothing.
  for (; i + 3 <= n; i += 3, out += 4) {
    // The bytes of "Man" make 0x4D616E; its halves 0x4D6 and 0x16E look up "TW" and "Fu".
    const uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i + 2];
    std::memcpy(out, kEncodePairs[v >> 12].data(), 2);
    std::memcpy(out + 2, kEncodePairs[v & 0xFFF].data(), 2);
  }
  const std::size_t rest = n - i;
  if (rest == 1) {
    // Four zero bits fill the 8 up to the 12 of one pair: "M" is 0x4D, then 0x4D0, written as
    // "TQ==".
    const uint32_t v = uint32_t{p[i]} << 4;
    std::memcpy(out, kEncodePairs[v].data(), 2);
    out[2] = '=';
    out[3] = '=';
  } else if (rest == 2) {
    // Two zero bits fill the 16 up to 18, enough for three characters: "Ma" becomes "TWE=".
    const uint32_t v = (uint32_t{p[i]} << 10) | (uint32_t{p[i + 1]} << 2);
    std::memcpy(out, kEncodePairs[v >> 6].data(), 2);
    out[2] = kAlphabet[v & 63];
    out[3] = '=';
  }
}

std::string Utilities::Base64Encode(std::span<const uint8_t> bytes) {
  std::string text(Base64EncodedSize(bytes.size()), '\0');
  Base64EncodeTo(bytes, text.data());
  return text;
}

std::optional<std::size_t> Utilities::Base64DecodedSize(std::string_view text) {
  const std::size_t n = text.size();
  if (n % 4 != 0) return std::nullopt;
  if (n == 0) return 0;
  std::size_t padding = 0;
  while (padding < n && text[n - 1 - padding] == '=') ++padding;
  // A group holds at least one byte, which takes two characters, so "====" or "T===" cannot be
  // valid.
  if (padding > 2) return std::nullopt;
  // "TWE=" gives 3 - 1 = 2 bytes and "TQ==" gives 3 - 2 = 1.
  return n / 4 * 3 - padding;
}

// Call it only for a text that Base64DecodedSize accepted: the length is not checked again here,
// and both the group loop and the last group rely on a multiple of 4.
bool Utilities::Base64DecodeTo(std::string_view text, uint8_t* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  // Must come before n - 4, which would wrap round for an empty text.
  if (n == 0) return true;
  // Every group but the last has no padding; OR-ing the lookups lets one test cover them all.
  uint32_t bad = 0;
  const std::size_t full = n - 4;
  for (std::size_t i = 0; i < full; i += 4, out += 3) {
    const uint32_t v = DecodeGroup(s + i);
    bad |= v;
    out[0] = static_cast<uint8_t>(v >> 16);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v);
  }
  if (bad & kInvalid) return false;

  const unsigned char* last = s + full;
  // The position of the padding decides how many bytes the last group yields: three, two or one.
  // In "TW=u" the last character is not "=", so all four are looked up and the stray "=" fails.
  if (last[3] != '=') {
    const uint32_t v = DecodeGroup(last);
    if (v & kInvalid) return false;
    out[0] = static_cast<uint8_t>(v >> 16);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v);
  } else if (last[2] != '=') {
    // The two lowest of the 18 bits are dropped unchecked, so "TWF=" decodes to "Ma" just as
    // "TWE=" does.
    const uint32_t v = kDecode0[last[0]] | kDecode1[last[1]] | kDecode2[last[2]];
    if (v & kInvalid) return false;
    out[0] = static_cast<uint8_t>(v >> 16);
    out[1] = static_cast<uint8_t>(v >> 8);
  } else {
    const uint32_t v = kDecode0[last[0]] | kDecode1[last[1]];
    if (v & kInvalid) return false;
    out[0] = static_cast<uint8_t>(v >> 16);
  }
  return true;
}

std::optional<std::vector<uint8_t>> Utilities::Base64Decode(std::string_view text) {
  const std::optional<std::size_t> size = Base64DecodedSize(text);
  if (!size) return std::nullopt;
  std::vector<uint8_t> bytes(*size);
  // Bytes decoded before a bad character was found are discarded with the vector, so callers get
  // the whole result or none.
  if (!Base64DecodeTo(text, bytes.data())) return std::nullopt;
  return bytes;
}
