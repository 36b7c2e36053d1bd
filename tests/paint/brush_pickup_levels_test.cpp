// Brush pickups in the real levels: every level offers a locked brush at a spawn point on a road,
// driving through its sign unlocks that brush, and paint mode then shows the brush unlocked.
#include <string>

#include "core/HashedKey.h"
#include "engine/physics.h"
#include "paint/BrushUnlock.h"
#include "paint/PaintController.h"
#include "support/level_play.h"

namespace {

class BrushPickupLevels : public testsupport::LevelPlayFixture {
protected:
  /// Whether a road surface lies under (x, z) of `p`.
  bool OnRoad(eng::Vec3 p) {
    constexpr uint32_t kRoads = 1u << 10;
    eng::PhysicsWorld* physics = eng::PhysicsWorld::Of(host.World());
    return physics && physics->Raycast({p.x, 0.5f, p.z}, {0, -1, 0}, 1.5f, kRoads).has_value();
  }
  int StoredFlag(const BrushUnlockController::Brush& b) {
    return host.Store().GetInt(HashedKey("brush_" + b.category.id + "_" + std::to_string(b.index)), 0);
  }
};

TEST_F(BrushPickupLevels, EveryLevelOffersALockedBrushOnARoadAndDrivingThroughUnlocksIt) {
  for (const char* level : {"Level1", "Level2", "Level3"}) {
    SCOPED_TRACE(level);
    EnterLevel(level);
    if (HasFatalFailure()) return;
    eng::SceneObject* spots = Find("/BrushPickup/SpawnPoints");
    ASSERT_NE(spots, nullptr);
    for (const auto& spot : spots->Children()) EXPECT_TRUE(OnRoad(spot->Position())) << spot->Name();
    auto* pickup = Find("/BrushPickup")->Get<BrushUnlockController>();
    ASSERT_TRUE(pickup->brush.has_value());
    ASSERT_TRUE(Shown("/BrushPickup/Holder"));
    const BrushUnlockController::Brush offered = *pickup->brush;
    EXPECT_EQ(StoredFlag(offered), 0);

    const eng::Vec3 at = Find("/BrushPickup/Holder")->Position();
    Place(at.x, at.z, 0);
    host.Step(3);
    EXPECT_EQ(StoredFlag(offered), 1);
    EXPECT_FALSE(Shown("/BrushPickup/Holder"));
  }
}

TEST_F(BrushPickupLevels, ABrushPickedUpInALevelShowsUnlockedInPaintMode) {
  EnterLevel("Level1");
  ASSERT_FALSE(HasFatalFailure());
  const BrushUnlockController::Brush offered = *Find("/BrushPickup")->Get<BrushUnlockController>()->brush;
  Run("call /BrushPickup BrushUnlockController OnPickedUp");

  Run("scene load \"PaintMode\"");
  Run("step 2");
  auto* screen = Find("/PaintCanvas/Panel")->Get<PaintController>();
  int category = -1;
  for (size_t i = 0; i < screen->categories.size(); ++i)
    if (screen->categories[i].id == offered.category.id) category = static_cast<int>(i);
  ASSERT_GE(category, 0);
  Run("click /PaintCanvas/Panel/Categories/List/Category" + std::to_string(category));
  Run("step 1");
  const std::string button = "/PaintCanvas/Panel/Brushes/Grid/Brush" + std::to_string(offered.index);
  EXPECT_TRUE(Shown(button));
  EXPECT_FALSE(Shown(button + "/Lock"));
  // The brush after it is still locked, unless it is the category's last one.
  const std::string next = "/PaintCanvas/Panel/Brushes/Grid/Brush" + std::to_string(offered.index + 1);
  if (static_cast<size_t>(offered.index + 1) < offered.category.brushes.size()) {
    EXPECT_TRUE(Shown(next + "/Lock"));
  }
  Run("click " + button);
  EXPECT_EQ(Run("get /PaintCamera BrushPaint BrushInt").get<int>(), offered.index);
}

}  // namespace
