// Cost of storing and reading back typed arrays and of hashing keys, beside a plain copy and the
// platform's Base64 encoder over the same number of bytes, so each figure reads as a ratio.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ExtendedPrefs.h"
#include "core/HashedKey.h"
#include "engine/clock.h"
#include "engine/services.h"
#include "engine/settings_store.h"

namespace {

// Each kind makes its values for an element count, stores and reads them, and names the size of
// its byte string: the bytes the layout holds before Base64. Every benchmark of a kind counts that
// size as its bytes processed, so bytes_per_second compares like with like.
struct IntKind {
  std::vector<int32_t> values;
  explicit IntKind(std::size_t n) : values(n) {
    for (std::size_t i = 0; i < n; ++i) values[i] = static_cast<int32_t>(i * 2654435761u);
  }
  std::size_t ByteStringSize() const { return 1 + 4 * values.size(); }
  void RoundTrip() const {
    ExtendedPrefs::SetIntArray("k", values);
    benchmark::DoNotOptimize(ExtendedPrefs::GetIntArray("k"));
  }
};

struct FloatKind {
  std::vector<float> values;
  explicit FloatKind(std::size_t n) : values(n) {
    for (std::size_t i = 0; i < n; ++i) values[i] = static_cast<float>(i) * 0.37f;
  }
  std::size_t ByteStringSize() const { return 1 + 4 * values.size(); }
  void RoundTrip() const {
    ExtendedPrefs::SetFloatArray("k", values);
    benchmark::DoNotOptimize(ExtendedPrefs::GetFloatArray("k"));
  }
};

struct Vector3Kind {
  std::vector<eng::Vec3> values;
  explicit Vector3Kind(std::size_t n) : values(n) {
    for (std::size_t i = 0; i < n; ++i) {
      const auto f = static_cast<float>(i);
      values[i] = {f, f * 0.5f, -f};
    }
  }
  std::size_t ByteStringSize() const { return 1 + 12 * values.size(); }
  void RoundTrip() const {
    ExtendedPrefs::SetVector3Array("k", values);
    benchmark::DoNotOptimize(ExtendedPrefs::GetVector3Array("k"));
  }
};

// Identifier-like ASCII texts of 1 to 24 characters. The byte string counted is the header and the
// texts together, though only the header goes through Base64 in the layout.
struct TextKind {
  std::vector<std::string> values;
  std::size_t bytes = 0;
  explicit TextKind(std::size_t n) : values(n) {
    for (std::size_t i = 0; i < n; ++i) {
      values[i] = "car_" + std::to_string(i * 7919) + std::string(i % 13, 'x');
      bytes += values[i].size();
    }
  }
  std::size_t ByteStringSize() const { return 1 + values.size() + bytes; }
  void RoundTrip() const {
    ExtendedPrefs::SetStringArray("k", values);
    benchmark::DoNotOptimize(ExtendedPrefs::GetStringArray("k"));
  }
};

// A typical composed key text; its byte string is its UTF-16 code units.
struct HashKind {
  std::string text = "brush_sticker_flames_12_3";
  explicit HashKind(std::size_t) {}
  std::size_t ByteStringSize() const { return 2 * text.size(); }
  void RoundTrip() const { benchmark::DoNotOptimize(HashedKey(text)); }
};

template <class Kind>
void BM_Prefs(benchmark::State& state) {
  eng::MemorySettingsStore store;
  eng::ManualClock clock;
  eng::services::Binding binding(store, clock);
  const Kind kind(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) kind.RoundTrip();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kind.ByteStringSize()));
}

template <class Kind>
void BM_CopyBaseline(benchmark::State& state) {
  const std::size_t size = Kind(static_cast<std::size_t>(state.range(0))).ByteStringSize();
  std::vector<unsigned char> from(size, 0x5A);
  std::vector<unsigned char> to(size);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), size);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

template <class Kind>
void BM_Base64Baseline(benchmark::State& state) {
  const std::size_t size = Kind(static_cast<std::size_t>(state.range(0))).ByteStringSize();
  std::vector<unsigned char> from(size);
  for (std::size_t i = 0; i < size; ++i) from[i] = static_cast<unsigned char>(i * 131u);
  std::vector<unsigned char> to((size + 2) / 3 * 4 + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(EVP_EncodeBlock(to.data(), from.data(), static_cast<int>(size)));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

#define ZEV_PREFS_BENCH(Kind)                                         \
  BENCHMARK_TEMPLATE(BM_Prefs, Kind)->Arg(1000)->Arg(100000);         \
  BENCHMARK_TEMPLATE(BM_Base64Baseline, Kind)->Arg(1000)->Arg(100000); \
  BENCHMARK_TEMPLATE(BM_CopyBaseline, Kind)->Arg(1000)->Arg(100000)

ZEV_PREFS_BENCH(IntKind);
ZEV_PREFS_BENCH(FloatKind);
ZEV_PREFS_BENCH(Vector3Kind);
ZEV_PREFS_BENCH(TextKind);
BENCHMARK_TEMPLATE(BM_Prefs, HashKind)->Arg(1);
BENCHMARK_TEMPLATE(BM_Base64Baseline, HashKind)->Arg(1);
BENCHMARK_TEMPLATE(BM_CopyBaseline, HashKind)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
