// Cost of a rendered frame at 1280×720 on a windowless context: the engine's share (culling,
// sorting, light picks, batching, uniform values: everything outside GL calls) and the driver's
// (inside GL calls, then waiting in glFinish), with draw calls, for a 500-object scene under three
// lights beside the same set-up with no objects.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/gl_offscreen.h"
#include "offscreen_boot.h"
#include "engine/log.h"
#include "engine/mesh_shapes.h"
#include "engine/render.h"
#include "engine/runtime.h"

namespace {

struct Scene {
  std::unique_ptr<eng::Runtime> rt;
  std::vector<std::unique_ptr<eng::Material>> materials;
  std::vector<std::unique_ptr<eng::Mesh>> meshes;
};

/// A camera over a field of `objects` boxes, rounded boxes and wheels in five paints, lit by a
/// shadow-casting sun and two headlight spots, under a procedural sky.
std::unique_ptr<Scene> MakeScene(int objects) {
  auto s = std::make_unique<Scene>();
  s->rt = std::make_unique<eng::Runtime>(eng::RuntimeConfig{std::filesystem::temp_directory_path().string(), 48});
  eng::Runtime& rt = *s->rt;
  eng::RenderSettings& settings = rt.Single<eng::RenderSettings>();
  s->materials.push_back(std::make_unique<eng::Material>("Skybox/Procedural"));
  settings.skybox = s->materials.back().get();
  settings.fog = true;

  eng::SceneObject& sun = rt.CreateObject("Sun");
  sun.SetLocalEuler({45, 30, 0});
  eng::Light& light = sun.Add<eng::Light>();
  light.shadows = eng::LightShadows::Soft;
  settings.sun = &light;
  for (float x : {-1.0f, 1.0f}) {
    eng::SceneObject& lamp = rt.CreateObject("Headlight");
    lamp.SetLocalPosition({x, 1, 2});
    lamp.SetLocalEuler({10, 0, 0});
    eng::Light& l = lamp.Add<eng::Light>();
    l.type = eng::LightType::Spot;
    l.range = 40;
    l.spotAngle = 50;
  }
  eng::Camera& cam = rt.CreateObject("Camera").Add<eng::Camera>();
  cam.Owner().SetLocalPosition({0, 6, -4});
  cam.Owner().SetLocalEuler({20, 0, 0});

  const char* shaders[] = {"Standard", "Standard (Specular setup)", "Zev/MaskedStandart(Specular setup)",
                           "ColorMask/Standard", "Standard"};
  std::vector<eng::Material*> paints;
  for (int i = 0; i < 5; ++i) {
    s->materials.push_back(std::make_unique<eng::Material>(shaders[i]));
    s->materials.back()->SetMainColor({0.2f + 0.15f * static_cast<float>(i), 0.5f, 0.8f - 0.1f * static_cast<float>(i), 1});
    paints.push_back(s->materials.back().get());
  }
  for (int i = 0; i < 3; ++i) s->meshes.push_back(std::make_unique<eng::Mesh>());
  eng::shapes::Box(*s->meshes[0], {1, 1, 1});
  eng::shapes::RoundedBox(*s->meshes[1], {1.2f, 0.8f, 2}, 0.15f, 3);
  eng::shapes::Wheel(*s->meshes[2]);
  // A 25-wide field from the camera's feet to 80 m ahead; some of it falls outside the view.
  for (int i = 0; i < objects; ++i) {
    eng::SceneObject& o = rt.CreateObject("Object");
    o.SetLocalPosition({static_cast<float>(i % 25) * 2.5f - 30, 0.5f, static_cast<float>(i / 25) * 4.0f});
    o.SetLocalEuler({0, static_cast<float>(i * 37 % 360), 0});
    o.Add<eng::MeshFilter>().mesh = s->meshes[static_cast<size_t>(i % 3)].get();
    o.Add<eng::MeshRenderer>().SetSharedMaterials({paints[static_cast<size_t>(i % 5)], paints[static_cast<size_t>((i + 1) % 5)]});
  }
  return s;
}

void BM_RenderFrame(benchmark::State& state) {
  eng::log::SetEcho(false);
  std::string error;
  auto context = benchsupport::ContextOrSkip(state);
  if (!context) return;
  std::unique_ptr<Scene> scene = MakeScene(static_cast<int>(state.range(0)));
  eng::GlRendererConfig config;
  config.loadProc = &eng::OffscreenGlContext::GetProcAddress;
  config.drawableSize = [] { return eng::Vec2{1280, 720}; };
  config.offscreen = true;
  auto renderer = eng::CreateGlRenderer(config, &error);
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  eng::Renderer* gl = renderer.get();
  eng::InstallRenderer(*scene->rt, std::move(renderer));
  for (int i = 0; i < 3; ++i) {  // uploads and first-use costs stay out of the figures
    scene->rt->Frame(1.0 / 60);
    gl->Finish();
  }
  double engine = 0, cull = 0, inGl = 0, finish = 0, calls = 0, triangles = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    scene->rt->Frame(1.0 / 60);
    const auto t0 = Clock::now();
    gl->Finish();
    finish += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const eng::RenderStats stats = eng::LastFrameStats(*scene->rt);
    engine += stats.engineMilliseconds;
    cull += stats.cullMilliseconds;
    inGl += stats.driverMilliseconds;
    calls += stats.drawCalls;
    triangles += stats.triangles;
  }
  state.counters["engine_ms"] = benchmark::Counter(engine, benchmark::Counter::kAvgIterations);
  state.counters["cull_ms"] = benchmark::Counter(cull, benchmark::Counter::kAvgIterations);
  // The driver's share: inside GL calls while the frame is submitted, then waiting in glFinish.
  state.counters["gl_calls_ms"] = benchmark::Counter(inGl, benchmark::Counter::kAvgIterations);
  state.counters["finish_ms"] = benchmark::Counter(finish, benchmark::Counter::kAvgIterations);
  state.counters["draw_calls"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
  state.counters["triangles"] = benchmark::Counter(triangles, benchmark::Counter::kAvgIterations);
  eng::UninstallRenderer(*scene->rt);
  scene.reset();
}

// 0 objects is the baseline: the same camera, sky, lights and shadow pass with nothing to draw.
BENCHMARK(BM_RenderFrame)->ArgName("objects")->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
