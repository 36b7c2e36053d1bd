// Level 1 at night, every street lamp, headlight and lit window on, beside the same view at noon,
// in one run at 1280×720 on a windowless context (the software driver on this machine): the
// engine's work per frame and the driver's (GL calls, then glFinish), as medians, and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct FrameCost {
  std::vector<double> engine, gl, lights;
};

void BM_Level1NightBesideNoon(benchmark::State& state) {
  eng::log::SetEcho(false);
  std::string error, glError;
  auto context = benchsupport::ContextOrSkip(state);
  if (!context) return;
  GameHost host(HostOptions{.contentDir = ZEV_CONTENT_DIR, .storePath = {}, .memoryStore = true, .configPath = {}});
  const bool booted = host.Boot(error, [&](eng::Runtime& rt) { benchsupport::InstallOffscreenRenderer(rt, glError); });
  eng::Runtime& rt = host.World();
  eng::Renderer* gl = booted ? eng::InstalledRenderer(rt) : nullptr;
  if (!gl) {
    state.SkipWithError(("no renderer: " + error + glError).c_str());
    return;
  }
  rt.LoadScene("Level1");
  host.SettleSceneChange();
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
    for (int i = 0; i < kWarmFrames; ++i) {
      host.Step(1);
      gl->Finish();
    }
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < kFramesPerView; ++i) {
      host.Step(1);
      const auto t0 = Clock::now();
      gl->Finish();
      const double finish = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      const eng::RenderStats s = eng::LastFrameStats(rt);
      out.engine.push_back(s.engineMilliseconds);
      out.gl.push_back(s.driverMilliseconds + finish);
      out.lights.push_back(s.localLights);
    }
  };
  FrameCost noon, night;
  for (auto _ : state) {
    measure(90, noon);
    measure(-60, night);
  }
  const double noonEngine = Median(noon.engine), nightEngine = Median(night.engine);
  const double noonGl = Median(noon.gl), nightGl = Median(night.gl);
  state.counters["noon_engine_ms"] = noonEngine;
  state.counters["noon_gl_ms"] = noonGl;
  state.counters["night_engine_ms"] = nightEngine;
  state.counters["night_gl_ms"] = nightGl;
  state.counters["night_lights"] = Median(night.lights);
  state.counters["noon_lights"] = Median(noon.lights);
  // The aim: a night frame costs at most 1.5 times a noon frame.
  state.counters["night_over_noon"] = (nightEngine + nightGl) / std::max(1e-9, noonEngine + noonGl);
  eng::UninstallRenderer(rt);
}

BENCHMARK(BM_Level1NightBesideNoon)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
