/// An OpenGL 3.3 core context without any window or display (EGL on Mesa's surfaceless platform),
/// for screenshot tests, benchmarks and tools. Pair it with GlRendererConfig::offscreen.
#pragma once

#include <memory>
#include <string>

#include "engine/render.h"

namespace eng {

class OffscreenGlContext {
public:
  /// A context made current on this thread; null with `error` set when EGL, the surfaceless
  /// platform or a 3.3 core context is not available.
  static std::unique_ptr<OffscreenGlContext> Create(std::string* error = nullptr);
  ~OffscreenGlContext();
  OffscreenGlContext(const OffscreenGlContext&) = delete;
  OffscreenGlContext& operator=(const OffscreenGlContext&) = delete;

  /// Looks up GL entry points of this context (valid while it lives).
  static void* GetProcAddress(const char* name);
  /// "llvmpipe (LLVM …)" and the like.
  std::string RendererName() const;

private:
  OffscreenGlContext() = default;
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace eng
