// What a car's tuning costs to commit and to show with one 1024×1024 painted decal, beside the
// PNG codec alone on the same pixels, so each figure reads as a ratio to the codec it cannot avoid.
#include <benchmark/benchmark.h>
#include <spng.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "garage/CarAppearance.h"
#include "garage/CarTuningController.h"

namespace {

constexpr int kSide = 1024;

/// A decal as a player paints one: a transparent layer with a few soft round stamps in colour.
std::shared_ptr<eng::Texture> PaintedDecal() {
  auto t = std::make_shared<eng::Texture>(kSide, kSide);
  const struct { float x, y, r; eng::Color32 c; } stamps[] = {
      {300, 400, 160, {220, 40, 30, 255}}, {700, 520, 120, {30, 90, 220, 255}}, {520, 780, 90, {250, 200, 20, 255}},
      {180, 820, 70, {20, 160, 60, 255}},  {850, 200, 140, {240, 240, 240, 255}}};
  for (const auto& s : stamps)
    for (int y = static_cast<int>(s.y - s.r); y <= static_cast<int>(s.y + s.r); ++y)
      for (int x = static_cast<int>(s.x - s.r); x <= static_cast<int>(s.x + s.r); ++x) {
        const float d = std::hypot(static_cast<float>(x) - s.x, static_cast<float>(y) - s.y) / s.r;
        if (d > 1) continue;
        eng::Color32 c = s.c;
        c.a = static_cast<uint8_t>(255 * std::min(1.0f, 2.5f * (1 - d)));
        t->SetPixel32(x, y, c);
      }
  return t;
}

/// One tunable car with the decal, in a runtime over a memory store.
struct TunedCar {
  TunedCar() {
    eng::log::SetEcho(false);
    RegisterGameTypes();
    eng::SceneObject& o = runtime.CreateObject("Car");
    car = &o.Add<CarTuningController>();
    car->carStateId = "bench";
    // A stored text reads only with a wheel colour to put back, as every catalogue car has.
    car->wheelColors.emplace_back();
    car->wheelsPainter = &o.Add<CarPainter>();
    car->decalState.hasDecals = true;
    car->decalState.textures = {PaintedDecal()};
  }
  eng::MemorySettingsStore store;
  eng::ManualClock clock;
  eng::services::Binding binding{store, clock};
  eng::Runtime runtime{eng::RuntimeConfig{}};
  CarTuningController* car = nullptr;
};

std::vector<uint8_t> SpngEncode(const std::vector<uint8_t>& rgba) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = ihdr.height = kSide;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx, &ihdr);
  spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  size_t size = 0;
  int err = 0;
  auto* buffer = static_cast<uint8_t*>(spng_get_png_buffer(ctx, &size, &err));
  std::vector<uint8_t> png(buffer, buffer + size);
  free(buffer);
  spng_ctx_free(ctx);
  return png;
}

std::vector<uint8_t> SpngDecode(const std::vector<uint8_t>& png) {
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, png.data(), png.size());
  size_t size = 0;
  spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
  std::vector<uint8_t> rgba(size);
  spng_decode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  spng_ctx_free(ctx);
  return rgba;
}

void BM_EncodeDecalCodecAlone(benchmark::State& state) {
  const std::vector<uint8_t> pixels = PaintedDecal()->Pixels();
  for (auto _ : state) benchmark::DoNotOptimize(SpngEncode(pixels));
}

void BM_CommitTuningWithDecal(benchmark::State& state) {
  TunedCar t;
  for (auto _ : state) t.car->Apply();
  state.counters["stored_kb"] = static_cast<double>(t.car->TuningState().size()) / 1024;
}

void BM_DecodeDecalCodecAlone(benchmark::State& state) {
  const std::vector<uint8_t> png = SpngEncode(PaintedDecal()->Pixels());
  for (auto _ : state) benchmark::DoNotOptimize(SpngDecode(png));
}

void BM_LoadTuningWithDecal(benchmark::State& state) {
  TunedCar t;
  t.car->Apply();
  const std::string stored = t.car->TuningState();
  for (auto _ : state) benchmark::DoNotOptimize(t.car->ApplyTuningState(stored));
}

}  // namespace

BENCHMARK(BM_EncodeDecalCodecAlone)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CommitTuningWithDecal)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DecodeDecalCodecAlone)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadTuningWithDecal)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
