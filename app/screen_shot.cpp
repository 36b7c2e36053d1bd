// Screen pictures: the frame drawn by the installed renderer, or by a windowless OpenGL stand-in.
#include "screen_shot.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/gl_offscreen.h"
#include "engine/render.h"

namespace {

bool EndsInPng(const std::string& path) {
  if (path.size() <= 4) return false;
  std::string end = path.substr(path.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return end == ".png";
}

/// An OpenGL renderer drawing into its own framebuffer on a windowless context, in place of the
/// installed back-end while it lives. The context outlives the renderer, whose GL objects go first.
class OffscreenStandIn {
public:
  /// False with `error` set when no context or renderer can be made; nothing is replaced then.
  bool Begin(eng::Runtime& rt, eng::Vec2 size, std::string& error) {
    context_ = eng::OffscreenGlContext::Create(&error);
    if (!context_) {
      error = "no OpenGL context can be made without a window here (" + error + ")";
      return false;
    }
    eng::GlRendererConfig config;
    config.loadProc = &eng::OffscreenGlContext::GetProcAddress;
    config.drawableSize = [size] { return size; };
    config.offscreen = true;
    std::unique_ptr<eng::Renderer> gl = eng::CreateGlRenderer(config, &error);
    if (!gl) {
      error = "no OpenGL renderer (" + error + ")";
      return false;
    }
    rt_ = &rt;
    replaced_ = eng::SwapRendererBackend(rt, std::move(gl));
    return true;
  }
  ~OffscreenStandIn() {
    if (!rt_) return;
    // The stand-in comes back out here and is destroyed while its context is still current.
    if (replaced_) eng::SwapRendererBackend(*rt_, std::move(replaced_));
    else eng::UninstallRenderer(*rt_);
  }

private:
  std::unique_ptr<eng::OffscreenGlContext> context_;
  eng::Runtime* rt_ = nullptr;
  std::unique_ptr<eng::Renderer> replaced_;
};

}  // namespace

ScreenShot TakeScreenShot(GameHost& host, const std::string& path) {
  ScreenShot shot;
  if (!EndsInPng(path)) {
    shot.error = "the file name must end in .png, got \"" + path + "\"";
    return shot;
  }
  eng::Runtime& rt = host.World();
  if (rt.QuitRequested()) {
    shot.error = "the game has quit; no more frames run";
    return shot;
  }
  eng::Renderer* installed = eng::InstalledRenderer(rt);
  const eng::Vec2 size = installed ? installed->DrawableSize() : eng::Vec2{1280, 720};
  shot.width = static_cast<int>(size.x);
  shot.height = static_cast<int>(size.y);
  if (shot.width <= 0 || shot.height <= 0) {
    shot.error = "the screen has no pixels";
    return shot;
  }
  OffscreenStandIn standIn;
  if (!installed || std::string_view(installed->Name()) == "null") {
    if (!standIn.Begin(rt, size, shot.error)) return shot;
  }
  // Shared with the capture, which answers at the end of the frame.
  auto written = std::make_shared<std::optional<bool>>();
  eng::CaptureScreenshot(rt, path, [written](bool ok) { *written = ok; });
  host.Step(1);
  if (!written->has_value()) shot.error = "the frame did not run";
  else if (!**written) shot.error = "could not write " + path;
  return shot;
}
