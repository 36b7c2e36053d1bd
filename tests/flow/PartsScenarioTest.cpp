// Parts chosen in the garage ride into level 1 on the same car, and again when the level is
// entered anew: a spoiler, a lowered ride and other wheels, on the real content.
#include <string>

#include "engine/raycast_vehicle.h"
#include "garage/GarageController2.h"
#include "garage/PartEffects.h"
#include "garage/PartsTuning.h"
#include "support/level_play.h"

namespace {

class PartsScenario : public testsupport::LevelPlayFixture {
protected:
  void ExpectTheChosenParts() {
    SCOPED_TRACE(Car().Name());
    eng::SceneObject* spoiler = Car().FindChild("Tuning/Spoiler/Part2/Shape");
    ASSERT_NE(spoiler, nullptr);
    EXPECT_TRUE(spoiler->ActiveSelf());
    EXPECT_FALSE(Car().FindChild("Tuning/Spoiler/Part1/Shape")->ActiveSelf());
    EXPECT_EQ(Car().FindChild("Tuning/Wheels/Part1")->Get<WheelPart>()->installedParts.size(), 4u);
    auto* vehicle = Car().Get<eng::RaycastVehicle>();
    auto* stock = Car().Get<StockSuspension>();
    ASSERT_TRUE(vehicle && stock);
    EXPECT_NEAR(vehicle->wheels[0].restLength, stock->stock[0].restLength - 0.04f, 1e-5f) << "the lowered car sits lower";
  }
};

TEST_F(PartsScenario, PartsInstalledInTheGarageAreOnTheCarInLevelOneAndAfterARestart) {
  Run("scene load Garage");
  Run("step 3");
  auto* garage = host.World().FindFirst<GarageController2>();
  ASSERT_TRUE(garage && garage->currentCar);
  eng::SceneObject& o = host.World().CreateObject("PartsTuning");
  auto& parts = o.Add<TuningController>();
  parts.SetCurrentCarGarage(garage->currentCar);
  ASSERT_FALSE(parts.usedCarPartCategories.empty());
  const auto choose = [&](CarPartCategories category, int part) {
    parts.OnBtnCategory(static_cast<int32_t>(category));
    parts.OnBtnPart(part);
    parts.PlayerBuyPart();  // the money is the caller's; here every part is simply opened
  };
  choose(CarPartCategories::Spoyler, 2);
  choose(CarPartCategories::LowRide, 1);
  choose(CarPartCategories::Wheels, 1);
  parts.SaveConfigByExit();
  EXPECT_EQ(host.Store().GetText("InstalledParts0"), "000200101");

  EnterLevel("Level1");
  Run("step 3");
  ExpectTheChosenParts();

  EnterLevel("Level1");
  Run("step 3");
  ExpectTheChosenParts();
}

}  // namespace
