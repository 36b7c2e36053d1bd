// The settings store contract, run against the memory and the durable backend, and the durable
// store's own promises: reopening, moving unreadable files aside, refusing what it cannot keep.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/settings_store.h"
#include "support/test_support.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the build tree, removed with its contents.
class TempFolder {
public:
  // mkdtemp replaces the XXXXXX in place with a unique suffix, so it needs a writable buffer and
  // the final name is known only afterwards. A constructor cannot use gtest's fatal assertions,
  // hence the exception.
  TempFolder() {
    const fs::path root = fs::path(ZEV_TEST_BINARY_DIR) / "test-tmp";
    fs::create_directories(root);
    std::string pattern = (root / "settings-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
  }
  ~TempFolder() {
    // The overload taking an error code reports failure without throwing, which matters in a
    // destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // A copy would delete the folder while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
  fs::path path_;
};

// A missing file yields a marker text holding its path, not an empty string, so a comparison tells
// it from an empty file and the failure message shows which file was absent.
std::string ReadBytes(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return "<no file " + path + ">";
  std::string bytes(size, '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
  return bytes;
}
void WriteBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the caller opens the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs SQL over a connection of its own, beside any store open on the same file. The assertion
// comes last because a fatal failure returns at once and would skip the clean-up. Being fatal only
// for this function, it leaves the caller running.
void RunSql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  const int opened = sqlite3_open(path.c_str(), &db);
  char* message = nullptr;
  const int rc = opened == SQLITE_OK ? sqlite3_exec(db, sql, nullptr, nullptr, &message) : opened;
  // Copied before sqlite3_free releases the message. If opening failed there is no message, and
  // the text comes from the result code.
  const std::string why = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  // sqlite3_open usually hands back a handle even when it fails, so it is closed in both cases;
  // closing null does nothing.
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << why;
}

// All parts must occur in one and the same line of the given level; parts spread over several
// lines do not count.
bool LogHas(const LogCapture& capture, LogLevel level, const std::vector<std::string>& parts) {
  for (const LogLine& line : capture.Lines()) {
    if (line.level != level) continue;
    bool all = true;
    for (const std::string& part : parts) all = all && line.message.find(part) != std::string::npos;
    if (all) return true;
  }
  return false;
}

// Equality that tells floats apart by their bits, so -0.0f and 0.0f differ and NaN equals itself.
bool Same(const StoredValue& a, const StoredValue& b) {
  // Different kinds are never equal, so int 5 and float 5.0 differ. This check also guarantees
  // that the std::get below finds a float.
  if (a.index() != b.index()) return false;
  if (auto* f = std::get_if<float>(&a)) return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
  return a == b;
}

std::string Show(const StoredValue& v) {
  std::ostringstream out;
  if (std::holds_alternative<std::monostate>(v)) out << "(absent)";
  if (auto* i = std::get_if<int32_t>(&v)) out << "int " << *i;
  // The bits are printed as well because values that Same tells apart, such as two different NaNs,
  // can look alike as text.
  if (auto* f = std::get_if<float>(&v)) out << "float " << *f << " (bits 0x" << std::hex << std::bit_cast<uint32_t>(*f) << ")";
  if (auto* s = std::get_if<std::string>(&v)) out << "text \"" << *s << "\"";
  return out.str();
}

// Picks the setter from the kind the variant holds. The absent value has no setter and gives
// false, as a refused write does.
bool Put(SettingsStore& store, std::string_view key, const StoredValue& value) {
  if (auto* i = std::get_if<int32_t>(&value)) return store.SetInt(key, *i);
  if (auto* f = std::get_if<float>(&value)) return store.SetFloat(key, *f);
  if (auto* s = std::get_if<std::string>(&value)) return store.SetText(key, *s);
  return false;
}

// ---- The contract, for every backend ----

struct MemoryBackend {
  std::unique_ptr<SettingsStore> store = std::make_unique<MemorySettingsStore>();
  void Reopen() {}  // a memory store lives as long as the object
};

// Member order matters: the path needs the folder and the store needs the path. Destruction runs
// in reverse, so the store is closed before its folder is removed.
struct DurableBackend {
  TempFolder folder;
  std::string path = folder.Path("settings.db");
  std::unique_ptr<SettingsStore> store = OpenDurableSettingsStore(path);
  void Reopen() {
    // The old store is closed first. Assigning directly would open the second store while the
    // first still held the file.
    store.reset();
    store = OpenDurableSettingsStore(path);
  }
};

template <class Backend>
class SettingsStoreContract : public testing::Test {
protected:
  // A fatal failure here keeps the test body from running, so Store never dereferences null at the
  // start of a test.
  void SetUp() override { ASSERT_NE(backend_.store, nullptr); }
  // Tests should call this each time instead of keeping the reference, because Reopen on the
  // durable backend destroys the store it refers to.
  SettingsStore& Store() { return *backend_.store; }

  // Runs `check` on the store as written, then again on the store reopened from its file (for the
  // durable backend), so that every case also proves what the file kept.
  void NowAndAfterReopen(const std::function<void()>& check) {
    {
      SCOPED_TRACE("as written");
      check();
    }
    backend_.Reopen();
    // Returns before the second check could use a store that failed to reopen.
    ASSERT_NE(backend_.store, nullptr);
    SCOPED_TRACE("after reopening");
    check();
  }

private:
  Backend backend_;
};

class BackendNames {
public:
  template <class T>
  static std::string GetName(int) {
    // Everything that is not the memory backend is called "Durable", so a further backend needs
    // its own branch here.
    return std::is_same_v<T, MemoryBackend> ? "Memory" : "Durable";
  }
};
using Backends = testing::Types<MemoryBackend, DurableBackend>;
// Each TYPED_TEST below runs once per backend. Their bodies write this-> because the fixture's
// base depends on the template parameter.
TYPED_TEST_SUITE(SettingsStoreContract, Backends, BackendNames);

TYPED_TEST(SettingsStoreContract, KeepsEveryKindExactly) {
  using F = std::numeric_limits<float>;
  // Values at the edges of each kind: the int limits, a zero whose sign lives only in its bits,
  // denormals, infinities, text with quotes and SQL in it, and an empty key, which is a valid key
  // like the others.
  const std::vector<std::pair<std::string, StoredValue>> cases = {
      {"int.zero", int32_t{0}},
      {"int.min", std::numeric_limits<int32_t>::min()},
      {"int.max", std::numeric_limits<int32_t>::max()},
      {"int.minus_one", int32_t{-1}},
      {"float.minus_zero", -0.0f},
      {"float.smallest_denormal", F::denorm_min()},
      {"float.largest_denormal", std::bit_cast<float>(uint32_t{0x007fffff})},
      {"float.max", F::max()},
      {"float.lowest", F::lowest()},
      {"float.infinity", F::infinity()},
      {"float.minus_infinity", -F::infinity()},
      {"float.third", 1.0f / 3.0f},
      {"text.quotes", std::string("it's \"fast\"'); DROP TABLE settings; --")},
      {"text.utf8", std::string("Zo\u00eb drives \u6771\u4eac \U0001F697")},
      {"text.empty", std::string()},
      {"text.long", std::string(100000, 'x')},
      {"key with 'quotes' and \"more\"", int32_t{7}},
      {"", std::string("the empty key")},
  };
  for (const auto& [key, value] : cases) ASSERT_TRUE(Put(this->Store(), key, value)) << key;
  // A view with no storage at all must still store an empty text, not "nothing".
  ASSERT_TRUE(this->Store().SetText("text.null_view", std::string_view{}));

  this->NowAndAfterReopen([&] {
    for (const auto& [key, value] : cases) {
      const StoredValue got = this->Store().Get(key);
      EXPECT_TRUE(Same(got, value)) << "key '" << key << "': got " << Show(got) << ", want " << Show(value);
    }
    EXPECT_TRUE(Same(this->Store().Get("text.null_view"), std::string()));
    // The 18 cases plus "text.null_view" make 19 keys. An extra entry, or two keys folded into
    // one, would show here.
    EXPECT_EQ(this->Store().Keys().size(), cases.size() + 1);
  });
}

TYPED_TEST(SettingsStoreContract, KeepsNaN) {
  ASSERT_TRUE(this->Store().SetFloat("nan", std::numeric_limits<float>::quiet_NaN()));
  // SQLite turns a NaN bound as a REAL into NULL, so this value is easily lost. The default of 1.0
  // would then come back and fail the check. Only being NaN is tested, not the exact bits.
  this->NowAndAfterReopen([&] { EXPECT_TRUE(std::isnan(this->Store().GetFloat("nan", 1.0f))); });
}

TYPED_TEST(SettingsStoreContract, OverwriteReplacesValueAndKind) {
  const std::vector<std::pair<StoredValue, StoredValue>> cases = {
      {int32_t{5}, 2.5f},
      {2.5f, std::string("text")},
      {std::string("text"), int32_t{-9}},
      {int32_t{5}, int32_t{6}},
      {std::string("long text"), std::string()},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string key = "key" + std::to_string(i);
    ASSERT_TRUE(Put(this->Store(), key, cases[i].first));
    // The second write must replace the kind along with the value, for example int 5 becoming
    // float 2.5.
    ASSERT_TRUE(Put(this->Store(), key, cases[i].second));
  }
  this->NowAndAfterReopen([&] {
    for (size_t i = 0; i < cases.size(); ++i) {
      const StoredValue got = this->Store().Get("key" + std::to_string(i));
      EXPECT_TRUE(Same(got, cases[i].second)) << "case " << i << ": got " << Show(got);
    }
    // One key per case: an overwrite must not leave a second entry for the old kind.
    EXPECT_EQ(this->Store().Keys().size(), cases.size());
  });
}

TYPED_TEST(SettingsStoreContract, AbsentOrOtherKindGivesTheCallersDefault) {
  ASSERT_TRUE(this->Store().SetInt("i", 5));
  ASSERT_TRUE(this->Store().SetFloat("f", 1.5f));
  ASSERT_TRUE(this->Store().SetText("t", "x"));
  struct Case {
    const char* key;
    int32_t wantInt;
    float wantFloat;
    const char* wantText;
  };
  // Nothing is converted between kinds: "i" holds 5, yet reading it as a float gives the default
  // 7.5, not 5.0. The defaults differ from the stored values, so a fallback cannot be mistaken for
  // a hit.
  const Case cases[] = {
      {"absent", 77, 7.5f, "fallback"},
      {"i", 5, 7.5f, "fallback"},
      {"f", 77, 1.5f, "fallback"},
      {"t", 77, 7.5f, "x"},
  };
  this->NowAndAfterReopen([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.key);
      EXPECT_EQ(this->Store().GetInt(c.key, 77), c.wantInt);
      EXPECT_EQ(this->Store().GetFloat(c.key, 7.5f), c.wantFloat);
      EXPECT_EQ(this->Store().GetText(c.key, "fallback"), c.wantText);
    }
    EXPECT_FALSE(this->Store().Has("absent"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(this->Store().Get("absent")));
  });
}

TYPED_TEST(SettingsStoreContract, DeleteClearAndSortedKeys) {
  for (const char* key : {"b", "a", "c", "a.b", "B"}) ASSERT_TRUE(this->Store().SetInt(key, 1));
  EXPECT_TRUE(this->Store().Delete("a"));
  // Deleting an absent key counts as success.
  EXPECT_TRUE(this->Store().Delete("never there"));
  this->NowAndAfterReopen([&] {
    EXPECT_FALSE(this->Store().Has("a"));
    EXPECT_TRUE(this->Store().Has("a.b"));
    // Keys sort by byte value, so the capital "B" comes before the lower-case ones. "a.b" survives
    // the deletion of "a" because keys match whole, not by prefix.
    EXPECT_EQ(this->Store().Keys(), (std::vector<std::string>{"B", "a.b", "b", "c"}));
  });

  EXPECT_TRUE(this->Store().Clear());
  // Writing after Clear shows that the store stays usable, and the reopened check shows that the
  // old keys are gone from the file too.
  EXPECT_TRUE(this->Store().SetInt("after", 3));
  this->NowAndAfterReopen([&] { EXPECT_EQ(this->Store().Keys(), std::vector<std::string>{"after"}); });
}

// ---- The durable store ----

std::string RandomBytes(size_t count, uint32_t seed) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
  return bytes;
}

struct BrokenFile {
  const char* name;
  // Puts the unusable file at the given path. It may fail with a fatal assertion, which the caller
  // has to look for.
  std::function<void(const std::string& path)> make;
};

TEST(DurableSettingsStore, MovesAnUnreadableFileAsideAndStartsAfresh) {
  const BrokenFile cases[] = {
      {"random bytes", [](const std::string& p) { WriteBytes(p, RandomBytes(8192, 1)); }},
      {"text file", [](const std::string& p) { WriteBytes(p, "volume=0.8\nplayer=Zo\u00eb\n"); }},
      {"another program's database",
       [](const std::string& p) { RunSql(p, "CREATE TABLE laps(track TEXT, seconds REAL); INSERT INTO laps VALUES('a', 61.5);"); }},
      {"settings table of another shape",
       [](const std::string& p) { RunSql(p, "CREATE TABLE settings(key TEXT PRIMARY KEY, value); INSERT INTO settings VALUES('k', 1);"); }},
      {"damaged store",
       [](const std::string& p) {
         {
           // The inner scope closes this store before its file is read and damaged, so the bytes
           // below are those of a finished database.
           auto store = OpenDurableSettingsStore(p);
           ASSERT_NE(store, nullptr);
           for (int i = 0; i < 50; ++i) ASSERT_TRUE(store->SetText("key" + std::to_string(i), "value"));
         }
         std::string bytes = ReadBytes(p);
         // Guarantees that the 4096 bytes from offset 4096 exist before they are overwritten.
         ASSERT_GE(bytes.size(), 8192u);
         // Page 2 holds the settings table; the header on page 1 stays valid.
         const std::string garbage = RandomBytes(4096, 2);
         bytes.replace(4096, 4096, garbage);
         WriteBytes(p, bytes);
       }},
  };
  for (const BrokenFile& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.Path("settings.db");
    c.make(path);
    // A fatal assertion inside make leaves only that function, so the test has to stop itself
    // here.
    if (testing::Test::HasFatalFailure()) return;
    // Read before opening, because opening moves the file away.
    const std::string original = ReadBytes(path);

    LogCapture capture;
    auto store = OpenDurableSettingsStore(path);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->Keys().empty());
    EXPECT_TRUE(store->SetInt("fresh", 1));
    EXPECT_EQ(ReadBytes(path + ".broken-1"), original);
    // The trailing space matters: path is also the beginning of the ".broken-1" name, so without
    // it a line naming only the new file would satisfy both parts.
    EXPECT_TRUE(LogHas(capture, LogLevel::Error, {path + " ", path + ".broken-1"}));

    store.reset();
    store = OpenDurableSettingsStore(path);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("fresh"), 1);
    // The fresh store must be recognised on the second opening. Were it judged broken as well, it
    // would have been moved to number 2.
    EXPECT_FALSE(fs::exists(path + ".broken-2"));
  }
}

TEST(DurableSettingsStore, NeverOverwritesAnEarlierBrokenFile) {
  TempFolder folder;
  const std::string path = folder.Path("settings.db");
  // A stray companion makes its number taken as well.
  WriteBytes(path + ".broken-2-wal", "stray");
  // The first garbage goes to number 1. Number 2 is taken by the stray companion, so the second
  // goes to 3 and the third to 4.
  const std::string generations[] = {"first garbage", "second garbage", "third garbage"};
  for (const std::string& garbage : generations) {
    WriteBytes(path, garbage);
    // The returned store is a temporary and is closed within this statement, before the next round
    // overwrites the file.
    ASSERT_NE(OpenDurableSettingsStore(path), nullptr);
  }
  EXPECT_EQ(ReadBytes(path + ".broken-1"), generations[0]);
  // A database placed at this name would be paired with the stray "-wal" file, since SQLite finds
  // a log by adding that suffix to the database's name.
  EXPECT_FALSE(fs::exists(path + ".broken-2"));
  EXPECT_EQ(ReadBytes(path + ".broken-2-wal"), "stray");
  EXPECT_EQ(ReadBytes(path + ".broken-3"), generations[1]);
  EXPECT_EQ(ReadBytes(path + ".broken-4"), generations[2]);
}

TEST(DurableSettingsStore, CompanionFilesMoveWithTheBrokenFile) {
  TempFolder folder;
  const std::string path = folder.Path("settings.db");
  // Three different contents, so that a swapped or missing file shows in the comparisons below.
  WriteBytes(path, "not a database");
  WriteBytes(path + "-wal", "its log");
  WriteBytes(path + "-shm", "its index");
  ASSERT_NE(OpenDurableSettingsStore(path), nullptr);
  EXPECT_EQ(ReadBytes(path + ".broken-1"), "not a database");
  // The suffix goes after the new number, which keeps the moved log and index matched to the moved
  // database by SQLite's naming.
  EXPECT_EQ(ReadBytes(path + ".broken-1-wal"), "its log");
  EXPECT_EQ(ReadBytes(path + ".broken-1-shm"), "its index");
}

TEST(DurableSettingsStore, ReturnsNullWhereNoStoreCanBeMade) {
  TempFolder folder;
  WriteBytes(folder.Path("plain-file"), "x");
  fs::create_directory(folder.Path("a-folder"));
  // These paths cannot hold a store file: a folder cannot be made below a plain file, a folder
  // cannot be opened as a database, and SQLite itself would take an empty name as a request for a
  // temporary database.
  const std::pair<const char*, std::string> cases[] = {
      {"folder below a plain file", folder.Path("plain-file") + "/zevdrive/settings.db"},
      {"path is a folder", folder.Path("a-folder")},
      {"empty path", ""},
  };
  for (const auto& [name, path] : cases) {
    SCOPED_TRACE(name);
    LogCapture capture;
    EXPECT_EQ(OpenDurableSettingsStore(path), nullptr);
    EXPECT_GE(capture.Count(LogLevel::Error), 1u);
  }
  // What is there is left alone.
  EXPECT_TRUE(fs::is_directory(folder.Path("a-folder")));
  // Failing to open is not enough to move something aside; a folder in the way must keep its name.
  EXPECT_FALSE(fs::exists(folder.Path("a-folder.broken-1")));
  EXPECT_EQ(ReadBytes(folder.Path("plain-file")), "x");
}

TEST(DurableSettingsStore, AStoreLockedByAnotherProgramIsNotMovedAside) {
  TempFolder folder;
  const std::string path = folder.Path("settings.db");
  {
    auto store = OpenDurableSettingsStore(path);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->SetInt("kept", 1));
  }
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
  // In WAL mode BEGIN EXCLUSIVE alone would still let other connections read. The exclusive
  // locking mode shuts them out as well.
  ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);

  // A locked store is intact, so opening must fail without treating it as broken. Moving it would
  // take the file away from the program using it.
  EXPECT_EQ(OpenDurableSettingsStore(path), nullptr);
  EXPECT_FALSE(fs::exists(path + ".broken-1"));

  sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  // In exclusive locking mode the lock outlives the COMMIT, so closing the connection is what lets
  // the store open again.
  sqlite3_close(holder);
  auto store = OpenDurableSettingsStore(path);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->GetInt("kept"), 1);
}

TEST(DurableSettingsStore, AWriteSQLiteRefusesChangesNothingAndSaysWhy) {
  TempFolder folder;
  const std::string path = folder.Path("settings.db");
  auto store = OpenDurableSettingsStore(path);
  ASSERT_NE(store, nullptr);
  // Both values are written before the triggers exist; afterwards "guarded" can no longer be
  // inserted or deleted.
  ASSERT_TRUE(store->SetInt("guarded", 1));
  ASSERT_TRUE(store->SetInt("other", 2));
  // Another connection makes every change of "guarded" fail inside SQLite.
  RunSql(path,
         "CREATE TRIGGER refuse_insert BEFORE INSERT ON settings WHEN NEW.key = 'guarded' "
         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"
         "CREATE TRIGGER refuse_delete BEFORE DELETE ON settings WHEN OLD.key = 'guarded' "
         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");

  // Every way to change the store, each run against the same open store, so a refused write must
  // also leave it fit for the next one.
  const std::pair<const char*, std::function<bool(SettingsStore&)>> writes[] = {
      {"SetInt", [](SettingsStore& s) { return s.SetInt("guarded", 5); }},
      {"SetFloat", [](SettingsStore& s) { return s.SetFloat("guarded", 5.0f); }},
      {"SetText", [](SettingsStore& s) { return s.SetText("guarded", "five"); }},
      {"Delete", [](SettingsStore& s) { return s.Delete("guarded"); }},
      {"Clear", [](SettingsStore& s) { return s.Clear(); }},
  };
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    LogCapture capture;
    EXPECT_FALSE(write(*store));
    EXPECT_TRUE(Same(store->Get("guarded"), int32_t{1}));
    // This matters most for Clear, which must be all or nothing: "other" has no trigger guarding
    // it, yet it has to survive when "guarded" stops the clearing.
    EXPECT_EQ(store->GetInt("other"), 2);
    // Clear concerns no single key, so its error must name the store's file; the others must name
    // the key in quotes.
    const std::string keyPart = std::string(name) == "Clear" ? path : "'guarded'";
    EXPECT_TRUE(LogHas(capture, LogLevel::Error, {keyPart, "refused by the test"}));
  }
  store.reset();
  store = OpenDurableSettingsStore(path);
  ASSERT_NE(store, nullptr);
  // The reopened file agrees with what the open store reported, and the added triggers do not make
  // it count as a broken store.
  EXPECT_EQ(store->Keys(), (std::vector<std::string>{"guarded", "other"}));
  EXPECT_EQ(store->GetInt("guarded"), 1);
}

using testsupport::ScopedEnv;

TEST(DefaultSettingsStorePath, FollowsXdgDataHomeElseHome) {
  TempFolder folder;
  const std::string home = folder.Path("home");
  const std::string data = folder.Path("data");
  const std::string fromHome = home + "/.local/share/zevdrive/settings.db";
  // The first member is the value of XDG_DATA_HOME, with nullopt for a variable that is not set.
  // An empty value must act like an unset one, and a trailing slash must not end up doubled.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {data, data + "/zevdrive/settings.db"},
      {data + "/", data + "/zevdrive/settings.db"},
      {std::string("relative/data"), fromHome},  // relative values are invalid and ignored
      {std::string(), fromHome},
      {std::nullopt, fromHome},
  };
  // Points HOME into the temporary folder, so the cases that fall back to it create nothing in the
  // real home.
  ScopedEnv homeEnv("HOME", home);
  for (const auto& [xdg, want] : cases) {
    SCOPED_TRACE(xdg.value_or("(unset)"));
    ScopedEnv xdgEnv("XDG_DATA_HOME", xdg);
    EXPECT_EQ(DefaultSettingsStorePath(), want);
    // The call must also create the folder for the store, not just name it; nothing else in this
    // test makes it.
    EXPECT_TRUE(fs::is_directory(fs::path(want).parent_path()));
  }
}

}  // namespace
}  // namespace eng
