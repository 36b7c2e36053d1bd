// The real game booted on its content with the OpenGL renderer drawing to an offscreen screen of
// a fixed size: what the picture tests render scenes and adverts with.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio_backend.h"
#include "engine/gl_offscreen.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "game_host.h"
#include "support/seed.h"
#include "support/test_support.h"

namespace rendertest {

class OffscreenGameTest : public ::testing::Test {
protected:
  void SetUp() override {
    eng::log::SetEcho(false);
    std::string error;
    context_ = eng::OffscreenGlContext::Create(&error);
    if (!context_) ZEV_SKIP_UNLESS_CI("no windowless OpenGL context: " << error);
    testsupport::NoteRenderer(context_->RendererName());
  }
  void TearDown() override {
    if (host_) {
      eng::ui::SetTextMeasure(host_->World(), nullptr);
      eng::UninstallRenderer(host_->World());
    }
    host_.reset();
  }

  /// Boots the game at a fixed day with silent audio and the renderer drawing width × height.
  /// With measureText the interface lays its text out by the renderer's own font measure (as a
  /// window does), so labels sit where the player sees them.
  void BootOffscreen(int width, int height, bool measureText) {
    host_ = std::make_unique<GameHost>(HostOptions{.contentDir = testsupport::GameContentDir(), .storePath = {}, .memoryStore = true, .configPath = {}});
    host_->Clock().Set(eng::kUnixEpochTicks + 20'000 * 24 * eng::kTicksPerHour);
    std::string error, glError;
    const bool booted = host_->Boot(error, [&](eng::Runtime& rt) {
      eng::GlRendererConfig config;
      config.loadProc = &eng::OffscreenGlContext::GetProcAddress;
      config.drawableSize = [width, height] { return eng::Vec2{static_cast<float>(width), static_cast<float>(height)}; };
      config.offscreen = true;
      auto renderer = eng::CreateGlRenderer(config, &glError);
      if (renderer) {
        eng::Renderer* raw = renderer.get();
        eng::InstallRenderer(rt, std::move(renderer));
        if (measureText)
          eng::ui::SetTextMeasure(rt, std::shared_ptr<const eng::TextMeasure>(&raw->Measure(), [](const eng::TextMeasure*) {}));
      }
      eng::audio::InstallNull(rt);
    });
    ASSERT_TRUE(booted) << error;
    ASSERT_NE(eng::InstalledRenderer(host_->World()), nullptr) << glError;
    // A fixed seed: where the siren pick-up waits (and so whether the drive takes it) is random.
    testsupport::SeedRandomness(host_->World(), 1);
  }

  std::unique_ptr<GameHost> host_;

private:
  std::unique_ptr<eng::OffscreenGlContext> context_;
};

}  // namespace rendertest
