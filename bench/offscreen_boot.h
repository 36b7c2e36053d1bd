// What a benchmark that draws the real game hands GameHost::Boot: the GL renderer on the windowless
// context at 1280×720, and silent audio.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio_backend.h"
#include "engine/gl_offscreen.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "game_host.h"

namespace benchsupport {

/// A windowless GL context made current, or null with the benchmark marked skipped and why.
inline std::unique_ptr<eng::OffscreenGlContext> ContextOrSkip(benchmark::State& state) {
  std::string error;
  auto context = eng::OffscreenGlContext::Create(&error);
  if (!context) state.SkipWithError(("no windowless OpenGL context: " + error).c_str());
  return context;
}

/// Installs the renderer (an OffscreenGlContext must be current); `glError` says why when none could be made.
inline void InstallOffscreenRenderer(eng::Runtime& rt, std::string& glError) {
  eng::GlRendererConfig config;
  config.loadProc = &eng::OffscreenGlContext::GetProcAddress;
  config.drawableSize = [] { return eng::Vec2{1280, 720}; };
  config.offscreen = true;
  if (auto renderer = eng::CreateGlRenderer(config, &glError)) eng::InstallRenderer(rt, std::move(renderer));
  eng::audio::InstallNull(rt);
}

/// Boots `host` with that renderer and loads `scene`; the installed renderer, or null with the
/// benchmark marked skipped and why.
inline eng::Renderer* BootIntoScene(benchmark::State& state, GameHost& host, const char* scene) {
  std::string error, glError;
  const bool booted = host.Boot(error, [&](eng::Runtime& rt) { InstallOffscreenRenderer(rt, glError); });
  eng::Renderer* gl = booted ? eng::InstalledRenderer(host.World()) : nullptr;
  if (!gl) {
    state.SkipWithError(("no renderer: " + error + glError).c_str());
    return nullptr;
  }
  host.World().LoadScene(scene);
  host.SettleSceneChange();
  return gl;
}

/// The game booted on a windowless context into a scene, for a benchmark that draws it.
struct OffscreenGame {
  std::unique_ptr<eng::OffscreenGlContext> context;
  std::unique_ptr<GameHost> host;
  eng::Renderer* gl = nullptr;  // null: the benchmark is marked skipped
};

/// Boots a game on a memory profile into `scene`; `gl` null when that failed (the benchmark
/// marked skipped and why).
inline OffscreenGame BootOffscreenGame(benchmark::State& state, const char* scene) {
  OffscreenGame g;
  g.context = ContextOrSkip(state);
  if (!g.context) return g;
  g.host = std::make_unique<GameHost>(
      HostOptions{.contentDir = ZEV_CONTENT_DIR, .storePath = {}, .memoryStore = true, .configPath = {}});
  g.gl = BootIntoScene(state, *g.host, scene);
  return g;
}

/// Runs `warm` frames, then `frames` more, each finished on the GPU; for each of the latter calls
/// `each` with its stats and the driver's milliseconds (its GL calls, then glFinish).
inline void TimeFrames(GameHost& host, eng::Renderer& gl, int warm, int frames,
                       const std::function<void(const eng::RenderStats&, double driverMs)>& each) {
  for (int i = 0; i < warm; ++i) {
    host.Step(1);
    gl.Finish();
  }
  using Clock = std::chrono::steady_clock;
  for (int i = 0; i < frames; ++i) {
    host.Step(1);
    const auto t0 = Clock::now();
    gl.Finish();
    const double finish = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const eng::RenderStats s = eng::LastFrameStats(host.World());
    each(s, s.driverMilliseconds + finish);
  }
}

/// The middle value (the upper of the two middle ones); 0 for none.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace benchsupport
