// Simulated seconds per wall second for 200 boxes falling onto a ground plane, stepped headless at
// 50 Hz through the frame loop, beside the same steps of a physics world with nothing in it.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"

namespace {

constexpr float kStep = 0.02f;   // 50 Hz
constexpr int kSteps = 250;      // 5 s: the fall, the landing and most of the settling
constexpr int kBoxes = 200;

/// A runtime with physics, a 200 m ground plane, and `boxes` boxes in a grid 1.5 m apart, tilted
/// and staggered in height so they land on edges and corners at different times.
std::unique_ptr<eng::Runtime> FallingBoxes(int boxes) {
  eng::log::SetEcho(false);
  auto rt = std::make_unique<eng::Runtime>(eng::RuntimeConfig{});
  eng::InstallPhysics(*rt);
  eng::SceneObject& ground = rt->CreateObject("Ground");
  ground.SetPosition({0, -0.5f, 0});
  ground.Add<eng::BoxCollider>().size = {200, 1, 200};
  for (int i = 0; i < boxes; ++i) {
    eng::SceneObject& o = rt->CreateObject("Box");
    const auto f = static_cast<float>(i);
    o.SetPosition({(i % 15 - 7) * 1.5f, 1.5f + (i % 7) * 0.4f, (i / 15 - 7) * 1.5f});
    o.SetEuler({f * 13.0f, f * 29.0f, f * 7.0f});
    o.Add<eng::RigidBody>();
    o.Add<eng::BoxCollider>().size = {0.8f, 0.6f, 1.0f};
  }
  return rt;
}

void Falling(benchmark::State& state, int boxes) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<eng::Runtime> rt = FallingBoxes(boxes);
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) rt->Frame(kStep);
    state.PauseTiming();
    rt.reset();
    state.ResumeTiming();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["sim_s_per_wall_s"] = benchmark::Counter(kSteps * kStep * iterations, benchmark::Counter::kIsRate);
  state.counters["steps_per_s"] = benchmark::Counter(kSteps * iterations, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(Falling, empty_world, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Falling, boxes_200, kBoxes)->Unit(benchmark::kMillisecond);

}  // namespace
