// The `prefs` commands: words in, JSON out, for the automation console and the command line.
#include "prefs_commands.h"
#include "engine/reflect_codec.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>
#include <variant>

namespace {

using nlohmann::json;

constexpr const char* kUsage =
    "usage: prefs get <key> | set <key> int|float|string <value> | delete <key> | dump | clear";

// One parsed command, which Parse fills and Execute carries out. `key` stays empty for dump and
// clear, and Execute reads `value` only for Set.
struct Command {
  enum class Verb { Get, Set, Delete, Dump, Clear } verb;
  std::string key;
  eng::StoredValue value;  // for Set
};

// Why the words are not a command, with the usage.
struct UsageError {
  std::string message;
};

UsageError Usage(const std::string& problem) { return {problem + "; " + kUsage}; }

// The whole word must be consumed, so "12x" is refused because parsing stops at the x, and
// "2147483648" because it overflows. A minus sign is accepted, but a leading plus or space is not.
std::optional<int32_t> ParseInt(std::string_view word) {
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, 10);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// Same whole-word rule as ParseInt. The general format takes both "0.5" and "1e3", and also "inf"
// and "nan", which is why FloatJson has to cope with them. "1e39" is out of range for a float and
// gives nullopt.
std::optional<float> ParseFloat(std::string_view word) {
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// Checks words and types without touching a store, so a malformed command changes nothing. Both
// entry points go through here before Execute.
std::variant<Command, UsageError> Parse(const std::vector<std::string>& words) {
  using Verb = Command::Verb;
  if (words.empty()) return Usage("prefs: no command given");
  const std::string& verb = words[0];
  // Must follow the empty check: with no words the unsigned subtraction would wrap round.
  const size_t args = words.size() - 1;
  if (verb == "dump" || verb == "clear") {
    if (args != 0) return Usage("prefs " + verb + ": takes no arguments");
    return Command{verb == "dump" ? Verb::Dump : Verb::Clear, {}, {}};
  }
  if (verb == "get" || verb == "delete") {
    if (args != 1) return Usage("prefs " + verb + ": takes exactly one key");
    return Command{verb == "get" ? Verb::Get : Verb::Delete, words[1], {}};
  }
  if (verb == "set") {
    if (args != 3) return Usage("prefs set: takes a key, a type and a value");
    const std::string& type = words[2];
    const std::string& word = words[3];
    // The key is taken as it stands; the type word alone decides which alternative `value` ends up
    // holding, so `set k string 5` stores the text "5" and not a number.
    Command c{Verb::Set, words[1], {}};
    if (type == "int") {
      const auto v = ParseInt(word);
      if (!v) return Usage("prefs set: '" + word + "' is not a 32-bit decimal integer");
      c.value = *v;
    } else if (type == "float") {
      const auto v = ParseFloat(word);
      if (!v) return Usage("prefs set: '" + word + "' is not a decimal number within the range of a 32-bit float");
      c.value = *v;
    } else if (type == "string") {
      c.value = word;
    } else {
      return Usage("prefs set: unknown type '" + type + "'");
    }
    return c;
  }
  return Usage("prefs: unknown command '" + verb + "'");
}

// JSON has no notation for NaN or infinity, and the library would print them as null, so they go
// out as texts. Other floats widen to double, so 0.1f prints as 0.10000000149011612.
json FloatJson(float f) {
  if (std::isnan(f)) return "nan";
  if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
  return static_cast<double>(f);
}

// The type travels with the value, so the integer 1 and the text "1" stay distinct in the answer.
// A value holding none of the three types becomes JSON null.
json ValueJson(const eng::StoredValue& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return {{"type", "int"}, {"value", *i}};
  if (auto* f = std::get_if<float>(&v)) return {{"type", "float"}, {"value", FloatJson(*f)}};
  if (auto* s = std::get_if<std::string>(&v)) return {{"type", "string"}, {"value", *s}};
  return nullptr;
}

PrefsResult Refused(const std::string& what) {
  return {false, nullptr, "prefs: the settings store refused to " + what + " (see the log)"};
}

PrefsResult Execute(eng::SettingsStore& store, const Command& c) {
  using Verb = Command::Verb;
  switch (c.verb) {
    case Verb::Get:
      return {true, ValueJson(store.Get(c.key)), {}};
    case Verb::Set: {
      // Stays false unless a setter reports success, so a value matching no alternative is also
      // answered as refused.
      bool written = false;
      if (auto* i = std::get_if<int32_t>(&c.value)) written = store.SetInt(c.key, *i);
      if (auto* f = std::get_if<float>(&c.value)) written = store.SetFloat(c.key, *f);
      if (auto* s = std::get_if<std::string>(&c.value)) written = store.SetText(c.key, *s);
      if (!written) return Refused("write '" + c.key + "'");
      return {true, true, {}};
    }
    case Verb::Delete:
      if (!store.Delete(c.key)) return Refused("delete '" + c.key + "'");
      return {true, true, {}};
    case Verb::Dump: {
      // Starting from an object makes an empty store print {} instead of null.
      json all = json::object();
      for (const std::string& key : store.Keys()) all[key] = ValueJson(store.Get(key));
      return {true, std::move(all), {}};
    }
    case Verb::Clear:
      if (!store.Clear()) return Refused("clear");
      return {true, true, {}};
  }
  return {false, nullptr, kUsage};
}

}  // namespace

// Reports usage errors and store refusals alike through `ok` and the error text; the exit codes
// belong to RunPrefsCli.
PrefsResult RunPrefsCommand(eng::SettingsStore& store, const std::vector<std::string>& words) {
  auto parsed = Parse(words);
  if (auto* bad = std::get_if<UsageError>(&parsed)) return {false, nullptr, bad->message};
  return Execute(store, std::get<Command>(parsed));
}

// `argv` starts at the word after `prefs`. Returns 0 on success, 1 when the store cannot be
// located, opened or changed, and 2 for a usage error.
int RunPrefsCli(int argc, char** argv, std::ostream& out, std::ostream& err) {
  constexpr const char* kCliUsage = "usage: zevdrive prefs <command> [--store PATH]";
  std::vector<std::string> words;
  std::optional<std::string> storePath;
  for (int i = 0; i < argc; ++i) {
    const std::string_view word = argv[i];
    std::optional<std::string> given;
    if (word == "--store") {
      if (i + 1 == argc) {
        err << "prefs: --store needs a path\n" << kCliUsage << '\n';
        return 2;
      }
      given = argv[++i];
    } else if (word.starts_with("--store=")) {
      // 8 is the length of "--store=", so "--store=a/b" leaves "a/b".
      given = std::string(word.substr(8));
    } else {
      // Other words keep their order, so --store may stand before, between or after them.
      words.emplace_back(word);
      continue;
    }
    if (storePath) {
      err << "prefs: --store given twice\n" << kCliUsage << '\n';
      return 2;
    }
    // Empty would silently mean the player's own profile; "--…" is an option, not a file to create.
    if (given->empty() || given->starts_with("--")) {
      err << "prefs: --store needs a path, got \"" << *given << "\"\n" << kCliUsage << '\n';
      return 2;
    }
    storePath = std::move(given);
  }

  // Parsed before the store is opened, so a mistyped command never opens or creates one.
  auto parsed = Parse(words);
  if (auto* bad = std::get_if<UsageError>(&parsed)) {
    err << bad->message << '\n' << kCliUsage << '\n';
    return 2;
  }
  const std::string path = storePath ? *storePath : eng::DefaultSettingsStorePath();
  if (path.empty()) {
    err << "prefs: no home folder to keep the settings store in; give one with --store PATH\n";
    return 1;
  }
  auto store = eng::OpenDurableSettingsStore(path);
  if (!store) {
    err << "prefs: cannot open the settings store at " << path << " (see the log)\n";
    return 1;
  }
  const PrefsResult result = Execute(*store, std::get<Command>(parsed));
  if (!result.ok) {
    err << result.error << '\n';
    return 1;
  }
  // Indent -1 keeps the answer on one line. Stored text that is not valid UTF-8 gets replacement
  // characters; the default handler would throw instead.
  out << result.value.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
  return 0;
}
