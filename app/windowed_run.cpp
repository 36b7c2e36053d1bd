// The windowed run.
#include "windowed_run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "bench_run.h"
#include "engine/adverts.h"
#include "engine/audio.h"
#include "engine/audio_backend.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/settings_store.h"
#include "engine/ui.h"
#include "engine/window.h"
#include "engine/display_options.h"
#include "settings/PlayerSettings.h"
#include <algorithm>
#include <vector>

std::string WindowPlacementPath() {
  // Beside the profile, but not in it: the window belongs to this desktop, and a run on another
  // profile (--store, --memory-store) keeps the same window.
  const std::string store = eng::DefaultSettingsStorePath();
  if (store.empty()) return {};
  return (std::filesystem::path(store).parent_path() / "window.txt").string();
}

int StoredMsaaSamples(const HostOptions& options) {
  if (options.memoryStore) return 0;
  const std::string path = options.storePath.empty() ? eng::DefaultSettingsStorePath() : options.storePath;
  if (path.empty() || !std::filesystem::exists(path)) return 0;
  const std::unique_ptr<eng::SettingsStore> store = eng::OpenDurableSettingsStore(path);
  const int choice = store ? store->GetInt("AntiAliasing", 0) : 0;
  return choice == 1 ? 2 : choice == 2 ? 4 : 0;
}

std::unique_ptr<eng::Window> OpenGameWindow(std::string& error, int msaaSamples) {
  eng::WindowConfig config;
  config.msaaSamples = msaaSamples;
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
    // Before the settings apply: a first start on a software rasteriser draws the 3-D view smaller.
    PlayerSettings::FitToDevice(rt, raw->Device());
    // Layout and hit-testing measure text exactly as the renderer draws it.
    eng::ui::SetTextMeasure(rt, std::shared_ptr<const eng::TextMeasure>(&raw->Measure(), [](const eng::TextMeasure*) {}));
    eng::InstallAudio(rt, true);
  };
}

namespace {

/// Puts the player's display choices on the window as they change, keeps a full-screen change
/// made by the window itself (F11) in the settings, and at a first start measures the menu's
/// frames to pick the graphics preset.
class WindowSettings {
public:
  explicit WindowSettings(eng::Window& window) : window_(window), measure_(!PlayerSettings::PresetChosen()) {}

  void BeforeFrame(eng::Runtime& rt, double seconds) {
    eng::DisplayOptions& d = rt.Single<eng::DisplayOptions>();
    if (appliedFullscreen_ && window_.Fullscreen() != *appliedFullscreen_) {
      // F11 or Alt+Enter: the window changed itself; the settings follow it.
      appliedFullscreen_ = window_.Fullscreen();
      PlayerSettings::Set("Fullscreen", *appliedFullscreen_ ? 1.0f : 0.0f);
    }
    if (d.revision != revision_ || first_) {
      revision_ = d.revision;
      first_ = false;
      if (d.fullscreenChosen && window_.Fullscreen() != d.fullscreen) window_.SetFullscreen(d.fullscreen);
      appliedFullscreen_ = window_.Fullscreen();
      if (!measuring_) ApplyFrameCap(d.frameCap);
    }
    if (pointerVisible_ != d.pointerVisible) {
      pointerVisible_ = d.pointerVisible;
      window_.SetPointerVisible(pointerVisible_);
    }
    Measure(rt, seconds);
  }

private:
  void ApplyFrameCap(int cap) {
    window_.SetVsync(cap == eng::DisplayOptions::kVsync);
    // Vsync that does not hold (virtual displays) falls back to the loop's own 60.
    window_.SetFrameCap(cap == eng::DisplayOptions::kVsync ? 60.0 : static_cast<double>(cap));
  }

  // The first start's measurement: frames of the start-up scenes and the menu, with no cap so
  // their real cost shows, after a few to let the first uploads pass.
  void Measure(eng::Runtime& rt, double seconds) {
    if (!measure_) return;
    if (!measuring_) {
      measuring_ = true;
      window_.SetVsync(false);
      window_.SetFrameCap(0);
      eng::SetSkipUnchangedFrames(rt, false);  // every frame drawn, or a still screen would measure as free
    }
    if (++frames_ > kSkipFrames) samples_.push_back(seconds * 1000.0);
    if (samples_.size() < kSampleFrames) return;
    std::nth_element(samples_.begin(), samples_.begin() + samples_.size() / 2, samples_.end());
    const double median = samples_[samples_.size() / 2];
    const GraphicsPreset preset = PlayerSettings::PresetForFrameTime(median);
    PlayerSettings::Set("GraphicsPreset", static_cast<float>(preset));
    const char* names[] = {"Low", "Medium", "High", "Custom"};
    eng::log::Info("Settings: the first start measured " + std::to_string(median) + " ms a frame; graphics preset " +
                   names[static_cast<int>(preset)]);
    measure_ = measuring_ = false;
    samples_.clear();
    eng::SetSkipUnchangedFrames(rt, true);
    ApplyFrameCap(rt.Single<eng::DisplayOptions>().frameCap);
  }

  static constexpr int kSkipFrames = 20;
  static constexpr size_t kSampleFrames = 90;
  eng::Window& window_;
  bool measure_, measuring_ = false, first_ = true;
  unsigned revision_ = 0;
  std::optional<bool> appliedFullscreen_;
  bool pointerVisible_ = true;
  int frames_ = 0;
  std::vector<double> samples_;
};

}  // namespace

int RunWindowedGame(GameHost& game, eng::Window& window) {
  eng::Runtime& rt = game.World();
  // While an advert covers the screen the game is silent; the overlay itself blocks the UI below.
  eng::Subscription silence = eng::adverts::ShowingChanged().Connect([](bool showing) { eng::audio::SetPaused(showing); });
  eng::WindowLoopHooks hooks;
  WindowSettings settings(window);
  hooks.beforeFrame = [&game, &settings, &rt](double seconds) {
    game.Clock().Advance(seconds);
    settings.BeforeFrame(rt, seconds);
  };
  bool menuSeen = false;
  hooks.afterFrame = [&rt, &menuSeen] {
    if (!menuSeen && rt.ActiveScene().Name() == "Menu" && !rt.SceneChangePending()) {
      // The first menu frame is on screen: from here a click answers.
      menuSeen = true;
      const std::string line = "Start-up: the menu is up " + std::to_string(SecondsSinceProcessStart()) + " s after start";
      eng::log::Info(line);
      if (const char* print = std::getenv("ZEV_PRINT_STARTUP"); print && *print == '1') std::fprintf(stderr, "%s\n", line.c_str());
    }
    return true;
  };
  ShowOnlyChangedFrames(rt, hooks);
  const int code = eng::RunWindowed(rt, window, hooks);
  silence.Release();
  if (const std::string kept = WindowPlacementPath(); !kept.empty()) eng::WriteWindowPlacement(kept, window.Placement());
  ReleaseWindowRenderer(rt);
  return code;
}

void ShowOnlyChangedFrames(eng::Runtime& rt, eng::WindowLoopHooks& hooks) {
  // An idle screen (the menu's still backdrop under an unchanged panel) is not drawn again.
  eng::SetSkipUnchangedFrames(rt, true);
  hooks.pictureChanged = [&rt] { return eng::FrameDrewPicture(rt); };
}

void ReleaseWindowRenderer(eng::Runtime& rt) {
  // The renderer's GL objects go while the window's context still exists.
  eng::ui::SetTextMeasure(rt, nullptr);
  eng::UninstallRenderer(rt);
}
