// Typed values and typed arrays over the settings store, in byte layouts that every version reads alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

/// Booleans, 64-bit integers, vectors, rotations, colours and arrays, stored through
/// eng::services::Store(). Arrays are Base64 texts of fixed little-endian layouts; text arrays
/// count lengths in UTF-16 code units. Setters return false when the store rejects the write.
/// Getters never fail: an absent key gives the default, and an unreadable value is logged at
/// error level and gives an empty array (or the getter's fallback value); nothing stored changes.
class ExtendedPrefs {
public:
  /// The type code of a stored array (its first byte); the names appear in log messages.
  enum class ArrayType : uint8_t { Float = 0, Int32, Bool, String, Vector2, Vector3, Quaternion, Color };

  /// Stored as the integer 1 or 0.
  static bool SetBool(std::string_view name, bool value);
  /// True only when the stored integer is 1; an absent key is false.
  static bool GetBool(std::string_view name);
  /// As GetBool(name), with defaultValue for an absent key.
  static bool GetBool(std::string_view name, bool defaultValue);

  /// The low and high 32 bits of input, each as a signed 32-bit integer.
  static void SplitLong(int64_t input, int32_t& lowBits, int32_t& highBits);
  /// Stored as two integers, key + "_lowBits" (written first) and key + "_highBits".
  static void SetLong(std::string_view key, int64_t value);
  /// An absent half reads as the matching half of defaultValue.
  static int64_t GetLong(std::string_view key, int64_t defaultValue);
  static int64_t GetLong(std::string_view key);

  // Single vectors, rotations and colours are Float arrays of 2, 3, 4 and 4 components.
  static bool SetVector2(std::string_view key, eng::Vec2 value);
  static bool SetVector3(std::string_view key, eng::Vec3 value);
  static bool SetQuaternion(std::string_view key, eng::Quat value);
  static bool SetColor(std::string_view key, eng::Color value);
  /// The first components of the stored Float array; when it has too few (absent, unreadable or
  /// short) the result is zero, the identity rotation or the colour (0, 0, 0, 0).
  static eng::Vec2 GetVector2(std::string_view key);
  static eng::Vec3 GetVector3(std::string_view key);
  static eng::Quat GetQuaternion(std::string_view key);
  static eng::Color GetColor(std::string_view key);
  /// defaultValue only when the key is absent; a present key reads as the one-argument getter.
  static eng::Vec2 GetVector2(std::string_view key, eng::Vec2 defaultValue);
  static eng::Vec3 GetVector3(std::string_view key, eng::Vec3 defaultValue);
  static eng::Quat GetQuaternion(std::string_view key, eng::Quat defaultValue);
  static eng::Color GetColor(std::string_view key, eng::Color defaultValue);

  // Numeric arrays. The getters with a default give defaultSize copies of defaultValue when the
  // key is absent (none for a negative size) and otherwise read as the one-argument getter.
  static bool SetIntArray(std::string_view key, const std::vector<int32_t>& intArray);
  static bool SetFloatArray(std::string_view key, const std::vector<float>& floatArray);
  static bool SetVector2Array(std::string_view key, const std::vector<eng::Vec2>& vector2Array);
  static bool SetVector3Array(std::string_view key, const std::vector<eng::Vec3>& vector3Array);
  static bool SetQuaternionArray(std::string_view key, const std::vector<eng::Quat>& quaternionArray);
  static bool SetColorArray(std::string_view key, const std::vector<eng::Color>& colorArray);
  static std::vector<int32_t> GetIntArray(std::string_view key);
  static std::vector<int32_t> GetIntArray(std::string_view key, int32_t defaultValue, int32_t defaultSize);
  static std::vector<float> GetFloatArray(std::string_view key);
  static std::vector<float> GetFloatArray(std::string_view key, float defaultValue, int32_t defaultSize);
  static std::vector<eng::Vec2> GetVector2Array(std::string_view key);
  static std::vector<eng::Vec2> GetVector2Array(std::string_view key, eng::Vec2 defaultValue, int32_t defaultSize);
  static std::vector<eng::Vec3> GetVector3Array(std::string_view key);
  static std::vector<eng::Vec3> GetVector3Array(std::string_view key, eng::Vec3 defaultValue, int32_t defaultSize);
  static std::vector<eng::Quat> GetQuaternionArray(std::string_view key);
  static std::vector<eng::Quat> GetQuaternionArray(std::string_view key, eng::Quat defaultValue,
                                                   int32_t defaultSize);
  static std::vector<eng::Color> GetColorArray(std::string_view key);
  static std::vector<eng::Color> GetColorArray(std::string_view key, eng::Color defaultValue, int32_t defaultSize);

  /// Packed 8 to a byte behind the element count; false also for more than 2^31 - 1 elements.
  static bool SetBoolArray(std::string_view key, const std::vector<bool>& boolArray);
  static std::vector<bool> GetBoolArray(std::string_view key);
  static std::vector<bool> GetBoolArray(std::string_view key, bool defaultValue, int32_t defaultSize);

  /// Each element at most 255 UTF-16 code units. An element that is not well-formed UTF-8 is
  /// stored with U+FFFD in place of its ill-formed bytes. Refused whole, with an error logged and
  /// the previous value kept, when an element is too long.
  static bool SetStringArray(std::string_view key, const std::vector<std::string>& stringArray);
  /// As above; a std::nullopt element is a missing entry, which also refuses the whole array.
  static bool SetStringArray(std::string_view key, const std::vector<std::optional<std::string>>& stringArray);
  static std::vector<std::string> GetStringArray(std::string_view key);
  static std::vector<std::string> GetStringArray(std::string_view key, std::string_view defaultValue,
                                                 int32_t defaultSize);

  /// Diagnostic: logs, at information level, which array type is stored under key.
  static void ShowArrayType(std::string_view key);
};
