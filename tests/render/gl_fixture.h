// The render fixture with the GL back-end drawing a small offscreen screen on a windowless context.
#pragma once

#include <memory>
#include <string>

#include "engine/gl_offscreen.h"
#include "engine/texture.h"
#include "render_fixture.h"
#include "support/test_support.h"

namespace rendertest {

/// A windowless context made current, with the GL back-end drawing a `width` × `height` offscreen
/// screen installed in `rt`. Null with `error` set when there is no context; a context without
/// the back-end (`error` set too) when the renderer cannot be made. Uninstall the renderer before
/// the context goes.
inline std::unique_ptr<eng::OffscreenGlContext> InstallOffscreenGl(eng::Runtime& rt, int width, int height, std::string& error) {
  auto context = eng::OffscreenGlContext::Create(&error);
  if (!context) return nullptr;
  eng::GlRendererConfig config;
  config.loadProc = &eng::OffscreenGlContext::GetProcAddress;
  config.drawableSize = [width, height] { return eng::Vec2{static_cast<float>(width), static_cast<float>(height)}; };
  config.offscreen = true;
  if (auto renderer = eng::CreateGlRenderer(config, &error)) eng::InstallRenderer(rt, std::move(renderer));
  return context;
}

class GlRenderTest : public RenderTest {
public:
  static constexpr int kWidth = 320, kHeight = 180;

  void SetUp() override {
    std::string error;
    context_ = InstallOffscreenGl(rt(), kWidth, kHeight, error);
    ASSERT_TRUE(context_) << "no windowless OpenGL context: " << error;
    testsupport::NoteRenderer(context_->RendererName());
    ASSERT_NE(eng::InstalledRenderer(rt()), nullptr) << error;
  }
  void TearDown() override { eng::UninstallRenderer(rt()); }

  eng::Renderer& Gl() { return *eng::InstalledRenderer(rt()); }

  std::unique_ptr<eng::Texture> Screen() {
    auto shot = std::make_unique<eng::Texture>();
    EXPECT_TRUE(Gl().ReadScreen(*shot));
    return shot;
  }

private:
  std::unique_ptr<eng::OffscreenGlContext> context_;
};

}  // namespace rendertest
