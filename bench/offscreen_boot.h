// What a benchmark that draws the real game hands GameHost::Boot: the GL renderer on the windowless
// context at 1280×720, and silent audio.
#pragma once

#include <string>

#include "engine/audio_backend.h"
#include "engine/gl_offscreen.h"
#include "engine/render.h"
#include "engine/runtime.h"

namespace benchsupport {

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
