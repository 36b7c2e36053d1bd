// Cost of 1,000 live particles: a rendered 1280×720 frame of a small scene with four smoke and
// spark emitters held at 250 live particles each (born and dying every frame), beside the same
// scene without them, on a windowless context. frame_ms is the engine's whole frame outside the
// driver (simulation, culling, batching, the draw calls' set-up); gl_calls_ms and finish_ms the
// driver's share.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/log.h"
#include "engine/mesh_shapes.h"
#include "engine/particles.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "offscreen_boot.h"

namespace {

struct Scene {
  std::unique_ptr<eng::Runtime> rt;
  std::vector<std::unique_ptr<eng::Material>> materials;
};

std::unique_ptr<Scene> MakeScene(bool particles) {
  auto s = std::make_unique<Scene>();
  s->rt = std::make_unique<eng::Runtime>(eng::RuntimeConfig{std::filesystem::temp_directory_path().string(), 48});
  eng::Runtime& rt = *s->rt;
  rt.SetSeed(1);
  eng::SceneObject& sun = rt.CreateObject("Sun");
  sun.SetLocalEuler({45, 30, 0});
  sun.Add<eng::Light>().shadows = eng::LightShadows::Soft;
  eng::Camera& cam = rt.CreateObject("Camera").Add<eng::Camera>();
  cam.Owner().SetLocalPosition({0, 3, -10});
  cam.Owner().SetLocalEuler({10, 0, 0});
  s->materials.push_back(std::make_unique<eng::Material>("Standard"));
  eng::SceneObject& ground = rt.CreateObject("Ground");
  eng::shapes::Plane(ground.Add<eng::MeshFilter>().OwnMesh(), {100, 100}, 2, 2);
  ground.Add<eng::MeshRenderer>().SetSharedMaterial(s->materials.back().get());
  for (int i = 0; i < 4; ++i) {
    eng::SceneObject& car = rt.CreateObject("Car");
    car.SetLocalPosition({static_cast<float>(i) * 3 - 4.5f, 0.6f, 4});
    eng::shapes::RoundedBox(car.Add<eng::MeshFilter>().OwnMesh(), {1.8f, 1.2f, 4}, 0.2f, 3);
    car.Add<eng::MeshRenderer>().SetSharedMaterial(s->materials.back().get());
    if (!particles) continue;
    eng::SceneObject& o = rt.CreateObject("Emitter");
    o.SetLocalPosition({static_cast<float>(i) * 3 - 4.5f, 0.1f, 2});
    eng::ParticleEmitter& e = o.Add<eng::ParticleEmitter>();
    e.rate = 200;  // beyond what the cap lets live for the lifetime: it stays at the cap
    e.lifetime = 2;
    e.maxParticles = 250;
    e.speed = 1.5f;
    e.spread = 40;
    e.startSize = 0.4f;
    e.sizeOverLife = eng::Curve::Linear(1, 3);
    e.colorOverLife = eng::ColorGradient::Between({0.85f, 0.85f, 0.85f, 0.6f}, {0.7f, 0.7f, 0.7f, 0});
    e.blend = i % 2 ? eng::ParticleBlend::Additive : eng::ParticleBlend::Alpha;
  }
  return s;
}

void BM_ParticlesFrame(benchmark::State& state) {
  eng::log::SetEcho(false);
  auto context = benchsupport::ContextOrSkip(state);
  if (!context) return;
  std::unique_ptr<Scene> scene = MakeScene(state.range(0) != 0);
  std::string error;
  benchsupport::InstallOffscreenRenderer(*scene->rt, error);
  eng::Renderer* gl = eng::InstalledRenderer(*scene->rt);
  if (!gl) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (int i = 0; i < 180; ++i) scene->rt->Frame(1.0 / 60);  // three seconds: the emitters are full
  gl->Finish();
  double frame = 0, engine = 0, inGl = 0, finish = 0, live = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    scene->rt->Frame(1.0 / 60);
    const auto t1 = Clock::now();
    gl->Finish();
    finish += std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
    const eng::RenderStats stats = eng::LastFrameStats(*scene->rt);
    frame += std::chrono::duration<double, std::milli>(t1 - t0).count() - stats.driverMilliseconds;
    engine += stats.engineMilliseconds;
    inGl += stats.driverMilliseconds;
    live += stats.particles;
  }
  state.counters["frame_ms"] = benchmark::Counter(frame, benchmark::Counter::kAvgIterations);
  state.counters["render_engine_ms"] = benchmark::Counter(engine, benchmark::Counter::kAvgIterations);
  state.counters["gl_calls_ms"] = benchmark::Counter(inGl, benchmark::Counter::kAvgIterations);
  state.counters["finish_ms"] = benchmark::Counter(finish, benchmark::Counter::kAvgIterations);
  state.counters["particles"] = benchmark::Counter(live, benchmark::Counter::kAvgIterations);
  eng::UninstallRenderer(*scene->rt);
  scene.reset();
}

// 0 is the baseline: the same scene, camera and sun with no emitters.
BENCHMARK(BM_ParticlesFrame)->ArgName("particles")->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
