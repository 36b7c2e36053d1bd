// What the HUD's map costs: its own frame (arrow and dots moved), a whole Level 1 frame with the map
// shown beside one with it hidden, headless and with the GL renderer on a windowless (software)
// context, and the one-off bake of the roads at the level's start.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/audio_backend.h"
#include "engine/gl_offscreen.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/texture.h"
#include "game_host.h"
#include "offscreen_boot.h"
#include "world/Minimap.h"
#include "world/RoadNetwork.h"

namespace {

constexpr double kFps = 60;

/// Level 1 booted and settled, headless or drawn by GL at 1280×720 on a windowless context.
class MapLevel {
public:
  explicit MapLevel(bool rendered) {
    eng::log::SetEcho(false);
    std::string error, glError;
    if (rendered) {
      context_ = eng::OffscreenGlContext::Create(&error);
      if (!context_) {
        error_ = "no windowless OpenGL context: " + error;
        return;
      }
    }
    const bool booted = !rendered ? host_.Boot(error)
                                  : host_.Boot(error, [&](eng::Runtime& rt) { benchsupport::InstallOffscreenRenderer(rt, glError); });
    booted_ = booted;
    if (!booted || (rendered && !eng::InstalledRenderer(host_.World()))) {
      error_ = error + glError;
      return;
    }
    eng::Runtime& rt = host_.World();
    rt.LoadScene("Level1");
    host_.SettleSceneChange();
    host_.Step(10, kFps);
    map_ = rt.FindFirst<Minimap>();
    if (!map_) error_ = "Level1 has no map";
  }
  ~MapLevel() {
    // The renderer goes while its context is still current.
    if (booted_ && context_ && eng::InstalledRenderer(host_.World())) eng::UninstallRenderer(host_.World());
    eng::log::SetEcho(true);
  }
  const std::string& Error() const { return error_; }
  Minimap& Map() { return *map_; }
  void Step() { host_.Step(1, kFps); }

private:
  std::unique_ptr<eng::OffscreenGlContext> context_;
  GameHost host_{HostOptions{.contentDir = ZEV_CONTENT_DIR, .storePath = {}, .memoryStore = true, .configPath = {}}};
  Minimap* map_ = nullptr;
  bool booted_ = false;
  std::string error_;
};

void BM_MinimapOwnFrame(benchmark::State& state) {
  MapLevel level(false);
  if (!level.Error().empty()) return state.SkipWithError(level.Error().c_str());
  for (auto _ : state) level.Map().OnFrame();
}

/// range(0): 1 with the GL renderer; range(1): 1 with the map shown.
void BM_Level1Frame(benchmark::State& state) {
  MapLevel level(state.range(0) != 0);
  if (!level.Error().empty()) return state.SkipWithError(level.Error().c_str());
  level.Map().SetShown(state.range(1) != 0);
  level.Step();
  for (auto _ : state) level.Step();
}

/// The map's share of a frame: frames with the map shown and hidden taken in turns, so the
/// machine's load and the level's drift fall on both alike. range(0): 1 with the GL renderer.
void BM_Level1FrameMapShare(benchmark::State& state) {
  MapLevel level(state.range(0) != 0);
  if (!level.Error().empty()) return state.SkipWithError(level.Error().c_str());
  using Clock = std::chrono::steady_clock;
  double shown = 0, hidden = 0;
  for (auto _ : state) {
    for (bool on : {true, false}) {
      level.Map().SetShown(on);
      const auto t0 = Clock::now();
      level.Step();
      (on ? shown : hidden) += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["shown_ms"] = shown / n;
  state.counters["hidden_ms"] = hidden / n;
  state.counters["map_ms"] = (shown - hidden) / n;
}

void BM_MinimapBake(benchmark::State& state) {
  MapLevel level(false);
  if (!level.Error().empty()) return state.SkipWithError(level.Error().c_str());
  const RoadNetwork* network = level.Map().roadNetwork.get();
  if (!network) return state.SkipWithError("Level1 has no road network");
  const MapFrame frame = MapFrame::Around(network->Bounds(), level.Map().margin);
  eng::Texture t;
  for (auto _ : state) BakeRoads(*network, frame, level.Map().textureSize, {1, 1, 1, 1}, {0, 0, 0, 1}, t);
}

BENCHMARK(BM_MinimapOwnFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Level1Frame)->ArgNames({"gl", "map"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Level1FrameMapShare)->ArgName("gl")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MinimapBake)->Unit(benchmark::kMillisecond);

}  // namespace
