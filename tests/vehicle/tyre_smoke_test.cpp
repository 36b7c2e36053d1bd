// Tyre smoke on a level's own car: a hard slide leaves smoke behind the car, driving straight
// leaves none.
#include "vehicle/TyreSmoke.h"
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

}  // namespace
}  // namespace vehicletest
