// Cost of the brush engine's stamp (the decal stamp plus finding and keeping its undo tiles in a
// 1024×1024 layer), and of a mirrored one, beside the plain decal stamp it is made of on the same
// 20,000-triangle surface, the baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "GameTypes.h"
#include "engine/log.h"
#include "engine/mesh_shapes.h"
#include "engine/render_components.h"
#include "engine/runtime.h"
#include "engine/texture_paint.h"
#include "paint/BrushPaint.h"

namespace {

struct Board {
  std::unique_ptr<eng::Runtime> rt;
  eng::Material material{"Standard"};
  eng::Texture brush{128, 128};
  eng::SceneObject* car = nullptr;
  eng::SceneObject* camera = nullptr;
  BrushPaint* paint = nullptr;

  Board() {
    eng::log::SetEcho(false);
    RegisterGameTypes();
    rt = std::make_unique<eng::Runtime>(eng::RuntimeConfig{std::filesystem::temp_directory_path().string(), 48});
    brush.Fill({255, 255, 255, 255});
    car = &rt->CreateObject("Car");
    eng::SceneObject& body = rt->CreateObject("Body", car);
    // 100 × 100 cells of two triangles, 4 m square, facing up; mirrored stamps land across x = 0.
    eng::shapes::Plane(body.Add<eng::MeshFilter>().OwnMesh(), {4, 4}, 100, 100);
    body.Add<eng::MeshRenderer>().SetSharedMaterial(&material);
    body.Add<PaintObject>();
    camera = &rt->CreateObject("Camera");
    camera->SetPosition({0.8f, 3, 0});
    camera->Add<eng::Camera>();
    eng::SceneObject& spot = rt->CreateObject("Brush", camera);
    paint = &camera->Add<BrushPaint>();
    paint->Brush = &spot;
    paint->brush = {&brush};
    paint->target = {0.8f, 0, 0};
    rt->Frame(1.0 / 60);  // start, then aim at the board
    paint->Target(car);
    rt->Frame(1.0 / 60);
    paint->SetColor = {1, 0, 0, 0.25f};  // every stamp still changes the paint
  }
};

void BrushStamps(benchmark::State& state, bool mirror) {
  Board b;
  b.paint->Mirror = mirror;
  int i = 0;
  for (auto _ : state) {
    // Every fourth step an erase, so the paint never saturates and each step keeps tiles.
    b.paint->Erase = ++i % 4 == 0;
    b.paint->DoPaint();
  }
  int steps = 0;
  while (b.paint->Undo()) ++steps;
  state.counters["undo_steps"] = steps;  // what the history kept of the run (its cap is 64)
}

void BM_BrushPaintStamp(benchmark::State& state) { BrushStamps(state, false); }
void BM_BrushPaintStampMirrored(benchmark::State& state) { BrushStamps(state, true); }

// The baseline: the decal stamp alone, same surface, spot and size.
void BM_BrushPaintPlainDecalStamp(benchmark::State& state) {
  Board b;
  eng::DecalPainter& p = b.paint->Decals();
  const eng::SceneObject& spot = *b.paint->Brush;
  for (auto _ : state) {
    p.SetTextureProperty("_DecalTex");
    p.SetSize(b.paint->StampSize());
    p.SetColor(b.paint->SetColor);
    benchmark::DoNotOptimize(p.Stamp(*b.paint->Obj, spot.Position(), spot.Rotation(), &b.brush));
  }
}

BENCHMARK(BM_BrushPaintPlainDecalStamp)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_BrushPaintStamp)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_BrushPaintStampMirrored)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

}  // namespace
