// Effects of a level's own car: a hard slide leaves tyre smoke behind it (driving straight leaves
// none), and driving into water throws a splash once.
#include "vehicle/TyreSmoke.h"
#include "world/WaterSplash.h"
#include "vehicle_fixture.h"

namespace vehicletest {
namespace {

class TyreSmokeOnCar : public VehicleTest {
protected:
  void SetUp() override { Ground(); }
  /// The levels' car "Cars/Comet", running, driven by code.
  CarController& SpawnLevelCar() {
    eng::SceneObject* prefab = rt().LoadTemplate("Cars/Comet");
    EXPECT_NE(prefab, nullptr);
    eng::SceneObject* car = rt().Clone(*prefab, {}, eng::Quat::Identity());
    CarController* c = car->Get<CarController>();
    EXPECT_NE(c, nullptr);
    c->externalInput = true;
    c->StartEngine();
    Run(1.0f);
    return *c;
  }
};

TEST_F(TyreSmokeOnCar, SlidingMakesSmokeWhereTheTyresWere) {
  CarController& car = SpawnLevelCar();
  TyreSmoke* smoke = car.Owner().Get<TyreSmoke>();
  ASSERT_NE(smoke, nullptr);
  ASSERT_NE(smoke->smoke.get(), nullptr);
  car.gasInput = 0.7f;
  ASSERT_GT(RunUntil([&] { return car.Speed() >= 60; }, 20), 0);
  EXPECT_EQ(smoke->Puffs(), 0) << "pulling away straight does not smoke";

  // Full lock with the handbrake: the rear steps out.
  car.gasInput = 0;
  car.steerInput = 1;
  car.handbrakeInput = 1;
  Run(1.0f);
  EXPECT_GT(smoke->Puffs(), 5);
  const eng::ParticleEmitter& e = *smoke->smoke;
  ASSERT_GT(e.LiveCount(), 0);
  // Born at the tyres' contact with the road, not at the car's centre in the air.
  for (const eng::Particle& p : e.Particles()) EXPECT_LT(p.position.y, 1.5f);
}

TEST_F(TyreSmokeOnCar, SlideReadsGripLossAndSidewaysSpeed) {
  TyreSmoke s;
  struct Case {
    const char* name;
    bool grounded;
    float slip, sideSpeed, expected;
  };
  const Case cases[] = {
      {"gripping", true, 0.1f, 0.5f, 0},
      {"in the air", false, 1, 9, 0},
      {"half beyond grip", true, 0.5f, 0, 0.5f},
      {"sideways fast", true, 0, -10, 1},
      {"NaN from the vehicle", true, std::nanf(""), std::nanf(""), 0},
  };
  for (const Case& c : cases) {
    eng::WheelContact contact;
    contact.grounded = c.grounded;
    contact.slip = c.slip;
    contact.sideSpeed = c.sideSpeed;
    EXPECT_NEAR(s.SlideOf(contact), c.expected, 1e-5f) << c.name;
  }
}

TEST_F(TyreSmokeOnCar, DrivingIntoWaterSplashesOnceAtTheSurface) {
  // A pool's surface band as the levels build it: a trigger from 0.5 m under the surface to
  // 0.4 m over it, 20 m ahead, with its spray emitter.
  eng::SceneObject& pool = Box("Pool", {20, 0.9f, 20}, 0.4f, 0, 30);
  pool.Get<eng::BoxCollider>()->isTrigger = true;
  eng::SceneObject& spray = rt().CreateObject("Spray", &pool);
  eng::ParticleEmitter& emitter = spray.Add<eng::ParticleEmitter>();
  emitter.playOnStart = false;
  emitter.Stop();
  WaterSplash& splash = pool.Add<WaterSplash>();
  splash.splash = &emitter;
  splash.surfaceY = 0;
  splash.burst = 40;
  CarController& car = SpawnLevelCar();
  car.gasInput = 0.6f;
  ASSERT_GT(RunUntil([&] { return splash.Splashes() > 0; }, 10), 0) << "the car never reached the water";
  EXPECT_EQ(emitter.LiveCount(), 40);
  for (const eng::Particle& p : emitter.Particles()) EXPECT_NEAR(p.position.y, 0, 1.01f);
  Run(1.0f);
  EXPECT_EQ(splash.Splashes(), 1) << "one car, one splash";
}

}  // namespace
}  // namespace vehicletest
