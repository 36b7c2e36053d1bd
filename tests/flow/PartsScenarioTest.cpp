// Parts chosen in the garage ride into level 1 on the same car, and again when the level is
// entered anew or the game is started again on the same profile: a spoiler, a lowered ride and
// other wheels, on the real content.
#include <memory>
#include <string>

#include "engine/raycast_vehicle.h"
#include "garage/GarageController2.h"
#include "garage/PartEffects.h"
#include "garage/PartsTuning.h"
#include "support/game_fixture.h"
#include "support/level_play.h"
#include "support/test_support.h"

namespace {

/// The spoiler of type 3, a ride lowered by `lowered` metres and the second wheel set on `car`.
void ExpectTheChosenPartsOn(eng::SceneObject& car, float lowered) {
  SCOPED_TRACE(car.Name());
  eng::SceneObject* spoiler = car.FindChild("Tuning/Spoiler/Part2/Shape");
  ASSERT_NE(spoiler, nullptr);
  EXPECT_TRUE(spoiler->ActiveSelf());
  EXPECT_FALSE(car.FindChild("Tuning/Spoiler/Part1/Shape")->ActiveSelf());
  EXPECT_EQ(car.FindChild("Tuning/Wheels/Part1")->Get<WheelPart>()->installedParts.size(), 4u);
  auto* vehicle = car.Get<eng::RaycastVehicle>();
  auto* stock = car.Get<StockSuspension>();
  ASSERT_TRUE(vehicle && stock);
  EXPECT_NEAR(vehicle->wheels[0].restLength, stock->stock[0].restLength - lowered, 1e-5f) << "the lowered car sits lower";
}

class PartsScenario : public testsupport::LevelPlayFixture {
protected:
  void ExpectTheChosenParts() { ExpectTheChosenPartsOn(Car(), 0.04f); }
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

// The same drive as a player makes it, every step a console line: the garage's Parts screen, the
// drive button, the level selection; then the game is closed and started again on its profile.
class PartsScreenScenario : public testsupport::ProfileGameFixture {
protected:
  PartsScreenScenario() : ProfileGameFixture("parts-screen-scenario") {}

  void Choose(int category, int part, bool buy) {
    Run("click /Canvas/Parts/Box/Categories/Cells/Category" + std::to_string(category));
    Run("click /Canvas/Parts/Box/Choices/Cells/Part" + std::to_string(part));
    if (buy) Run("click /Canvas/Parts/BtnBuy");
    Run("step 1");
    EXPECT_TRUE(Run("active /Canvas/Parts/Installed").get<bool>()) << "category " << category;
  }
  /// Level 1 entered from the level selection, the control dialog answered; the player's car.
  eng::SceneObject* DriveToLevelOne() {
    Run("click /Canvas/SelectPanel/BtnFreeRide");
    Run("click /Canvas/SelectPanel/StartPoints/BtnStart1");
    Run("click /Canvas/SelectPanel/Levels/BtnLevel1");
    Run("wait 1");
    EXPECT_EQ(Run("scene current").at("name"), "Level1");
    Run("click /Canvas/SelectControls/Box/BtnOk");
    Run("step 3");
    GameController3* session = host_->World().FindFirst<GameController3>();
    return session ? session->GetPlayerCar() : nullptr;
  }

  eng::LogCapture log_;
};

TEST_F(PartsScreenScenario, PartsFittedOnThePartsScreenDriveInLevelOneAndStayAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  Run("scene load Garage");
  Run("step 3");
  Run("call /Main PlayerMoney AddMoney 5000 false");
  Run("click /Canvas/CarButtons/BtnParts");
  Run("step 1");
  Choose(3, 2, true);   // the tall spoiler, bought
  Choose(6, 2, true);   // the lower ride, bought
  Choose(8, 1, true);   // the other wheels, bought
  Run("click /Canvas/Parts/BtnBack");
  Run("click /Canvas/CarButtons/BtnPlay");
  Run("wait 1");
  ASSERT_EQ(Run("scene current").at("name"), "SelectLevel");
  eng::SceneObject* car = DriveToLevelOne();
  ASSERT_NE(car, nullptr);
  ExpectTheChosenPartsOn(*car, 0.08f);

  ASSERT_NO_FATAL_FAILURE(StartGame());
  Run("scene load SelectLevel");
  car = DriveToLevelOne();
  ASSERT_NE(car, nullptr);
  ExpectTheChosenPartsOn(*car, 0.08f);
  EXPECT_EQ(log_.Count(eng::LogLevel::Error), 0u);
}

}  // namespace
