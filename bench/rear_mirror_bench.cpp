// Level 1 by day with the HUD's rear-view mirror on, beside the same frames with it off, in one run
// at 1280×720 on a windowless context (the software driver on this machine): the engine's work per
// frame and the driver's (GL calls, then glFinish), as medians, and what the mirror adds (also as a ratio
// of means: the mirror draws every other frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/gl_offscreen.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "flow/RearMirror.h"
#include "game_host.h"
#include "offscreen_boot.h"

namespace {

constexpr int kWarmFrames = 10;
constexpr int kFramesPerCase = 20;
constexpr int kRounds = 4;

void BM_Level1WithRearMirrorBesideWithout(benchmark::State& state) {
  eng::log::SetEcho(false);
  auto context = benchsupport::ContextOrSkip(state);
  if (!context) return;
  GameHost host(HostOptions{.contentDir = ZEV_CONTENT_DIR, .storePath = {}, .memoryStore = true, .configPath = {}});
  eng::Renderer* gl = benchsupport::BootIntoScene(state, host, "Level1");
  if (!gl) return;
  eng::Runtime& rt = host.World();
  host.Step(2);
  eng::SceneObject* main = rt.FindByPath("/Main");
  RearMirror* mirror = main ? main->Get<RearMirror>() : nullptr;
  if (!mirror) {
    state.SkipWithError("Level1 has no rear-view mirror on /Main");
    return;
  }
  // The car stands at its start, the chasing camera behind it; only the mirror changes, on and
  // off in turns so the machine's other work weighs on both alike.
  struct Cost {
    std::vector<double> ms, drawCalls, triangles;
  };
  auto measure = [&](bool on, Cost& out) {
    mirror->SetOn(on);
    benchsupport::TimeFrames(host, *gl, kWarmFrames, kFramesPerCase, [&](const eng::RenderStats& s, double driverMs) {
      out.ms.push_back(s.engineMilliseconds + driverMs);
      out.drawCalls.push_back(s.drawCalls);
      out.triangles.push_back(s.triangles);
    });
  };
  Cost without, with;
  for (auto _ : state)
    for (int round = 0; round < kRounds; ++round) {
      measure(false, without);
      measure(true, with);
    }
  const double off = benchsupport::Median(without.ms), on = benchsupport::Median(with.ms);
  state.counters["without_mirror_ms"] = off;
  state.counters["with_mirror_ms"] = on;
  state.counters["mirror_ms"] = on - off;
  state.counters["mirror_draw_calls"] = benchsupport::Median(with.drawCalls) - benchsupport::Median(without.drawCalls);
  state.counters["mirror_triangles"] = benchsupport::Median(with.triangles) - benchsupport::Median(without.triangles);
  // The aim: the mirror adds at most a fifth to a frame.
  state.counters["with_over_without"] = on / std::max(1e-9, off);
  // The mirror draws every other frame, so half the frames carry it: the mean tells what it
  // costs over time where the median picks one kind of frame.
  auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
  };
  state.counters["mean_with_over_without"] = mean(with.ms) / std::max(1e-9, mean(without.ms));
  eng::UninstallRenderer(rt);
}

BENCHMARK(BM_Level1WithRearMirrorBesideWithout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
