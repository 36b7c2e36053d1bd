// Level 1 at night, every street lamp, headlight and lit window on, beside the same view at noon,
// in one run at 1280×720 on a windowless context (the software driver on this machine): the
// engine's work per frame and the driver's (GL calls, then glFinish), as medians, and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/gl_offscreen.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "game_host.h"
#include "offscreen_boot.h"
#include "world/DayTimeCycle.h"

namespace {

constexpr int kWarmFrames = 10;   // uploads, first-use costs and the lamps switching over
constexpr int kFramesPerView = 60;

struct FrameCost {
  std::vector<double> engine, gl, lights;
};

void BM_Level1NightBesideNoon(benchmark::State& state) {
  eng::log::SetEcho(false);
  auto context = benchsupport::ContextOrSkip(state);
  if (!context) return;
  GameHost host(HostOptions{.contentDir = ZEV_CONTENT_DIR, .storePath = {}, .memoryStore = true, .configPath = {}});
  eng::Renderer* gl = benchsupport::BootIntoScene(state, host, "Level1");
  if (!gl) return;
  eng::Runtime& rt = host.World();
  eng::SceneObject* sun = rt.FindByPath("/LevelWorld/Sun");
  eng::SceneObject* canvas = rt.FindByPath("/Canvas");
  if (!sun || !sun->Get<DayTimeCycle>() || !canvas) {
    state.SkipWithError("Level1 has no sun with a day cycle, or no canvas");
    return;
  }
  host.Step(1);
  canvas->SetActive(false);  // the world's cost, not the HUD's
  // The car stands at its start with the chasing camera behind it; only the sun moves.
  auto measure = [&](float pitch, FrameCost& out) {
    sun->SetLocalRotation(eng::Quat::FromEuler({pitch, 50, 0}));
    benchsupport::TimeFrames(host, *gl, kWarmFrames, kFramesPerView, [&](const eng::RenderStats& s, double driverMs) {
      out.engine.push_back(s.engineMilliseconds);
      out.gl.push_back(driverMs);
      out.lights.push_back(s.localLights);
    });
  };
  FrameCost noon, night;
  for (auto _ : state) {
    measure(90, noon);
    measure(-60, night);
  }
  const double noonEngine = benchsupport::Median(noon.engine), nightEngine = benchsupport::Median(night.engine);
  const double noonGl = benchsupport::Median(noon.gl), nightGl = benchsupport::Median(night.gl);
  state.counters["noon_engine_ms"] = noonEngine;
  state.counters["noon_gl_ms"] = noonGl;
  state.counters["night_engine_ms"] = nightEngine;
  state.counters["night_gl_ms"] = nightGl;
  state.counters["night_lights"] = benchsupport::Median(night.lights);
  state.counters["noon_lights"] = benchsupport::Median(noon.lights);
  // The aim: a night frame costs at most 1.5 times a noon frame.
  state.counters["night_over_noon"] = (nightEngine + nightGl) / std::max(1e-9, noonEngine + noonGl);
  eng::UninstallRenderer(rt);
}

BENCHMARK(BM_Level1NightBesideNoon)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
