// Cost of one decal stamp on a car-sized mesh of about 20,000 triangles into a 1024×1024 paint
// layer, on the GPU path (the GL back-end on the windowless context, Mesa's software renderer on
// these machines, the GPU's work waited for) and on the CPU path, beside one plain full-screen
// textured draw at 1280×720 on the same context, the baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/gl_offscreen.h"
#include "engine/log.h"
#include "engine/mesh_shapes.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/texture_paint.h"

#include "offscreen_boot.h"

namespace {

std::unique_ptr<eng::Runtime> MakeRuntime() {
  return std::make_unique<eng::Runtime>(eng::RuntimeConfig{std::filesystem::temp_directory_path().string(), 48});
}

// A runtime with the GL back-end on the windowless context. `gl` is null, with the benchmark
// marked skipped and why, when either cannot be made.
struct GlBench {
  explicit GlBench(benchmark::State& state) : context(benchsupport::ContextOrSkip(state)) {
    if (!context) return;
    eng::RegisterRenderTypes();
    rt = MakeRuntime();
    std::string error;
    benchsupport::InstallOffscreenRenderer(*rt, error);
    gl = eng::InstalledRenderer(*rt);
    if (!gl) state.SkipWithError(error.c_str());
  }
  ~GlBench() {
    if (rt) eng::UninstallRenderer(*rt);  // while the context is still current
  }
  std::unique_ptr<eng::OffscreenGlContext> context;
  std::unique_ptr<eng::Runtime> rt;
  eng::Renderer* gl = nullptr;
};

// A stretched sphere about a car's size, `rings` × `segments` quads, texture space from latitude
// and longitude.
void BodyMesh(eng::Mesh& m, int rings, int segments) {
  m.positions.clear();
  m.uvs.clear();
  m.indices.clear();
  for (int r = 0; r <= rings; ++r)
    for (int s = 0; s <= segments; ++s) {
      const float v = static_cast<float>(r) / static_cast<float>(rings);
      const float u = static_cast<float>(s) / static_cast<float>(segments);
      const float th = v * 3.14159265f, ph = u * 6.2831853f;
      m.positions.push_back({0.9f * std::sin(th) * std::cos(ph), 0.7f * std::cos(th), 2.2f * std::sin(th) * std::sin(ph)});
      m.uvs.push_back({u, v});
    }
  const uint32_t row = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      const uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
      m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
    }
  m.RecalculateNormals();
  m.MarkChanged();
}

// The car, its paint layer made by a first stamp (first-use cost stays out), and the stamp each
// iteration makes.
struct StampScene {
  explicit StampScene(eng::Runtime& rt) : car(rt.CreateObject("Car")), brush(128, 128) {
    BodyMesh(car.Add<eng::MeshFilter>().OwnMesh(), 100, 100);
    car.Add<eng::MeshRenderer>().SetSharedMaterial(&paint);
    brush.Fill({255, 255, 255, 255});
    painter.SetTextureProperty("_DecalTex");
    painter.Stamp(car, spot, aim, &brush);
  }
  bool Stamp() {
    painter.SetTextureProperty("_DecalTex");
    painter.SetSize(0.66f);
    painter.SetColor({1, 0, 0, 1});
    return painter.Stamp(car, spot, aim, &brush);
  }
  void Count(benchmark::State& state) {
    state.counters["triangles"] = static_cast<double>(car.Get<eng::MeshFilter>()->mesh->indices.size() / 3);
    // How many texels one stamp covers, so a stamp that misses the body shows as 0, not as fast.
    size_t painted = 0;
    if (const eng::Texture* layer = painter.LayerOf(*car.Get<eng::MeshRenderer>()->Material(), "_DecalTex"))
      for (size_t i = 3; i < layer->Pixels().size(); i += 4) painted += layer->Pixels()[i] > 0;
    state.counters["painted_texels"] = static_cast<double>(painted);
    state.counters["on_gpu"] = painter.LastPaintedOnGpu() ? 1 : 0;
  }

  eng::Material paint{"Standard"};
  eng::SceneObject& car;
  eng::Texture brush;
  eng::DecalPainter painter{1024};
  const eng::Vec3 spot{-3, 0.3f, 0};
  const eng::Quat aim = eng::Quat::LookRotation(eng::Vec3{1, -0.1f, 0});
};

void BM_DecalStampCpu(benchmark::State& state) {
  eng::log::SetEcho(false);
  eng::RegisterRenderTypes();
  auto rt = MakeRuntime();
  StampScene scene(*rt);
  for (auto _ : state) benchmark::DoNotOptimize(scene.Stamp());
  scene.Count(state);
}

// The GL path: each iteration ends when the GPU has finished the stamp.
void BM_DecalStampGl(benchmark::State& state) {
  eng::log::SetEcho(false);
  GlBench bench(state);
  if (!bench.gl) return;
  StampScene scene(*bench.rt);
  bench.gl->Finish();
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.Stamp());
    bench.gl->Finish();
  }
  scene.Count(state);
}

// The baseline: one frame that draws a single textured quad over the whole 1280×720 view.
void BM_FullScreenTexturedDraw(benchmark::State& state) {
  eng::log::SetEcho(false);
  GlBench bench(state);
  if (!bench.gl) return;
  eng::Runtime* rt = bench.rt.get();
  eng::Renderer* gl = bench.gl;
  eng::Texture picture(1024, 1024);
  picture.Fill({200, 120, 40, 255});
  eng::Material unlit("Unlit/Texture");
  unlit.SetMainTexture(&picture);
  eng::SceneObject& quad = rt->CreateObject("Quad");
  quad.SetLocalPosition({0, 0, 2});
  eng::shapes::Box(quad.Add<eng::MeshFilter>().OwnMesh(), {8, 5, 0.01f});  // well past the view's edges
  quad.Add<eng::MeshRenderer>().SetSharedMaterial(&unlit);
  rt->CreateObject("Camera").Add<eng::Camera>();
  for (int i = 0; i < 3; ++i) {
    rt->Frame(1.0 / 60);
    gl->Finish();
  }
  for (auto _ : state) {
    rt->Frame(1.0 / 60);
    gl->Finish();
  }
  eng::UninstallRenderer(*rt);
}

BENCHMARK(BM_DecalStampGl)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_DecalStampCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_FullScreenTexturedDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

}  // namespace
