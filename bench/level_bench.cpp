// Each driving level run headless for a minute of game time, its traffic on their routes and the
// player's car under a computer driver along a traffic route: simulated seconds per wall second and
// the cost of a frame, beside the same run with the game's own per-frame components switched off.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <memory>
#include <set>
#include <string>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/path_follower.h"
#include "engine/runtime.h"
#include "flow/GameController3.h"
#include "bench_run.h"
#include "game_host.h"
#include "vehicle/AIDriver.h"
#include "vehicle/CarController.h"

namespace {

constexpr double kFps = 60;
constexpr double kSecondsPerRun = 60;

/// The components the game adds to a driving level above the engine and the vehicle platform:
/// the session and its HUD, the car's systems and the world's small behaviours.
const std::set<std::string>& GameComponentTypes() {
  static const std::set<std::string> names = {
      "GameController3", "GuiController3", "hands",        "ToggleHands",      "CarLights",
      "Povorot",         "LightBlinker",   "Blinker",      "BrokenLamp",       "BlinkerEnabler",
      "BlinkerSpawner",  "Dashboard",      "Speedometr",   "Tachometr",        "Gasoline",
      "GasStationTrigger", "GasStationPlace", "Horn",      "Siren",            "SirenSphere",
      "SirenSpherePlace", "StaticSoundManager", "DrownController", "TrafficCollision", "TrafficWheel",
      "svetofor",        "TriggeredObject", "CollisionDetector", "ColliderGroup", "AdsRunAtStart",
      "WaterScript",     "MovingTexture",  "TVImageChanger", "RandomIdleAnimationController", "AnimatorSplineMove",
      "FigurePose",      "ToggleShadows",  "LayerCullDistances",
      "DayTimeCycle",    "NightLamp"};
  return names;
}

class LevelRun {
public:
  LevelRun(const char* level, bool gameComponents) {
    eng::log::SetEcho(false);
    std::string error;
    if (!host_.Boot(error)) {
      ok_ = false;
      error_ = error;
      return;
    }
    eng::Runtime& rt = host_.World();
    rt.LoadScene(level);
    host_.SettleSceneChange();
    host_.Step(2, kFps);
    // The player's car drives the first traffic route like any computer car would.
    if (const std::string problem = DrivePlayerAlongTrafficRoute(rt, 50); !problem.empty()) {
      ok_ = false;
      error_ = problem;
      return;
    }
    if (!gameComponents)
      for (eng::Component* c : AllComponents(rt))
        if (GameComponentTypes().count(std::string(c->Type().name)) != 0) c->SetEnabled(false);
    host_.Step(static_cast<int>(2 * kFps), kFps);  // under way before anything is timed
  }
  ~LevelRun() { eng::log::SetEcho(true); }

  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }
  void Run(double seconds) { host_.Step(static_cast<int>(seconds * kFps), kFps); }
  /// Game components enabled at the end (wheels of traffic cars in view switch themselves back on).
  int CountEnabledGameComponents() {
    int n = 0;
    for (eng::Component* c : AllComponents(host_.World()))
      if (c->Enabled() && GameComponentTypes().count(std::string(c->Type().name)) != 0) ++n;
    return n;
  }
  float PlayerSpeed() {
    GameController3* session = host_.World().FindFirst<GameController3>();
    CarController* c = session ? session->carController() : nullptr;
    return c ? c->Speed() : 0;
  }

private:
  static std::vector<eng::Component*> AllComponents(eng::Runtime& rt) {
    std::vector<eng::Component*> out;
    for (eng::SceneObject* root : rt.Roots())
      root->Visit([&](eng::SceneObject& o) {
        for (const auto& c : o.Components()) out.push_back(c.get());
      });
    return out;
  }

  GameHost host_{HostOptions{.contentDir = ZEV_CONTENT_DIR, .storePath = {}, .memoryStore = true, .configPath = {}}};
  bool ok_ = true;
  std::string error_;
};

void RunLevel(benchmark::State& state, const char* level, bool gameComponents) {
  LevelRun run(level, gameComponents);
  if (!run.Ok()) {
    state.SkipWithError(run.Error().c_str());
    return;
  }
  for (auto _ : state) run.Run(kSecondsPerRun);
  const double frames = kSecondsPerRun * kFps * static_cast<double>(state.iterations());
  // Simulated seconds per wall second, and wall milliseconds per frame (rates of these counters).
  state.counters["sim_s_per_s"] =
      benchmark::Counter(kSecondsPerRun * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["game_components"] = run.CountEnabledGameComponents();
  state.counters["player_kmh"] = run.PlayerSpeed();
}

// Each level's run beside its own baseline, so the game's share is read under the same conditions.
[[maybe_unused]] const bool kRegistered = [] {
  for (const char* level : {"Level1", "Level2", "Level3"})
    for (const bool game : {true, false}) {
      const std::string name = std::string("BM_") + level + (game ? "Minute" : "MinuteWithoutGameComponents");
      benchmark::RegisterBenchmark(name.c_str(), [level, game](benchmark::State& state) { RunLevel(state, level, game); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(1)
          ->Repetitions(3);
    }
  return true;
}();

}  // namespace
