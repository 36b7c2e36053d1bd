// Level 1's frame with the 3-D view at the size a software rasteriser starts with, beside the same
// view at the window's full size, in one run at 1280×720 on a windowless context (the software
// driver on this machine): the driver's milliseconds a frame (GL calls, then glFinish) as medians,
// and their ratio. Nearly all of a level's frame there is pixels shaded, so the ratio follows
// the share of pixels the smaller view keeps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/display_options.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "game_host.h"
#include "offscreen_boot.h"
#include "settings/PlayerSettings.h"

namespace {

constexpr int kWarmFrames = 5;  // the colour pass's target made at the new size
constexpr int kFramesPerCase = 20;
constexpr int kRounds = 4;

void BM_Level1SoftwareViewBesideFullView(benchmark::State& state) {
  eng::log::SetEcho(false);
  benchsupport::OffscreenGame game = benchsupport::BootOffscreenGame(state, "Level1");
  if (!game.gl) return;
  eng::Runtime& rt = game.host->World();
  game.host->Step(2);
  // The car stands at its start with the chasing camera behind it; only the view's size changes,
  // the two sizes in turns so the machine's other work weighs on both alike.
  auto measure = [&](float scale, std::vector<double>& out) {
    rt.Single<eng::DisplayOptions>().renderScale = scale;
    benchsupport::TimeFrames(*game.host, *game.gl, kWarmFrames, kFramesPerCase,
                             [&](const eng::RenderStats&, double driverMs) { out.push_back(driverMs); });
  };
  std::vector<double> full, software;
  for (auto _ : state)
    for (int round = 0; round < kRounds; ++round) {
      measure(1.0f, full);
      measure(PlayerSettings::kSoftwareRenderScale, software);
    }
  const double fullMs = benchsupport::Median(full), softwareMs = benchsupport::Median(software);
  state.counters["full_view_gl_ms"] = fullMs;
  state.counters["software_view_gl_ms"] = softwareMs;
  state.counters["software_over_full"] = softwareMs / std::max(1e-9, fullMs);
  eng::UninstallRenderer(rt);
}

BENCHMARK(BM_Level1SoftwareViewBesideFullView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
