// The real catalogue's cars, in both their driving and garage forms: every tuning option a car
// offers resolves to a part of its model, and a choice made in the garage shows in the level.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "GameTypes.h"
#include "core/ContentSettings.h"
#include "core/PlayerInfo.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/raycast_vehicle.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "garage/CarAppearance.h"
#include "garage/CarNumber.h"
#include "garage/CarTuningController.h"
#include "support/test_support.h"
#include "vehicle/Gasoline.h"
#include "vehicle/HornSiren.h"

namespace {

using Lock = CarTuningController::LockType;
// The layer that the spoiler and hood parts in the content must be on.
constexpr int kTuningLayer = 9;

// Each test gets a fresh fixture, so a choice stored by one test is not seen by another.
class CatalogueCars : public ::testing::Test {
protected:
  // The members are built before this body runs, so the store and the clock are already bound when
  // the runtime starts and PlayerInfo is written. The first launch is set to the clock's present
  // moment, and nothing here moves that clock on.
  CatalogueCars() {
    eng::log::SetEcho(false);
    RegisterGameTypes();
    runtime_ = std::make_unique<eng::Runtime>(eng::RuntimeConfig{testsupport::GameContentDir()});
    PlayerInfo::SetFirstLaunchDate(clock.UtcNowTicks());
  }
  ~CatalogueCars() override {
    // Reset by hand while the log is still silent; left to the member's own destruction, the
    // runtime would go down after the echo is back on.
    runtime_.reset();
    eng::log::SetEcho(true);
  }

  /// A copy of one form of the car, enabled (and so its stored tuning loaded) as the garage and
  /// the level make it.
  static CarTuningController* Spawn(const ContentSettings::CarState& car, bool garage) {
    // Set before the model is made, so code that runs as the copy is enabled already finds this
    // car as the current one.
    PlayerInfo::SetCurrentCar(car.id);
    eng::SceneObject* model = garage ? car.InstantiateGarageModel({}, eng::Quat::Identity(), nullptr)
                                     : car.InstantiateGameModel({}, eng::Quat::Identity(), nullptr);
    // Null stands both for a model that was not made and for one without a tuning controller on
    // its root, so callers check one result.
    return model ? model->Get<CarTuningController>() : nullptr;
  }

  /// Every slot of the painter is a holder with a material of its own.
  static void ExpectPaintable(const CarPainter* painter, const std::string& who) {
    // A failed ASSERT leaves only this helper, not the test that called it; here it stops the null
    // painter from being read below.
    ASSERT_NE(painter, nullptr) << who;
    EXPECT_FALSE(painter->renderers.empty()) << who;
    for (const auto& holder : painter->renderers) {
      ASSERT_NE(holder.get(), nullptr) << who;
      EXPECT_NE(holder->material(), nullptr) << who << " " << holder->Owner().Name();
    }
  }

  // Members are built in the order they are declared and destroyed in reverse, so the store and
  // clock must stay above binding_, which is made from them, and binding_ above the runtime.
  eng::MemorySettingsStore store;
  // 20,000 days after the Unix epoch, counted as 480,000 hours of ticks. A fixed moment keeps the
  // timed parts of the game the same on each run.
  eng::ManualClock clock{eng::kUnixEpochTicks + 20'000 * 24 * eng::kTicksPerHour};
  eng::LogCapture log;

private:
  eng::services::Binding binding_{store, clock};
  std::unique_ptr<eng::Runtime> runtime_;
};

// Six cars in two forms make twelve copies, all in one runtime. The name in who goes with the
// checks, since a bare failure would not tell which copy it came from.
TEST_F(CatalogueCars, EveryFormOffersItsOptionsOnItsOwnModel) {
  const ContentSettings* catalogue = ContentSettings::Instance();
  ASSERT_NE(catalogue, nullptr);
  ASSERT_EQ(catalogue->cars.size(), 6u);
  for (const ContentSettings::CarState& car : catalogue->cars) {
    for (const bool garage : {false, true}) {
      const std::string who = car.id + (garage ? " (garage)" : " (driving)");
      CarTuningController* tuning = Spawn(car, garage);
      ASSERT_NE(tuning, nullptr) << who;
      const eng::SceneObject& root = tuning->Owner();
      EXPECT_EQ(tuning->carStateId, car.id) << who;
      EXPECT_TRUE(tuning->saveInPrefs) << who;

      // Body colours: enough to choose from, each lock kind among them, a look of its own.
      EXPECT_GE(tuning->colors.size(), 8u) << who;
      std::set<Lock> locks;
      bool ownLook = false;
      for (const auto& c : tuning->colors) {
        locks.insert(c.lockType);
        ownLook = ownLook || c.material.get() != nullptr;
      }
      // One colour of each of these four kinds is enough. Lock::None is not asked for here, though
      // the colour test below relies on a free colour at index 3 of the first car.
      for (Lock kind : {Lock::Money, Lock::ByAd, Lock::ByTime, Lock::Timed}) EXPECT_TRUE(locks.count(kind)) << who << " lock " << int(kind);
      EXPECT_TRUE(ownLook) << who;
      EXPECT_EQ(tuning->wheelColors.size(), 4u) << who;

      ASSERT_EQ(tuning->customWheels.size(), 3u) << who;
      for (const CustomWheel& set : tuning->customWheels) {
        ASSERT_EQ(set.wheels.size(), 4u) << who;
        for (const auto& w : set.wheels) EXPECT_NE(w.get(), nullptr) << who;
      }
      ASSERT_GE(tuning->customSpoilers.size(), 2u) << who;
      // Entry 0 is the empty choice, so the minimum of two entries above guarantees at least one
      // real spoiler, and the loop starts at 1. Hoods have no empty choice: both of theirs must be
      // real parts.
      EXPECT_EQ(tuning->customSpoilers[0].spoiler.get(), nullptr) << who << ": the first choice is no spoiler";
      for (size_t i = 1; i < tuning->customSpoilers.size(); ++i) {
        const eng::SceneObject* part = tuning->customSpoilers[i].spoiler.get();
        ASSERT_NE(part, nullptr) << who;
        EXPECT_EQ(part->Layer(), kTuningLayer) << who << " " << part->Name();
      }
      ASSERT_EQ(tuning->customHoods.size(), 2u) << who;
      for (const CustomHood& hood : tuning->customHoods) {
        ASSERT_NE(hood.hood.get(), nullptr) << who;
        EXPECT_EQ(hood.hood->Layer(), kTuningLayer) << who;
      }
      EXPECT_NE(tuning->toner.material.get(), nullptr) << who;
      EXPECT_FALSE(tuning->toner.renderers.empty()) << who;
      EXPECT_TRUE(tuning->frontClirrens && tuning->rearClirrens) << who;
      // The whole list is compared, so a second texture name fails as surely as a missing one.
      EXPECT_EQ(tuning->decalTextureNames, std::vector<std::string>{"_DecalTex"}) << who;

      ExpectPaintable(root.Get<CarPainter>(), who);
      ExpectPaintable(tuning->wheelsPainter.get(), who);

      // Front and rear plates show the car's own plate text.
      const auto plates = SwitchedOnBelow<CarNumber>(root);
      EXPECT_EQ(plates.size(), 2u) << who;
      EXPECT_LE(tuning->defaultNumber.size(), 8u) << who;
      for (const CarNumber* p : plates) {
        EXPECT_NE(p->numberBackground.get(), nullptr) << who;
        EXPECT_EQ(p->Text(), tuning->defaultNumber) << who;
      }
      const DamageParts* damage = root.Get<DamageParts>();
      ASSERT_NE(damage, nullptr) << who;
      EXPECT_FALSE(damage->deformMeshesList.empty()) << who;
      for (const auto& mesh : damage->deformMeshesList) EXPECT_NE(mesh.get(), nullptr) << who;

      if (garage) {
        // The show car stands on the turntable as it is: nothing in it drives, burns fuel or sounds.
        EXPECT_EQ(root.Get<eng::RigidBody>(), nullptr) << who;
        EXPECT_EQ(root.Get<eng::RaycastVehicle>(), nullptr) << who;
        EXPECT_EQ(root.Get<Gasoline>(), nullptr) << who;
        EXPECT_EQ(root.FindInChildren<Horn>(true), nullptr) << who;
        EXPECT_EQ(root.FindInChildren<Siren>(true), nullptr) << who;
        for (const char* crew : {"Driver", "Interior", "Lamps"}) EXPECT_EQ(root.FindChild(crew), nullptr) << who << " " << crew;
      }
    }
  }
  // The capture was in place before the runtime was built, so this covers errors logged while
  // loading content as well as while making the twelve copies.
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

// The garage copy and the driving copy are separate objects, and the test hands nothing from one
// to the other: the colour has to travel through what Apply stores and the second copy loads when
// it is enabled.
TEST_F(CatalogueCars, AColourCommittedInTheGarageShowsOnTheDrivingCar) {
  const ContentSettings::CarState& car = ContentSettings::Instance()->cars.front();
  CarTuningController* shown = Spawn(car, true);
  ASSERT_NE(shown, nullptr);
  constexpr int kTeal = 3;
  // A colour without a lock keeps the test on carrying the choice over, with no unlocking
  // involved.
  ASSERT_EQ(shown->colors[kTeal].lockType, Lock::None);
  shown->SetCarColor(kTeal);
  // SetCarColor changes only the copy on show; Apply commits the choice, and without it the
  // driving car would have no stored colour to load.
  shown->Apply();

  CarTuningController* driven = Spawn(car, false);
  ASSERT_NE(driven, nullptr);
  EXPECT_EQ(driven->ColorIndex(), kTeal);
  const CarPainter* painter = driven->Owner().Get<CarPainter>();
  ASSERT_NE(painter, nullptr);
  // The index alone would show that the choice was read, not that it was painted, so the slots are
  // checked too. _MaskColor is where the painter puts the colour on masked paints; a colour with a
  // colour-mask look would fill other properties.
  for (const auto& holder : painter->renderers)
    EXPECT_EQ(holder->material()->GetColor("_MaskColor"), shown->colors[kTeal].color) << holder->Owner().Name();
}

}  // namespace
