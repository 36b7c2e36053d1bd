// The `prefs` commands over the settings store, shared by the automation console and `zevdrive prefs`.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/settings_store.h"

/// The answer to one prefs command. When `ok`, `value` is the command's JSON answer and `error` is
/// empty; otherwise `value` is null and `error` is one line for a person, naming the usage when the
/// words were wrong.
struct PrefsResult {
  bool ok;
  nlohmann::json value;
  std::string error;
};

/// Runs one prefs command; `words` are the words after "prefs":
///   get <key>                              -> {"type": "int"|"float"|"string", "value": ...}, or null when absent
///   set <key> int|float|string <value>     -> true (the int is a full 32-bit decimal, the float a full
///                                             decimal float, "inf" or "nan"; the string is the word as given)
///   delete <key>                           -> true (also when the key was absent)
///   dump                                   -> {key: {"type": ..., "value": ...}, ...} in key order
///   clear                                  -> true
/// A float's value is the exact double of the 32-bit float, so reading the number back as a double
/// and narrowing it gives the same float bit for bit. JSON has no infinities or NaN: those floats
/// are given as the strings "inf", "-inf" and "nan", which `set` accepts back.
/// Texts are given as stored and may not be valid UTF-8: serialise with
/// nlohmann::json::error_handler_t::replace rather than the throwing default.
PrefsResult RunPrefsCommand(eng::SettingsStore& store, const std::vector<std::string>& words);

/// `zevdrive prefs dump|get|set|delete|clear ... [--store PATH]`, without starting the game; `argv`
/// starts at the word after "prefs". Opens the durable store at PATH, else at
/// eng::DefaultSettingsStorePath(), runs the command and prints its value as one line of JSON on `out`,
/// or the error on `err`. Returns 0 on success, 2 when the words are wrong (the store is not opened
/// then), 1 when the store cannot be opened or refuses the change. Meant for when the game is not
/// running: a running game keeps its own copy of the values, does not see these changes, and its
/// next write of the same key replaces them.
int RunPrefsCli(int argc, char** argv, std::ostream& out, std::ostream& err);
