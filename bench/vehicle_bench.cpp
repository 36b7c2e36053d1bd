// Simulated seconds per wall-clock second of a flat test track with the player's car and 40 cars
// under computer drivers, beside the same cars on their raycast wheels with no game components.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/raycast_vehicle.h"
#include "engine/runtime.h"
#include "vehicle/AIDriver.h"
#include "vehicle/CarController.h"
#include "vehicle/VehicleCamera.h"

namespace {

constexpr float kStep = 0.02f;
constexpr int kComputerCars = 40;
constexpr float kRouteRadius = 150;
constexpr int kWaypoints = 24;

/// The track: a ground box, a round route, the cars spread along it.
class Track {
public:
  explicit Track(bool game) {
    eng::log::SetEcho(false);
    RegisterGameTypes();
    rt_ = std::make_unique<eng::Runtime>(eng::RuntimeConfig{ZEV_CONTENT_DIR});
    eng::InstallPhysics(*rt_);
    eng::SceneObject& ground = rt_->CreateObject("Ground");
    ground.SetPosition({0, -0.5f, kRouteRadius});
    ground.Add<eng::BoxCollider>().size = {1000, 1, 1000};

    eng::SceneObject& route = rt_->CreateObject("Route");
    for (int i = 0; i < kWaypoints; ++i) rt_->CreateObject(std::to_string(i), &route).SetPosition(OnCircle(i, kWaypoints));

    eng::SceneObject* prefab = rt_->LoadTemplate("Cars/TestCar");
    for (int i = 0; i <= kComputerCars; ++i) {
      // Spread along the route, each facing along it, off to the inside for the player's car.
      const float a = 2 * eng::kPi * static_cast<float>(i) / static_cast<float>(kComputerCars + 1);
      const eng::Vec3 at{kRouteRadius * std::sin(a), 0, kRouteRadius - kRouteRadius * std::cos(a)};
      eng::SceneObject* car = rt_->Clone(*prefab, i == 0 ? at + eng::Vec3{0, 0, 8} : at,
                                         eng::Quat::FromEuler({0, 90 + a * eng::kRadToDeg, 0}));
      if (game) {
        CarController* c = car->Get<CarController>();
        c->StartEngine();
        if (i == 0) {
          rt_->CreateObject("MainCamera").Add<VehicleCamera>().SetPlayerCar(car);  // the player's, idle
        } else {
          AIDriver& ai = car->Add<AIDriver>();
          ai.waypointsContainer = &route;
          ai.currentWaypoint = static_cast<int32_t>(std::lround(static_cast<float>(i) * kWaypoints / (kComputerCars + 1.0f))) % kWaypoints;
          ai.maxSpeed = 70;
        }
      } else {
        // No game components: the wheels are driven round a circle of about the route's size.
        for (eng::SceneObject* o : {car->FindChild("EngineSound"), car->FindChild("TyreSound")})
          if (o) rt_->Destroy(o);
        if (auto* c = car->Get<CarController>()) rt_->Destroy(c);
        eng::RaycastVehicle* v = car->Get<eng::RaycastVehicle>();
        if (i > 0)
          for (int w = 0; w < v->WheelCount(); ++w) {
            if (v->wheels[static_cast<size_t>(w)].front) v->SetSteerAngle(w, 1.0f);
            else v->SetEngineForce(w, 300);
          }
      }
    }
    Advance(2.0f);  // settled and under way before anything is timed
  }
  ~Track() { eng::log::SetEcho(true); }

  void Advance(float seconds) {
    eng::Input& in = rt_->Single<eng::Input>();
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kStep)); i < n; ++i) {
      in.BeginFrame();
      rt_->Frame(kStep);
    }
  }

  int Bodies() const { return eng::PhysicsWorld::Of(*rt_)->BodyCount(); }
  /// The cars' mean speed, km/h: that they were driving, not stuck.
  double MeanSpeed() const {
    double sum = 0;
    int n = 0;
    for (eng::RaycastVehicle* v : rt_->FindAll<eng::RaycastVehicle>()) {
      sum += v->Speed() * 3.6;
      ++n;
    }
    return n ? sum / n : 0;
  }

private:
  static eng::Vec3 OnCircle(int i, int n) {
    const float a = 2 * eng::kPi * static_cast<float>(i) / static_cast<float>(n);
    return {kRouteRadius * std::sin(a), 0, kRouteRadius - kRouteRadius * std::cos(a)};
  }
  std::unique_ptr<eng::Runtime> rt_;
};

void Run(benchmark::State& state, bool game) {
  Track track(game);
  constexpr float kSecondsPerIteration = 1.0f;
  for (auto _ : state) track.Advance(kSecondsPerIteration);
  // Simulated seconds per wall-clock second (the rate of this counter).
  state.counters["sim_s_per_s"] =
      benchmark::Counter(kSecondsPerIteration * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bodies"] = track.Bodies();
  state.counters["mean_kmh"] = track.MeanSpeed();
}

void BM_TrackWith40ComputerCars(benchmark::State& state) { Run(state, true); }
void BM_TrackPhysicsOnlyBaseline(benchmark::State& state) { Run(state, false); }

BENCHMARK(BM_TrackWith40ComputerCars)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TrackPhysicsOnlyBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
