// The render fixture with the GL back-end drawing a small offscreen screen on a windowless context.
#pragma once

#include <memory>
#include <string>

#include "engine/gl_offscreen.h"
#include "engine/texture.h"
#include "render_fixture.h"
#include "support/test_support.h"

namespace rendertest {

class GlRenderTest : public RenderTest {
public:
  static constexpr int kWidth = 320, kHeight = 180;

  void SetUp() override {
    std::string error;
    context_ = eng::OffscreenGlContext::Create(&error);
    ASSERT_TRUE(context_) << "no windowless OpenGL context: " << error;
    testsupport::NoteRenderer(context_->RendererName());
    eng::GlRendererConfig config;
    config.loadProc = &eng::OffscreenGlContext::GetProcAddress;
    config.drawableSize = [] { return eng::Vec2{kWidth, kHeight}; };
    config.offscreen = true;
    auto renderer = eng::CreateGlRenderer(config, &error);
    ASSERT_TRUE(renderer) << error;
    eng::InstallRenderer(rt(), std::move(renderer));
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
