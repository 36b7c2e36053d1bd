// The windowed run.
#include "windowed_run.h"

#include <filesystem>
#include <optional>

#include "engine/adverts.h"
#include "engine/audio.h"
#include "engine/audio_backend.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/settings_store.h"
#include "engine/ui.h"
#include "engine/window.h"

std::string WindowPlacementPath() {
  // Beside the profile, but not in it: the window belongs to this desktop, and a run on another
  // profile (--store, --memory-store) keeps the same window.
  const std::string store = eng::DefaultSettingsStorePath();
  if (store.empty()) return {};
  return (std::filesystem::path(store).parent_path() / "window.txt").string();
}

std::unique_ptr<eng::Window> OpenGameWindow(std::string& error) {
  eng::WindowConfig config;
  config.title = "Zev Drive";
  const std::string kept = WindowPlacementPath();
  if (const std::optional<eng::WindowPlacement> p = kept.empty() ? std::nullopt : eng::ReadWindowPlacement(kept)) {
    config.width = p->width;
    config.height = p->height;
    config.fullscreen = p->fullscreen;
  }
  return eng::Window::Create(config, error);
}

GameHost::PlatformSetUp WindowPlatform(eng::Window& window) {
  return [&window](eng::Runtime& rt) {
    // Known before the first scene: the control dialog's default steering depends on it.
    rt.Single<eng::Input>().SetAccelerometerPresent(window.HasAccelerometer());
    eng::GlRendererConfig gl;
    gl.loadProc = window.GlProcLoader();
    gl.drawableSize = [&window] {
      const eng::PixelSize s = window.DrawableSize();
      return eng::Vec2(static_cast<float>(s.width), static_cast<float>(s.height));
    };
    std::string error;
    std::unique_ptr<eng::Renderer> renderer = eng::CreateGlRenderer(gl, &error);
    if (!renderer) {
      eng::log::Error("Renderer: " + error + "; nothing will be drawn");
      renderer = eng::CreateNullRenderer();
    }
    eng::Renderer* raw = renderer.get();
    eng::InstallRenderer(rt, std::move(renderer));
    // Layout and hit-testing measure text exactly as the renderer draws it.
    eng::ui::SetTextMeasure(rt, std::shared_ptr<const eng::TextMeasure>(&raw->Measure(), [](const eng::TextMeasure*) {}));
    eng::InstallAudio(rt, true);
  };
}

int RunWindowedGame(GameHost& game, eng::Window& window) {
  eng::Runtime& rt = game.World();
  // While an advert covers the screen the game is silent; the overlay itself blocks the UI below.
  eng::Subscription silence = eng::adverts::ShowingChanged().Connect([](bool showing) { eng::audio::SetPaused(showing); });
  eng::WindowLoopHooks hooks;
  hooks.beforeFrame = [&game](double seconds) { game.Clock().Advance(seconds); };
  const int code = eng::RunWindowed(rt, window, hooks);
  silence.Release();
  if (const std::string kept = WindowPlacementPath(); !kept.empty()) eng::WriteWindowPlacement(kept, window.Placement());
  // The renderer's GL objects go while the window's context still exists.
  eng::ui::SetTextMeasure(rt, nullptr);
  eng::UninstallRenderer(rt);
  return code;
}
