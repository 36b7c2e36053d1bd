// The prefs commands against a memory store, and `zevdrive prefs` against a store file.
#include "prefs_commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/reflect_codec.h"
#include "engine/settings_store.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Drives the prefs commands at two levels: RunPrefsCommand on a memory store, where the result is
// compared as a JSON value or an error text, and RunPrefsCli on a store file in a temporary
// folder, where the exit code and both output streams are checked. Tables of steps run in order on
// one store, so a row can depend on the rows before it. The command-line tests look at the file
// again, through another run or by opening it directly, to show that changes outlive the call.
TEST(PrefsCommand, AnswersEachCommandInJson) {
  struct Step {
    std::vector<std::string> words;
    const char* want;
  };
  // The values show how kinds map to JSON. 0.1 is stored as the nearest float, which widened to
  // double prints as 0.10000000149011612. JSON has no number for infinity or NaN, so they come
  // back as strings under the float type. Deleting a key that is already gone still answers true.
  const Step steps[] = {
      {{"get", "speed"}, "null"},
      {{"set", "speed", "int", "42"}, "true"},
      {{"get", "speed"}, R"({"type":"int","value":42})"},
      {{"set", "speed", "int", "-2147483648"}, "true"},
      {{"get", "speed"}, R"({"type":"int","value":-2147483648})"},
      {{"set", "volume", "float", "0.1"}, "true"},
      {{"get", "volume"}, R"({"type":"float","value":0.10000000149011612})"},
      {{"set", "name", "string", "Zo\u00eb \"fast\" 'one'"}, "true"},
      {{"get", "name"}, R"({"type":"string","value":"Zo\u00eb \"fast\" 'one'"})"},
      {{"set", "blank", "string", ""}, "true"},
      {{"set", "hot", "float", "inf"}, "true"},
      {{"set", "cold", "float", "-inf"}, "true"},
      {{"set", "odd", "float", "nan"}, "true"},
      {{"get", "hot"}, R"({"type":"float","value":"inf"})"},
      {{"get", "odd"}, R"({"type":"float","value":"nan"})"},
      {{"set", "speed", "string", "12"}, "true"},  // another kind replaces the int
      {{"dump"},
       R"({"blank":{"type":"string","value":""},
           "cold":{"type":"float","value":"-inf"},
           "hot":{"type":"float","value":"inf"},
           "name":{"type":"string","value":"Zo\u00eb \"fast\" 'one'"},
           "odd":{"type":"float","value":"nan"},
           "speed":{"type":"string","value":"12"},
           "volume":{"type":"float","value":0.10000000149011612}})"},
      {{"delete", "speed"}, "true"},
      {{"delete", "speed"}, "true"},
      {{"get", "speed"}, "null"},
      {{"clear"}, "true"},
      {{"dump"}, "{}"},
  };
  eng::MemorySettingsStore store;
  for (const Step& step : steps) {
    const std::string said = testing::PrintToString(step.words);
    SCOPED_TRACE(said);
    const PrefsResult r = RunPrefsCommand(store, step.words);
    // Stops at the first failed step, because later rows read what earlier ones stored.
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value, json::parse(step.want));
    EXPECT_TRUE(r.error.empty());
  }
}

TEST(PrefsCommand, WrongWordsNameTheUsageAndChangeNothing) {
  // Either the word count or the value is wrong. 2147483648 and -2147483649 lie one past the ends
  // of a 32-bit int, and 1e39 is above the largest float, about 3.4e38. A number must fill the
  // whole word in plain decimal, so a leading space, a suffix or a hex form is refused.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"get"},
      {"get", "a", "b"},
      {"delete"},
      {"dump", "extra"},
      {"clear", "extra"},
      {"set", "k"},
      {"set", "k", "int"},
      {"set", "k", "string", "two", "words"},
      {"set", "k", "bool", "1"},
      {"set", "k", "int", "2147483648"},
      {"set", "k", "int", "-2147483649"},
      {"set", "k", "int", "12abc"},
      {"set", "k", "int", "1.5"},
      {"set", "k", "int", " 5"},
      {"set", "k", "int", "0x10"},
      {"set", "k", "int", ""},
      {"set", "k", "float", "1e39"},
      {"set", "k", "float", "fast"},
      {"set", "k", "float", "1.5f"},
      {"set", "k", "float", "0x1p3"},
      {"set", "k", "float", ""},
  };
  eng::MemorySettingsStore store;
  // One known entry makes damage visible: a refused command that still cleared the store, or wrote
  // "k", would change the key list.
  ASSERT_TRUE(store.SetInt("keep", 1));
  for (const auto& words : cases) {
    SCOPED_TRACE(testing::PrintToString(words));
    const PrefsResult r = RunPrefsCommand(store, words);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.value.is_null());
    EXPECT_NE(r.error.find("usage: prefs"), std::string::npos) << r.error;
    EXPECT_EQ(store.Keys(), std::vector<std::string>{"keep"});
    EXPECT_EQ(store.GetInt("keep"), 1);
  }
}

TEST(PrefsCommand, ARefusedWriteIsAnErrorNamingTheKey) {
  eng::MemorySettingsStore store;
  ASSERT_TRUE(store.SetInt("speed", 1));
  // Switched on only after the first value is stored, since that write has to succeed.
  store.FailWrites(true);
  const std::vector<std::vector<std::string>> cases = {
      {"set", "speed", "int", "2"}, {"set", "speed", "float", "2"}, {"set", "speed", "string", "2"},
      {"delete", "speed"},          {"clear"},
  };
  for (const auto& words : cases) {
    SCOPED_TRACE(testing::PrintToString(words));
    const PrefsResult r = RunPrefsCommand(store, words);
    EXPECT_FALSE(r.ok);
    // The words are correct here, so the message must not send the user to the usage text.
    EXPECT_EQ(r.error.find("usage"), std::string::npos) << r.error;
    // `clear` takes no key, so there is none to name in its error.
    if (words[0] != "clear") {
      EXPECT_NE(r.error.find("'speed'"), std::string::npos) << r.error;
    }
  }
  EXPECT_EQ(store.GetInt("speed"), 1);
}

TEST(PrefsCommand, PrintedFloatsComeBackBitForBit) {
  using F = std::numeric_limits<float>;
  // Covers the edges of the format: negative zero, the smallest and largest subnormals (0x007fffff
  // is the latter), and the smallest and largest normal values. 16777217 needs 25 significant
  // bits, one more than a float has, so it is already rounded to 16777216 here.
  const float cases[] = {0.1f, 1.0f / 3.0f, -0.0f, F::denorm_min(), std::bit_cast<float>(uint32_t{0x007fffff}),
                         F::min(), F::max(), F::lowest(), 16777217.0f, 3.14159265f};
  for (const float f : cases) {
    SCOPED_TRACE(testing::Message() << "bits 0x" << std::hex << std::bit_cast<uint32_t>(f));
    eng::MemorySettingsStore store;
    ASSERT_TRUE(store.SetFloat("f", f));
    const std::string printed = RunPrefsCommand(store, {"get", "f"}).value.dump();
    // Read back as a reader of the JSON would: a double, narrowed.
    const auto reread = static_cast<float>(json::parse(printed)["value"].get<double>());
    // Compares bits because -0.0 == 0.0 holds for floats and would hide a lost sign.
    EXPECT_EQ(std::bit_cast<uint32_t>(reread), std::bit_cast<uint32_t>(f)) << printed;
    // And the printed number, fed back to `set`, stores the same float.
    const std::string number = json::parse(printed)["value"].dump();
    ASSERT_TRUE(RunPrefsCommand(store, {"set", "g", "float", number}).ok) << number;
    EXPECT_EQ(std::bit_cast<uint32_t>(store.GetFloat("g")), std::bit_cast<uint32_t>(f)) << number;
  }
}

// ---- The command line ----

class PrefsCli : public testing::Test {
protected:
  void SetUp() override {
    const fs::path root = fs::path(ZEV_TEST_BINARY_DIR) / "test-tmp";
    fs::create_directories(root);
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string, and
    // afterwards it holds the real folder name. The parent folder has to exist first.
    std::string pattern = (root / "prefs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // Only the path is chosen here. The file does not exist until a command opens the store, which
    // the usage-error test relies on.
    storePath_ = (folder_ / "settings.db").string();
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code form keeps a failed clean-up from throwing out of TearDown.
    fs::remove_all(folder_, ignored);
  }

  struct Run {
    int code;
    std::string out;
    std::string err;
  };
  // Takes the words by value because argv points into these strings, which must stay alive and
  // unmoved until RunPrefsCli returns. The list starts with the first prefs word, not a program
  // name.
  static Run Cli(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    std::ostringstream out, err;
    const int code = RunPrefsCli(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
  }
  Run CliOnStore(std::vector<std::string> words) const {
    words.insert(words.end(), {"--store", storePath_});
    return Cli(std::move(words));
  }

  fs::path folder_;
  std::string storePath_;
};

TEST_F(PrefsCli, EachRunKeepsItsChangesInTheStoreFile) {
  struct Step {
    std::vector<std::string> words;
    const char* out;
  };
  // Output is compared as exact text: one compact line with a newline, and the dump's keys in
  // sorted order.
  const Step steps[] = {
      {{"set", "laps", "int", "3"}, "true\n"},
      {{"set", "volume", "float", "0.5"}, "true\n"},
      {{"get", "laps"}, "{\"type\":\"int\",\"value\":3}\n"},
      {{"dump"}, "{\"laps\":{\"type\":\"int\",\"value\":3},\"volume\":{\"type\":\"float\",\"value\":0.5}}\n"},
      {{"delete", "laps"}, "true\n"},
      {{"get", "laps"}, "null\n"},
      {{"clear"}, "true\n"},
      {{"dump"}, "{}\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::PrintToString(step.words));
    const Run r = CliOnStore(step.words);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, step.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(PrefsCli, StoreOptionMayComeFirstOrJoined) {
  ASSERT_EQ(Cli({"--store", storePath_, "set", "a", "string", "x"}).code, 0);
  const Run r = Cli({"get", "a", "--store=" + storePath_});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "{\"type\":\"string\",\"value\":\"x\"}\n");
  // Opened through the engine, not the command, so the check does not depend on `get` reading back
  // what `set` wrote.
  auto store = eng::OpenDurableSettingsStore(storePath_);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->GetText("a"), "x");
}

TEST_F(PrefsCli, WrongWordsAreUsageErrorsAndOpenNoStore) {
  const std::vector<std::vector<std::string>> cases = {
      {"--store", storePath_},
      {"bogus", "--store", storePath_},
      {"set", "k", "int", "nine", "--store", storePath_},
      {"dump", "--store"},
      {"dump", "--store", storePath_, "--store", storePath_},
      {"dump", "--store", ""},  // would be the player's own profile
      {"dump", "--store="},
      {"dump", "--store", "--store=" + storePath_},  // an option, not a file to create
  };
  for (const auto& words : cases) {
    SCOPED_TRACE(testing::PrintToString(words));
    const Run r = Cli(words);
    // Code 2 means wrong words; a store that fails to open gives 1, and success gives 0.
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: zevdrive prefs"), std::string::npos) << r.err;
  }
  // Holds only if the words are checked before the store is opened, since opening could already
  // create the file.
  EXPECT_FALSE(fs::exists(storePath_));
}

TEST_F(PrefsCli, AStoreThatCannotBeOpenedIsAFailure) {
  const std::string plainFile = (folder_ / "plain-file").string();
  std::ofstream(plainFile) << "x";
  // The path runs through a regular file, so no folder can exist there, whatever rights the test
  // runs with.
  const Run r = Cli({"dump", "--store", plainFile + "/settings.db"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(plainFile), std::string::npos) << r.err;
}

TEST_F(PrefsCli, WithoutStoreOptionUsesTheDefaultPlace) {
  const char* old = getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer getenv returned.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("XDG_DATA_HOME", folder_.c_str(), 1);
  const Run r = Cli({"set", "where", "string", "default"});
  // Restored before the assertions, because a failed ASSERT leaves the test at once and later
  // tests would inherit the changed variable. A variable that was unset is unset again, not made
  // empty.
  if (saved) {
    setenv("XDG_DATA_HOME", saved->c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  ASSERT_EQ(r.code, 0) << r.err;
  auto store = eng::OpenDurableSettingsStore((folder_ / "zevdrive" / "settings.db").string());
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->GetText("where"), "default");
}

}  // namespace
