// Kills a process at random moments while it writes to the durable store, then checks that the store
// opens cleanly and holds every write that had returned.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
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

// A developer's run stays short; CI (fast enough) runs ten times as many kills on the same file.
const int kRounds = testsupport::InCi() ? 200 : 20;
constexpr uint32_t kFirstSeed = 9001;  // round r uses kFirstSeed + r
constexpr int kMinKillMs = 2;
constexpr int kMaxKillMs = 100;
constexpr uint32_t kKeyCount = 40;  // few keys, so that overwrites and deletes are common

struct Op {
  enum class Type { Int, Float, Text, Delete, Clear } type;
  std::string key;
  StoredValue value;
};

std::string RandomText(std::mt19937& rng) {
  static const char* const kPieces[] = {"a", "Z", "0", " ", "'", "\"", ";", "--", "\u00e9", "\u6771", "\U0001F697"};
  std::string text;
  for (uint32_t n = rng() % 24; n > 0; --n) text += kPieces[rng() % std::size(kPieces)];
  return text;
}

// The writer's next operation. The writer and the checking parent draw the same sequence from the
// same seed, so the parent knows what every reported write was, and what the one in flight was.
Op NextOp(std::mt19937& rng) {
  const uint32_t roll = rng() % 1000;
  Op op{Op::Type::Int, "k" + std::to_string(rng() % kKeyCount), {}};
  if (roll < 3) {
    op.type = Op::Type::Clear;
  } else if (roll < 150) {
    op.type = Op::Type::Delete;
  } else if (roll < 500) {
    op.value = static_cast<int32_t>(rng());
  } else if (roll < 750) {
    op.type = Op::Type::Float;
    op.value = std::bit_cast<float>(static_cast<uint32_t>(rng()));
  } else {
    op.type = Op::Type::Text;
    op.value = RandomText(rng);
  }
  return op;
}

bool Perform(SettingsStore& store, const Op& op) {
  switch (op.type) {
    case Op::Type::Int: return store.SetInt(op.key, std::get<int32_t>(op.value));
    case Op::Type::Float: return store.SetFloat(op.key, std::get<float>(op.value));
    case Op::Type::Text: return store.SetText(op.key, std::get<std::string>(op.value));
    case Op::Type::Delete: return store.Delete(op.key);
    case Op::Type::Clear: return store.Clear();
  }
  return false;
}

using Contents = std::map<std::string, StoredValue>;

void Apply(Contents& contents, const Op& op) {
  if (op.type == Op::Type::Clear) {
    contents.clear();
  } else if (op.type == Op::Type::Delete) {
    contents.erase(op.key);
  } else {
    contents[op.key] = op.value;
  }
}

Contents ReadAll(const SettingsStore& store) {
  Contents contents;
  for (const std::string& key : store.Keys()) contents[key] = store.Get(key);
  return contents;
}

// Floats compare by their bits: the writer stores random patterns, NaNs included.
bool SameValue(const StoredValue& a, const StoredValue& b) {
  if (a.index() != b.index()) return false;
  if (auto* f = std::get_if<float>(&a)) return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
  return a == b;
}
bool Same(const Contents& a, const Contents& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return x.first == y.first && SameValue(x.second, y.second);
         });
}

std::string FirstDifference(const Contents& got, const Contents& want) {
  for (const auto& [key, value] : want) {
    auto it = got.find(key);
    if (it == got.end()) return "'" + key + "' is missing";
    if (!SameValue(it->second, value)) return "'" + key + "' holds another value";
  }
  for (const auto& entry : got) {
    if (!want.count(entry.first)) return "'" + entry.first + "' should not be there";
  }
  return "no difference";
}

enum WriterExit { kNoStore = 10, kWriteFailed = 11, kReportFailed = 12, kRanOut = 13 };

// The child: writes until killed, reporting the index of each operation once its call returned.
[[noreturn]] void Writer(const std::string& path, uint32_t seed, int reportFd) {
  auto store = OpenDurableSettingsStore(path);
  if (!store) _exit(kNoStore);
  std::mt19937 rng(seed);
  for (uint32_t n = 0; n < (1u << 24); ++n) {
    const Op op = NextOp(rng);
    if (!Perform(*store, op)) _exit(kWriteFailed);
    // From this point the write has returned, so it must survive the kill.
    if (write(reportFd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(kReportFailed);
  }
  _exit(kRanOut);
}

struct WriterRun {
  std::vector<uint32_t> reported;
  int status = 0;
};

// Forks a writer, reads its reports, and kills it after `killAfter`.
WriterRun RunWriter(const std::string& path, uint32_t seed, std::chrono::milliseconds killAfter) {
  WriterRun run;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2 failed";
    return run;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Writer(path, seed, fds[1]);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    ADD_FAILURE() << "fork failed";
    return run;
  }

  std::string bytes;
  auto drain = [&](int timeoutMs) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return true;
    char buffer[4096];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got > 0) bytes.append(buffer, static_cast<size_t>(got));
    return got != 0;  // false at the end of the pipe
  };
  const auto deadline = std::chrono::steady_clock::now() + killAfter;
  for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    if (!drain(static_cast<int>(std::max<int64_t>(left, 1)))) break;
  }
  kill(pid, SIGKILL);
  while (drain(-1)) {
  }
  close(fds[0]);
  waitpid(pid, &run.status, 0);

  for (size_t at = 0; at + sizeof(uint32_t) <= bytes.size(); at += sizeof(uint32_t)) {
    uint32_t n;
    std::memcpy(&n, bytes.data() + at, sizeof n);
    run.reported.push_back(n);
  }
  return run;
}

TEST(DurableSettingsStoreKill, KeepsEveryReturnedWriteThroughKills) {
  const fs::path root = fs::path(ZEV_TEST_BINARY_DIR) / "test-tmp";
  fs::create_directories(root);
  std::string folder = (root / "kill-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string path = folder + "/settings.db";

  Contents before;  // what the store held when the round's writer started
  size_t totalReported = 0;
  for (int round = 0; round < kRounds; ++round) {
    const uint32_t seed = kFirstSeed + static_cast<uint32_t>(round);
    std::mt19937 timing(seed);
    const auto killAfter = std::chrono::milliseconds(std::uniform_int_distribution<int>(kMinKillMs, kMaxKillMs)(timing));
    const WriterRun run = RunWriter(path, seed, killAfter);
    SCOPED_TRACE(testing::Message() << "round " << round << ", seed " << seed << ", killed after "
                                    << killAfter.count() << " ms, " << run.reported.size() << " writes reported");
    ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL)
        << "the writer ended by itself, exit code " << (WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1);
    for (uint32_t i = 0; i < run.reported.size(); ++i) ASSERT_EQ(run.reported[i], i);
    totalReported += run.reported.size();

    // The store must hold every reported write; the one in flight may or may not have landed.
    std::mt19937 rng(seed);
    Contents returned = before;
    for (size_t i = 0; i < run.reported.size(); ++i) Apply(returned, NextOp(rng));
    Contents withInFlight = returned;
    Apply(withInFlight, NextOp(rng));

    LogCapture capture;
    auto store = OpenDurableSettingsStore(path);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(capture.Count(LogLevel::Error), 0u);
    EXPECT_EQ(capture.Count(LogLevel::Warning), 0u);
    ASSERT_FALSE(fs::exists(path + ".broken-1")) << "the store was moved aside";
    const Contents got = ReadAll(*store);
    ASSERT_TRUE(Same(got, returned) || Same(got, withInFlight))
        << "against the returned writes: " << FirstDifference(got, returned)
        << "; with the write in flight: " << FirstDifference(got, withInFlight);
    before = got;
  }
  // A writer that never got to write would make the rounds above prove nothing.
  EXPECT_GT(totalReported, static_cast<size_t>(kRounds));

  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace eng
