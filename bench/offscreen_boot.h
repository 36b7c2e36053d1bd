// What a benchmark that draws the real game hands GameHost::Boot: the GL renderer on the windowless
// context at 1280×720, and silent audio.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/audio_backend.h"
#include "engine/gl_offscreen.h"
#include "engine/render.h"
#include "engine/runtime.h"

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

}  // namespace benchsupport
