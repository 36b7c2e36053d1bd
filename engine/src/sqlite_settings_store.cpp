// The durable settings store: one SQLite file, mirrored in memory so that reads never touch the disk.
//
// Durability: the file runs in WAL mode with synchronous=FULL, so each write is one append to the
// write-ahead log and one fsync before the call returns; a rollback journal with FULL syncs the
// journal, the database and the folder on every write, about five times slower here (0.8 ms against
// 0.15 ms a write). A write that returned survives the process being killed and, as far as the disk
// keeps its fsync promise, a power cut. WAL needs a local file system, which a user's data folder is.
#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/settings_store.h"

namespace eng {
namespace {

// On-disk kind codes of the `kind` column; never renumber them. Floats are kept as the 32-bit
// pattern in an INTEGER (0 .. 2^32-1): a REAL would also round-trip finite values, but SQLite turns
// a NaN into NULL, and the pattern keeps every float exactly, NaN payloads included.
constexpr int kKindInt = 1;
constexpr int kKindFloat = 2;
constexpr int kKindText = 3;

constexpr const char* kCreateTable =
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";

// How long a call waits while another process (the `prefs` command line) holds the file's lock.
constexpr int kBusyTimeoutMs = 1000;

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

struct DbDeleter {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbDeleter>;

std::string ErrnoText() { return std::strerror(errno); }

bool PathExists(const std::string& path) {
  struct stat st;
  // Anything but "no such file" counts as taken: a name we cannot inspect is never overwritten.
  return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// mkdir -p with mode 0700 for the folders it creates (the store is per user). Each new folder's
// entry is synced so that a store created right after survives a power cut with its folder.
bool MakeFolders(const std::string& folder, std::string& why) {
  for (size_t end = 1; end <= folder.size(); ++end) {
    if (end != folder.size() && folder[end] != '/') continue;
    const std::string prefix = folder.substr(0, end);
    if (prefix.back() == '/') continue;
    if (mkdir(prefix.c_str(), 0700) == 0) {
      const size_t slash = prefix.find_last_of('/');
      SyncFolder(slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : prefix.substr(0, slash));
      continue;
    }
    if (errno != EEXIST) {
      why = "cannot create " + prefix + ": " + ErrnoText();
      return false;
    }
    struct stat st;
    if (stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      why = prefix + " exists and is not a folder";
      return false;
    }
  }
  return true;
}

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Renames without ever replacing `to`. False with errno EEXIST when `to` is taken.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // A file system without RENAME_NOREPLACE: a hard link fails on a taken name just the same.
  if (link(from.c_str(), to.c_str()) == 0) return unlink(from.c_str()) == 0;
  if (errno == EEXIST) return false;
  // No hard links either (FAT-like): the caller checked that `to` was free a moment ago.
  if (PathExists(to)) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// The files SQLite keeps beside a database; they belong to it and move with it.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// Moves `path` and its companions to the first free `path.broken-<n>`. On success `moved` is the new
// name of the main file.
bool MoveAside(const std::string& path, std::string& moved, std::string& why) {
  for (int n = 1; n < 100000; ++n) {
    const std::string target = path + ".broken-" + std::to_string(n);
    bool taken = PathExists(target);
    for (const char* c : kCompanions) taken = taken || PathExists(target + c);
    if (taken) continue;
    if (!RenameNoReplace(path, target)) {
      if (errno == EEXIST) continue;
      why = "cannot rename it to " + target + ": " + ErrnoText();
      return false;
    }
    for (const char* c : kCompanions) {
      const std::string from = path + c;
      if (!PathExists(from)) continue;
      // A companion left behind would not harm the fresh store (SQLite drops a log that has no
      // database), but it belongs with the broken file for whoever looks at it.
      if (!RenameNoReplace(from, target + c)) {
        log::Warning("settings store: could not move " + from + " beside " + target + ": " + ErrnoText());
      }
    }
    moved = target;
    return true;
  }
  why = "no free .broken-<n> name";
  return false;
}

// A file SQLite would refuse as "not a database", told by its first bytes, so that it is moved aside
// exactly as it was. Empty files are fresh stores; a file with a rollback journal beside it may be a
// store whose first write was interrupted, which SQLite rolls back itself.
bool LooksForeign(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
  if (PathExists(path + "-journal")) return false;
  static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  char head[sizeof kMagic] = {};
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // SQLite will report why it cannot read it
  const ssize_t got = read(fd, head, sizeof head);
  close(fd);
  return got != static_cast<ssize_t>(sizeof head) || std::memcmp(head, kMagic, sizeof kMagic) != 0;
}

// Binds a text; an empty view may have a null data(), which SQLite would bind as NULL.
int BindText(sqlite3_stmt* s, int index, std::string_view text) {
  return sqlite3_bind_text64(s, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* s, int column) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s, column))) : std::string();
}

class SqliteSettingsStore final : public SettingsStore {
public:
  SqliteSettingsStore(std::string path, Db db, Stmt put, Stmt del, Stmt clear,
                      std::map<std::string, StoredValue, std::less<>> cache)
      : path_(std::move(path)), db_(std::move(db)), put_(std::move(put)), delete_(std::move(del)),
        clear_(std::move(clear)), cache_(std::move(cache)) {}

  bool SetInt(std::string_view key, int32_t value) override {
    sqlite3_stmt* s = put_.get();
    const bool bound = BindText(s, 1, key) == SQLITE_OK && sqlite3_bind_int(s, 2, kKindInt) == SQLITE_OK &&
                       sqlite3_bind_int64(s, 3, value) == SQLITE_OK;
    return Commit(s, bound, "set", &key) && Cache(key, value);
  }
  bool SetFloat(std::string_view key, float value) override {
    sqlite3_stmt* s = put_.get();
    const bool bound = BindText(s, 1, key) == SQLITE_OK && sqlite3_bind_int(s, 2, kKindFloat) == SQLITE_OK &&
                       sqlite3_bind_int64(s, 3, std::bit_cast<uint32_t>(value)) == SQLITE_OK;
    return Commit(s, bound, "set", &key) && Cache(key, value);
  }
  bool SetText(std::string_view key, std::string_view value) override {
    sqlite3_stmt* s = put_.get();
    const bool bound = BindText(s, 1, key) == SQLITE_OK && sqlite3_bind_int(s, 2, kKindText) == SQLITE_OK &&
                       BindText(s, 3, value) == SQLITE_OK;
    return Commit(s, bound, "set", &key) && Cache(key, std::string(value));
  }
  StoredValue Get(std::string_view key) const override {
    auto it = cache_.find(key);
    return it == cache_.end() ? StoredValue{} : it->second;
  }
  bool Has(std::string_view key) const override { return cache_.find(key) != cache_.end(); }
  bool Delete(std::string_view key) override {
    sqlite3_stmt* s = delete_.get();
    if (!Commit(s, BindText(s, 1, key) == SQLITE_OK, "delete", &key)) return false;
    if (auto it = cache_.find(key); it != cache_.end()) cache_.erase(it);
    return true;
  }
  bool Clear() override {
    if (!Commit(clear_.get(), true, "clear", nullptr)) return false;
    cache_.clear();
    return true;
  }
  std::vector<std::string> Keys() const override {
    std::vector<std::string> keys;
    keys.reserve(cache_.size());
    for (const auto& entry : cache_) keys.push_back(entry.first);
    return keys;
  }

private:
  // Runs a bound write to its end; true only when SQLite committed it (and, with FULL, synced it).
  // `verb` and `key` (null for a clear) name the change in the error.
  bool Commit(sqlite3_stmt* s, bool bound, const char* verb, const std::string_view* key) {
    const int rc = bound ? sqlite3_step(s) : sqlite3_errcode(db_.get());
    const bool ok = bound && rc == SQLITE_DONE;
    if (!ok) {
      const std::string what = key ? std::string(verb) + " '" + std::string(*key) + "'" : std::string(verb);
      log::Error("settings store: could not " + what + " in " + path_ + ": " + sqlite3_errmsg(db_.get()) + " (" +
                 sqlite3_errstr(rc) + ")");
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return ok;
  }
  bool Cache(std::string_view key, StoredValue value) {
    if (auto it = cache_.find(key); it != cache_.end()) {
      it->second = std::move(value);
    } else {
      cache_.emplace(std::string(key), std::move(value));
    }
    return true;
  }

  std::string path_;
  Db db_;  // declared before the statements, so it outlives them
  Stmt put_;
  Stmt delete_;
  Stmt clear_;
  std::map<std::string, StoredValue, std::less<>> cache_;
};

enum class Outcome {
  Opened,
  Broken,  // the file is not a readable store: move it aside and start afresh
  Failed,  // no store can be had at this path now (folder, permissions, lock, disk)
};

struct Attempt {
  Outcome outcome = Outcome::Failed;
  std::string why;
  std::unique_ptr<SettingsStore> store;
};

bool IsBrokenCode(int rc) { return (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT; }

// Opens the file and checks that it is our store, reading only, so that a file found broken is moved
// aside with the bytes it had.
Attempt TryOpen(const std::string& path) {
  Attempt a;
  if (LooksForeign(path)) {
    a.outcome = Outcome::Broken;
    a.why = "not a database file";
    return a;
  }
  // A relative name could read as ":memory:" or as a "file:" URI (Debian's SQLite accepts URIs).
  const std::string sqlitePath = path.front() == '/' ? path : "./" + path;
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(sqlitePath.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) {
    a.why = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    return a;
  }
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

  auto broken = [&](std::string why) {
    // Closing must not fold the write-ahead log into the file: both move aside as they are.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    a.outcome = Outcome::Broken;
    a.why = std::move(why);
    return std::move(a);
  };
  // Ends the attempt on SQLite's last error: broken when SQLite says the file is damaged, failed
  // for anything else (a lock, a full disk, a folder we may not write), which no fresh file cures.
  auto fail = [&](int code, const std::string& doing) {
    std::string why = doing + ": " + sqlite3_errmsg(db.get());
    if (IsBrokenCode(code)) return broken(std::move(why));
    a.outcome = Outcome::Failed;
    a.why = std::move(why);
    return std::move(a);
  };
  auto prepare = [&](const char* sql, Stmt& out) {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    out.reset(s);
    return rc == SQLITE_OK;
  };

  {
    Stmt check;
    if (!prepare("PRAGMA quick_check", check)) return fail(rc, "integrity check");
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return fail(rc, "integrity check");
    std::string verdict = ColumnText(check.get(), 0);
    if (verdict != "ok") {
      for (char& c : verdict) c = c == '\n' ? ' ' : c;  // one log line
      return broken("integrity check failed: " + verdict);
    }
  }

  bool hasTables = false;
  bool hasSettings = false;
  {
    Stmt tables;
    if (!prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                 tables)) {
      return fail(rc, "reading the schema");
    }
    while ((rc = sqlite3_step(tables.get())) == SQLITE_ROW) {
      hasTables = true;
      hasSettings = hasSettings || ColumnText(tables.get(), 0) == "settings";
    }
    if (rc != SQLITE_DONE) return fail(rc, "reading the schema");
  }
  if (hasTables && !hasSettings) return broken("a database without a settings table");
  if (hasSettings) {
    Stmt columns;
    if (!prepare("PRAGMA table_info(settings)", columns)) return fail(rc, "reading the schema");
    std::string shape;  // "name type pk;" per column
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
      shape += ColumnText(columns.get(), 1) + " " + ColumnText(columns.get(), 2) + " " +
               std::to_string(sqlite3_column_int(columns.get(), 5)) + ";";
    }
    if (rc != SQLITE_DONE) return fail(rc, "reading the schema");
    if (shape != "key TEXT 1;kind INTEGER 0;value  0;") return broken("a settings table of another shape");
  }

  {
    Stmt mode;
    if (!prepare("PRAGMA journal_mode = WAL", mode)) return fail(rc, "setting the journal mode");
    rc = sqlite3_step(mode.get());
    if (rc != SQLITE_ROW) return fail(rc, "setting the journal mode");
    // Some file systems cannot share the log's index; the rollback journal with FULL is as durable,
    // only slower.
    const std::string got = ColumnText(mode.get(), 0);
    if (got != "wal") log::Warning("settings store: " + path + " runs in " + got + " journal mode, not wal");
  }
  if ((rc = sqlite3_exec(db.get(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr)) != SQLITE_OK) {
    return fail(rc, "setting synchronous mode");
  }
  if (!hasSettings && (rc = sqlite3_exec(db.get(), kCreateTable, nullptr, nullptr, nullptr)) != SQLITE_OK) {
    return fail(rc, "creating the settings table");
  }

  std::map<std::string, StoredValue, std::less<>> cache;
  {
    Stmt rows;
    if (!prepare("SELECT key, kind, value FROM settings", rows)) return fail(rc, "loading");
    sqlite3_stmt* s = rows.get();
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      std::string key = ColumnText(s, 0);
      const int kind = sqlite3_column_int(s, 1);
      const int type = sqlite3_column_type(s, 2);
      const sqlite3_int64 number = sqlite3_column_int64(s, 2);
      if (kind == kKindInt && type == SQLITE_INTEGER && number >= INT32_MIN && number <= INT32_MAX) {
        cache.emplace(std::move(key), static_cast<int32_t>(number));
      } else if (kind == kKindFloat && type == SQLITE_INTEGER && number >= 0 && number <= UINT32_MAX) {
        cache.emplace(std::move(key), std::bit_cast<float>(static_cast<uint32_t>(number)));
      } else if (kind == kKindText && type == SQLITE_TEXT) {
        cache.emplace(std::move(key), ColumnText(s, 2));
      } else {
        // Only a hand edit makes such a row; the rest of the store is still good. The row stays
        // until the key is written, deleted or cleared.
        log::Warning("settings store: ignoring the unreadable entry '" + key + "' in " + path);
      }
    }
    if (rc != SQLITE_DONE) return fail(rc, "loading");
  }

  Stmt put, del, clear;
  if (!prepare("INSERT OR REPLACE INTO settings(key, kind, value) VALUES (?1, ?2, ?3)", put) ||
      !prepare("DELETE FROM settings WHERE key = ?1", del) || !prepare("DELETE FROM settings", clear)) {
    return fail(rc, "preparing the writes");
  }
  a.outcome = Outcome::Opened;
  a.store = std::make_unique<SqliteSettingsStore>(path, std::move(db), std::move(put), std::move(del),
                                                  std::move(clear), std::move(cache));
  return a;
}

std::string PasswdHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) return {};
  return found->pw_dir;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::unique_ptr<SettingsStore> OpenDurableSettingsStore(const std::string& path) {
  if (path.empty()) {
    log::Error("settings store: no path given");
    return nullptr;
  }
  std::string why;
  if (!MakeFolders(ParentFolder(path), why)) {
    log::Error("settings store: cannot open " + path + ": " + why);
    return nullptr;
  }
  // A second "broken" verdict would be about the fresh file we just started, so there is no third try.
  for (int round = 0; round < 2; ++round) {
    Attempt a = TryOpen(path);
    if (a.outcome == Outcome::Opened) return std::move(a.store);
    if (a.outcome == Outcome::Failed || round == 1) {
      log::Error("settings store: cannot open " + path + ": " + a.why);
      return nullptr;
    }
    std::string moved;
    if (!MoveAside(path, moved, why)) {
      log::Error("settings store: " + path + " is not a readable store (" + a.why + ") and " + why);
      return nullptr;
    }
    log::Error("settings store: " + path + " is not a readable store (" + a.why + "); moved it to " + moved +
               " and started a fresh store");
  }
  return nullptr;
}

// Empty (with an error logged) only when the user has no home folder at all.
std::string DefaultSettingsStorePath() {
  std::string base;
  // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    base = WithoutTrailingSlashes(xdg);
  } else {
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] ? std::string(home) : PasswdHome();
    if (h.empty()) {
      log::Error("settings store: no home folder (HOME is unset and the user has no passwd entry)");
      return {};
    }
    base = WithoutTrailingSlashes(h) + "/.local/share";
  }
  const std::string folder = (base == "/" ? std::string() : base) + "/zevdrive";
  std::string why;
  // On failure the path is still the right answer; opening the store reports the folder again.
  if (!MakeFolders(folder, why)) log::Warning("settings store: " + why);
  return folder + "/settings.db";
}

}  // namespace eng
