// Reading JSON and text files that may be broken or hostile: size caps, a nesting limit and no
// exception escaping, so a bad file is an error message and never a crash.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/reflect.h"

namespace eng {

/// Deepest nesting of lists and objects a JSON text may have: room for a scene of
/// kMaxSceneDepth nested objects (each takes an object and its "children" list) with their
/// components' fields. Deeper texts are refused before they are parsed, so nothing that walks a
/// document recursively (copies, dumps, the scene builder's counts) can run out of stack.
constexpr int kMaxJsonDepth = 600;
/// Deepest chain of scene objects a scene or prefab file may hold (the game's own stay under 10).
constexpr int kMaxSceneDepth = 256;
/// Largest content file (scene, prefab, data asset) read, in bytes; the largest the game ships is
/// well under 1 MiB.
constexpr size_t kMaxContentFileBytes = 32u << 20;
/// Largest settings file read, in bytes.
constexpr size_t kMaxSettingsFileBytes = 1u << 20;

/// Parses `text` into `out`. False, with `error` saying what and where (line and column or byte),
/// for malformed JSON, a number out of range (1e400), nesting deeper than kMaxJsonDepth, or any
/// other error of the JSON library; `out` is then null. Never throws.
bool ParseJsonText(std::string_view text, Json& out, std::string& error);

/// The deepest nesting of lists and objects in `text`, counted outside strings; stops counting
/// (and returns `limit` + 1) once past `limit`. Malformed text gives a number too: parsing says why.
int JsonNestingDepth(std::string_view text, int limit = kMaxJsonDepth);

/// The whole file at `path`, read up to `maxBytes`. nullopt with `error` set when it cannot be
/// opened or read, or is longer than `maxBytes` (a device such as /dev/zero stops there). A
/// missing file says "missing" so callers can treat it apart.
std::optional<std::string> ReadFileCapped(const std::string& path, size_t maxBytes, std::string& error);

}  // namespace eng
