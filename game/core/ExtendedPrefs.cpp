// Typed values and arrays over the settings store: the byte layouts, their Base64 texts and the
// messages logged for values that cannot be read.
#include "core/ExtendedPrefs.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>
#include <variant>

#include "core/Utilities.h"
#include "engine/log.h"
#include "engine/services.h"
#include "engine/text.h"

namespace {

using ArrayType = ExtendedPrefs::ArrayType;

// Stored layouts are little-endian; a big-endian device swaps every 4-byte component.
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
static_assert(CHAR_BIT == 8 && sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);

constexpr std::size_t kMaxTextElementUnits = 255;

const char* TypeName(ArrayType type) {
  switch (type) {
    case ArrayType::Float: return "Float";
    case ArrayType::Int32: return "Int32";
    case ArrayType::Bool: return "Bool";
    case ArrayType::String: return "String";
    case ArrayType::Vector2: return "Vector2";
    case ArrayType::Vector3: return "Vector3";
    case ArrayType::Quaternion: return "Quaternion";
    case ArrayType::Color: return "Color";
  }
  return nullptr;
}

std::string Concat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view p : parts) size += p.size();
  std::string s;
  s.reserve(size);
  for (std::string_view p : parts) s.append(p);
  return s;
}

void LogCorrupt(std::string_view key) { eng::log::Error(Concat({"Corrupt preference file for ", key})); }

std::string KeyWithSuffix(std::string_view key, std::string_view suffix) { return Concat({key, suffix}); }

// The text under key; nullopt when absent. A number under the key reads as the empty text, which
// no layout accepts, so it is reported as corrupt like any other unreadable value.
std::optional<std::string> ReadText(std::string_view key) {
  eng::StoredValue value = eng::services::Store().Get(key);
  if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
  if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
  return std::string();
}

void SwapWords(uint8_t* bytes, std::size_t words) {
  for (std::size_t i = 0; i < words; ++i, bytes += 4) {
    std::swap(bytes[0], bytes[3]);
    std::swap(bytes[1], bytes[2]);
  }
}

void StoreLe32(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
  out[2] = static_cast<uint8_t>(v >> 16);
  out[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t LoadLe32(const uint8_t* in) {
  return uint32_t{in[0]} | (uint32_t{in[1]} << 8) | (uint32_t{in[2]} << 16) | (uint32_t{in[3]} << 24);
}

// Element kinds of the numeric layout. Each element is its 4-byte components in declaration order
// (x, y, z, w or r, g, b, a), so an array's memory is the layout's payload on a little-endian device.
template <class T> constexpr ArrayType kNumericType = ArrayType::Float;
template <> constexpr ArrayType kNumericType<int32_t> = ArrayType::Int32;
template <> constexpr ArrayType kNumericType<eng::Vec2> = ArrayType::Vector2;
template <> constexpr ArrayType kNumericType<eng::Vec3> = ArrayType::Vector3;
template <> constexpr ArrayType kNumericType<eng::Quat> = ArrayType::Quaternion;
template <> constexpr ArrayType kNumericType<eng::Color> = ArrayType::Color;

template <class T>
constexpr bool kIsNumericElement = std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> &&
                                   sizeof(T) % 4 == 0 && alignof(T) == 4;
static_assert(sizeof(eng::Vec2) == 8 && sizeof(eng::Vec3) == 12 && sizeof(eng::Quat) == 16 &&
              sizeof(eng::Color) == 16, "an element must be exactly its float components");

template <class T>
bool SetNumeric(std::string_view key, std::span<const T> values) {
  static_assert(kIsNumericElement<T>);
  constexpr ArrayType type = kNumericType<T>;
  const std::size_t payloadSize = values.size_bytes();
  const uint8_t* payload = reinterpret_cast<const uint8_t*>(values.data());
  std::unique_ptr<uint8_t[]> swapped;
  if constexpr (!kLittleEndian) {
    swapped = std::make_unique_for_overwrite<uint8_t[]>(payloadSize);
    std::memcpy(swapped.get(), payload, payloadSize);
    SwapWords(swapped.get(), payloadSize / 4);
    payload = swapped.get();
  }
  // The layout is the type code and then the payload. Its first 3-byte group is encoded from a
  // small copy, so the rest is encoded straight from the caller's memory (the payload is either
  // empty or at least 4 bytes long).
  std::string text(Utilities::Base64EncodedSize(1 + payloadSize), '\0');
  uint8_t head[3] = {static_cast<uint8_t>(type), 0, 0};
  const std::size_t headPayload = std::min<std::size_t>(payloadSize, 2);
  if (headPayload > 0) std::memcpy(head + 1, payload, headPayload);
  Utilities::Base64EncodeTo({head, 1 + headPayload}, text.data());
  if (payloadSize > 2) Utilities::Base64EncodeTo({payload + 2, payloadSize - 2}, text.data() + 4);
  return eng::services::Store().SetText(key, text);
}

template <class T>
std::vector<T> GetNumeric(std::string_view key) {
  static_assert(kIsNumericElement<T>);
  constexpr ArrayType type = kNumericType<T>;
  const std::optional<std::string> text = ReadText(key);
  if (!text) return {};
  // Every check below needs the whole decoded layout; a text that is not Base64 at all is
  // unreadable in the same way as one of the wrong length.
  const std::optional<std::size_t> size = Utilities::Base64DecodedSize(*text);
  if (!size || *size == 0 || (*size - 1) % sizeof(T) != 0) {
    LogCorrupt(key);
    return {};
  }
  // Decoded straight into the result: the first group holds the type code and 2 payload bytes.
  const std::size_t count = (*size - 1) / sizeof(T);
  std::vector<T> values(count);
  uint8_t* payload = reinterpret_cast<uint8_t*>(values.data());
  uint8_t head[3] = {};
  const std::string_view all(*text);
  bool ok;
  if (count == 0) {
    ok = Utilities::Base64DecodeTo(all, head);
  } else {
    // The first group must be a full one; padding belongs only at the end of the whole text.
    const std::string_view first = all.substr(0, 4);
    ok = Utilities::Base64DecodedSize(first) == 3u && Utilities::Base64DecodeTo(first, head) &&
         Utilities::Base64DecodeTo(all.substr(4), payload + 2);
    payload[0] = head[1];
    payload[1] = head[2];
  }
  if (!ok) {
    LogCorrupt(key);
    return {};
  }
  if (head[0] != static_cast<uint8_t>(type)) {
    eng::log::Error(Concat({key, " is not a ", TypeName(type), " array"}));
    return {};
  }
  if constexpr (!kLittleEndian) SwapWords(payload, count * sizeof(T) / 4);
  return values;
}

template <class T>
std::vector<T> GetNumericOrDefault(std::string_view key, const T& defaultValue, int32_t defaultSize) {
  if (!eng::services::Store().Has(key)) {
    return std::vector<T>(static_cast<std::size_t>(std::max(defaultSize, 0)), defaultValue);
  }
  return GetNumeric<T>(key);
}

// The text layout's Base64 header, "|", then the elements back to back. element(i) is null for a
// missing entry. One pass over the elements checks, measures and copies each one.
template <class ElementAt>
bool SetStrings(std::string_view key, std::size_t count, ElementAt element) {
  // Byte 0 is the type code; every later byte is overwritten with a length below.
  std::vector<uint8_t> header(count + 1, static_cast<uint8_t>(ArrayType::String));
  std::size_t bodyBytes = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (const std::string* e = element(i)) bodyBytes += e->size();
  }
  const std::size_t headerChars = Utilities::Base64EncodedSize(header.size());
  // Invariant: text has room for the header and "|", holds the elements copied so far, and has
  // room for the rest at their given sizes.
  std::string text(headerChars + 1 + bodyBytes, '\0');
  std::size_t pos = headerChars + 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string* e = element(i);
    if (e == nullptr) {
      eng::log::Error(Concat({"Can't save null entries in the string array when setting ", key}));
      return false;
    }
    std::string_view bytes = *e;
    std::size_t units;
    std::string repaired;
    if (eng::text::IsAscii(bytes)) {
      units = bytes.size();
    } else if (eng::text::IsValidUtf8(bytes)) {
      units = eng::text::Utf16Length(bytes);
    } else {
      // Stored repaired, so that its replacement characters cannot merge with the bytes of a
      // neighbour into a different text when read back.
      const std::u16string wide = eng::text::ToUtf16(bytes);
      units = wide.size();
      repaired = eng::text::ToUtf8(wide);
      text.resize(text.size() - bytes.size() + repaired.size());
      bytes = repaired;
    }
    if (units > kMaxTextElementUnits) {
      eng::log::Error(Concat({"Strings cannot be longer than 255 characters when setting ", key}));
      return false;
    }
    header[i + 1] = static_cast<uint8_t>(units);
    if (!bytes.empty()) std::memcpy(text.data() + pos, bytes.data(), bytes.size());
    pos += bytes.size();
  }
  Utilities::Base64EncodeTo(header, text.data());
  text[headerChars] = '|';
  return eng::services::Store().SetText(key, text);
}

}  // namespace

bool ExtendedPrefs::SetBool(std::string_view name, bool value) {
  return eng::services::Store().SetInt(name, value ? 1 : 0);
}

bool ExtendedPrefs::GetBool(std::string_view name) { return eng::services::Store().GetInt(name, 0) == 1; }

bool ExtendedPrefs::GetBool(std::string_view name, bool defaultValue) {
  return eng::services::Store().GetInt(name, defaultValue ? 1 : 0) == 1;
}

void ExtendedPrefs::SplitLong(int64_t input, int32_t& lowBits, int32_t& highBits) {
  const auto bits = static_cast<uint64_t>(input);
  lowBits = static_cast<int32_t>(static_cast<uint32_t>(bits));
  highBits = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
}

void ExtendedPrefs::SetLong(std::string_view key, int64_t value) {
  int32_t low;
  int32_t high;
  SplitLong(value, low, high);
  eng::services::Store().SetInt(KeyWithSuffix(key, "_lowBits"), low);
  eng::services::Store().SetInt(KeyWithSuffix(key, "_highBits"), high);
}

int64_t ExtendedPrefs::GetLong(std::string_view key, int64_t defaultValue) {
  int32_t lowDefault;
  int32_t highDefault;
  SplitLong(defaultValue, lowDefault, highDefault);
  const int32_t low = eng::services::Store().GetInt(KeyWithSuffix(key, "_lowBits"), lowDefault);
  const int32_t high = eng::services::Store().GetInt(KeyWithSuffix(key, "_highBits"), highDefault);
  const uint64_t bits = (uint64_t{static_cast<uint32_t>(high)} << 32) | static_cast<uint32_t>(low);
  return static_cast<int64_t>(bits);
}

int64_t ExtendedPrefs::GetLong(std::string_view key) { return GetLong(key, 0); }

bool ExtendedPrefs::SetVector2(std::string_view key, eng::Vec2 value) {
  const float c[] = {value.x, value.y};
  return SetNumeric<float>(key, c);
}
bool ExtendedPrefs::SetVector3(std::string_view key, eng::Vec3 value) {
  const float c[] = {value.x, value.y, value.z};
  return SetNumeric<float>(key, c);
}
bool ExtendedPrefs::SetQuaternion(std::string_view key, eng::Quat value) {
  const float c[] = {value.x, value.y, value.z, value.w};
  return SetNumeric<float>(key, c);
}
bool ExtendedPrefs::SetColor(std::string_view key, eng::Color value) {
  const float c[] = {value.r, value.g, value.b, value.a};
  return SetNumeric<float>(key, c);
}

eng::Vec2 ExtendedPrefs::GetVector2(std::string_view key) {
  const std::vector<float> c = GetNumeric<float>(key);
  return c.size() < 2 ? eng::Vec2{} : eng::Vec2{c[0], c[1]};
}
eng::Vec3 ExtendedPrefs::GetVector3(std::string_view key) {
  const std::vector<float> c = GetNumeric<float>(key);
  return c.size() < 3 ? eng::Vec3{} : eng::Vec3{c[0], c[1], c[2]};
}
eng::Quat ExtendedPrefs::GetQuaternion(std::string_view key) {
  const std::vector<float> c = GetNumeric<float>(key);
  return c.size() < 4 ? eng::Quat::Identity() : eng::Quat{c[0], c[1], c[2], c[3]};
}
eng::Color ExtendedPrefs::GetColor(std::string_view key) {
  const std::vector<float> c = GetNumeric<float>(key);
  return c.size() < 4 ? eng::Color::Clear() : eng::Color{c[0], c[1], c[2], c[3]};
}

eng::Vec2 ExtendedPrefs::GetVector2(std::string_view key, eng::Vec2 defaultValue) {
  return eng::services::Store().Has(key) ? GetVector2(key) : defaultValue;
}
eng::Vec3 ExtendedPrefs::GetVector3(std::string_view key, eng::Vec3 defaultValue) {
  return eng::services::Store().Has(key) ? GetVector3(key) : defaultValue;
}
eng::Quat ExtendedPrefs::GetQuaternion(std::string_view key, eng::Quat defaultValue) {
  return eng::services::Store().Has(key) ? GetQuaternion(key) : defaultValue;
}
eng::Color ExtendedPrefs::GetColor(std::string_view key, eng::Color defaultValue) {
  return eng::services::Store().Has(key) ? GetColor(key) : defaultValue;
}

bool ExtendedPrefs::SetIntArray(std::string_view key, const std::vector<int32_t>& intArray) {
  return SetNumeric<int32_t>(key, intArray);
}
bool ExtendedPrefs::SetFloatArray(std::string_view key, const std::vector<float>& floatArray) {
  return SetNumeric<float>(key, floatArray);
}
bool ExtendedPrefs::SetVector2Array(std::string_view key, const std::vector<eng::Vec2>& vector2Array) {
  return SetNumeric<eng::Vec2>(key, vector2Array);
}
bool ExtendedPrefs::SetVector3Array(std::string_view key, const std::vector<eng::Vec3>& vector3Array) {
  return SetNumeric<eng::Vec3>(key, vector3Array);
}
bool ExtendedPrefs::SetQuaternionArray(std::string_view key, const std::vector<eng::Quat>& quaternionArray) {
  return SetNumeric<eng::Quat>(key, quaternionArray);
}
bool ExtendedPrefs::SetColorArray(std::string_view key, const std::vector<eng::Color>& colorArray) {
  return SetNumeric<eng::Color>(key, colorArray);
}

std::vector<int32_t> ExtendedPrefs::GetIntArray(std::string_view key) { return GetNumeric<int32_t>(key); }
std::vector<int32_t> ExtendedPrefs::GetIntArray(std::string_view key, int32_t defaultValue, int32_t defaultSize) {
  return GetNumericOrDefault(key, defaultValue, defaultSize);
}
std::vector<float> ExtendedPrefs::GetFloatArray(std::string_view key) { return GetNumeric<float>(key); }
std::vector<float> ExtendedPrefs::GetFloatArray(std::string_view key, float defaultValue, int32_t defaultSize) {
  return GetNumericOrDefault(key, defaultValue, defaultSize);
}
std::vector<eng::Vec2> ExtendedPrefs::GetVector2Array(std::string_view key) { return GetNumeric<eng::Vec2>(key); }
std::vector<eng::Vec2> ExtendedPrefs::GetVector2Array(std::string_view key, eng::Vec2 defaultValue,
                                                      int32_t defaultSize) {
  return GetNumericOrDefault(key, defaultValue, defaultSize);
}
std::vector<eng::Vec3> ExtendedPrefs::GetVector3Array(std::string_view key) { return GetNumeric<eng::Vec3>(key); }
std::vector<eng::Vec3> ExtendedPrefs::GetVector3Array(std::string_view key, eng::Vec3 defaultValue,
                                                      int32_t defaultSize) {
  return GetNumericOrDefault(key, defaultValue, defaultSize);
}
std::vector<eng::Quat> ExtendedPrefs::GetQuaternionArray(std::string_view key) { return GetNumeric<eng::Quat>(key); }
std::vector<eng::Quat> ExtendedPrefs::GetQuaternionArray(std::string_view key, eng::Quat defaultValue,
                                                         int32_t defaultSize) {
  return GetNumericOrDefault(key, defaultValue, defaultSize);
}
std::vector<eng::Color> ExtendedPrefs::GetColorArray(std::string_view key) { return GetNumeric<eng::Color>(key); }
std::vector<eng::Color> ExtendedPrefs::GetColorArray(std::string_view key, eng::Color defaultValue,
                                                     int32_t defaultSize) {
  return GetNumericOrDefault(key, defaultValue, defaultSize);
}

bool ExtendedPrefs::SetBoolArray(std::string_view key, const std::vector<bool>& boolArray) {
  // The count is stored as a signed 32-bit integer.
  if (boolArray.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return false;
  const std::size_t count = boolArray.size();
  std::vector<uint8_t> bytes(5 + (count + 7) / 8, 0);
  bytes[0] = static_cast<uint8_t>(ArrayType::Bool);
  StoreLe32(bytes.data() + 1, static_cast<uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    if (boolArray[i]) bytes[5 + i / 8] = static_cast<uint8_t>(bytes[5 + i / 8] | (1u << (i % 8)));
  }
  return eng::services::Store().SetText(key, Utilities::Base64Encode(bytes));
}

std::vector<bool> ExtendedPrefs::GetBoolArray(std::string_view key) {
  const std::optional<std::string> text = ReadText(key);
  if (!text) return {};
  const std::optional<std::vector<uint8_t>> bytes = Utilities::Base64Decode(*text);
  if (!bytes || bytes->size() < 5) {
    LogCorrupt(key);
    return {};
  }
  if ((*bytes)[0] != static_cast<uint8_t>(ArrayType::Bool)) {
    eng::log::Error(Concat({key, " is not a boolean array"}));
    return {};
  }
  // No array has a negative length, so such a count is as unreadable as a short value. Nor can
  // it need more bits than are stored: the count is checked against the value's length before
  // anything is allocated, so 8 stored bytes never ask for 2^31 elements. Spare bits after the
  // count (a value written by a longer array's bytes) are dropped.
  const auto count = static_cast<int32_t>(LoadLe32(bytes->data() + 1));
  if (count < 0 || static_cast<std::size_t>(count) > (bytes->size() - 5) * 8) {
    LogCorrupt(key);
    return {};
  }
  std::vector<bool> values(static_cast<std::size_t>(count), false);
  const std::size_t packed = values.size();
  for (std::size_t i = 0; i < packed; ++i) values[i] = ((*bytes)[5 + i / 8] >> (i % 8)) & 1u;
  return values;
}

std::vector<bool> ExtendedPrefs::GetBoolArray(std::string_view key, bool defaultValue, int32_t defaultSize) {
  if (!eng::services::Store().Has(key)) {
    return std::vector<bool>(static_cast<std::size_t>(std::max(defaultSize, 0)), defaultValue);
  }
  return GetBoolArray(key);
}

bool ExtendedPrefs::SetStringArray(std::string_view key, const std::vector<std::string>& stringArray) {
  return SetStrings(key, stringArray.size(), [&](std::size_t i) { return &stringArray[i]; });
}

bool ExtendedPrefs::SetStringArray(std::string_view key, const std::vector<std::optional<std::string>>& stringArray) {
  return SetStrings(key, stringArray.size(), [&](std::size_t i) -> const std::string* {
    return stringArray[i] ? &*stringArray[i] : nullptr;
  });
}

std::vector<std::string> ExtendedPrefs::GetStringArray(std::string_view key) {
  const std::optional<std::string> stored = ReadText(key);
  if (!stored) return {};
  const std::string_view text(*stored);
  // Base64 has no "|", so the first one ends the header; a header is at least 4 characters.
  const std::size_t bar = text.find('|');
  if (bar == std::string_view::npos || bar < 4) {
    LogCorrupt(key);
    return {};
  }
  const std::optional<std::vector<uint8_t>> header = Utilities::Base64Decode(text.substr(0, bar));
  if (!header || header->empty()) {
    LogCorrupt(key);
    return {};
  }
  if ((*header)[0] != static_cast<uint8_t>(ArrayType::String)) {
    eng::log::Error(Concat({key, " is not a string array"}));
    return {};
  }

  // Lengths count UTF-16 code units; an all-ASCII body has one per byte and is sliced directly.
  const std::string_view body = text.substr(bar + 1);
  const std::size_t count = header->size() - 1;
  std::vector<std::string> values;
  values.reserve(count);
  auto split = [&](auto units, auto toText) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t length = (*header)[i + 1];
      if (length > units.size() - pos) {
        LogCorrupt(key);
        values.clear();
        return;
      }
      values.emplace_back(toText(units.substr(pos, length)));
      pos += length;
    }
  };
  if (eng::text::IsAscii(body)) {
    split(body, [](std::string_view s) { return std::string(s); });
  } else {
    const std::u16string wide = eng::text::ToUtf16(body);
    split(std::u16string_view(wide), [](std::u16string_view s) { return eng::text::ToUtf8(s); });
  }
  return values;
}

std::vector<std::string> ExtendedPrefs::GetStringArray(std::string_view key, std::string_view defaultValue,
                                                       int32_t defaultSize) {
  if (!eng::services::Store().Has(key)) {
    return std::vector<std::string>(static_cast<std::size_t>(std::max(defaultSize, 0)), std::string(defaultValue));
  }
  return GetStringArray(key);
}

void ExtendedPrefs::ShowArrayType(std::string_view key) {
  const std::string stored = ReadText(key).value_or(std::string());
  // A text array keeps its elements after the first "|"; only the header before it is Base64.
  const std::string_view text = std::string_view(stored).substr(0, stored.find('|'));
  const std::optional<std::vector<uint8_t>> bytes = Utilities::Base64Decode(text);
  if (!bytes) {
    LogCorrupt(key);
    return;
  }
  if (bytes->empty()) return;
  const uint8_t code = (*bytes)[0];
  const char* name = TypeName(static_cast<ArrayType>(code));
  const std::string shown = name != nullptr ? std::string(name) : std::to_string(code);
  eng::log::Info(Concat({key, " is a ", shown, " array"}));
}
