// The hashed settings keys: a key text stored under the decimal form of its 32-bit hash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The 32-bit hash of a key text, taken over its UTF-16 code units and ending at the first
/// code unit 0. Stable across versions and devices: stored keys depend on it.
int32_t HashText(std::string_view utf8);

/// The settings key for a key text: HashText in plain signed decimal ("-" when negative).
std::string HashedKey(std::string_view utf8);
