// Brush pickups in a level: only locked brushes are offered, at one of the spawn points, picking one
// up unlocks it, and a pickup with nothing to offer or nowhere to stand stays hidden.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "paint/BrushUnlock.h"
#include "paint_mode_fixture.h"

namespace painttest {
namespace {

using eng::SceneObject;

class BrushPickup : public PaintModeTest {
protected:
  /// The pickup with `places` spawn points at x = 10, 20, ...; the controller starts disabled.
  void Build(int places) {
    SceneObject& root = rt().CreateObject("BrushPickup");
    root.SetActive(false);
    SceneObject& spots = rt().CreateObject("SpawnPoints", &root);
    for (int i = 0; i < places; ++i) rt().CreateObject("P" + std::to_string(i), &spots).SetPosition({10.0f * (i + 1), 1, 0});
    SceneObject& holderObject = rt().CreateObject("Holder", &root);
    holder = &holderObject.Add<BrushHolder>();
    holder->image = eng::Ref<eng::ui::RawImage>(&holderObject.Add<eng::ui::RawImage>());
    controller = &root.Add<BrushUnlockController>();
    controller->holder = eng::Ref<BrushHolder>(holder);
    controller->spawnPointsContainer = eng::Ref<SceneObject>(&spots);
    root.SetActive(true);
  }
  void Reenable() {
    controller->Owner().SetActive(false);
    controller->Owner().SetActive(true);
  }
  bool HolderShown() const { return holder->Owner().ActiveSelf(); }

  BrushHolder* holder = nullptr;
  BrushUnlockController* controller = nullptr;
};

TEST_F(BrushPickup, OffersEachLockedBrushSomewhereAndNothingElse) {
  WriteCatalogue({{"free", 3, -1}, {"some", 4, 2}, {"whole", 2, 0}, {"more", 3, 0}});
  Catalogue()[2].MakeAvailable();
  Catalogue()[3].UnlockBrush(1);
  Build(3);
  const std::set<std::pair<std::string, int>> locked = {{"some", 2}, {"some", 3}, {"more", 0}, {"more", 2}};
  std::set<std::pair<std::string, int>> offered;
  std::set<float> placesUsed;
  for (int i = 0; i < 200; ++i) {
    Reenable();
    ASSERT_TRUE(controller->brush.has_value());
    ASSERT_TRUE(HolderShown());
    const BrushUnlockController::Brush& b = *controller->brush;
    offered.insert({b.category.id, b.index});
    EXPECT_EQ(b.texture.get(), b.category.brushes.at(static_cast<size_t>(b.index)).get());
    EXPECT_EQ(holder->image->textureObject.get(), b.texture.get());
    placesUsed.insert(holder->Owner().Position().x);
  }
  EXPECT_EQ(offered, locked) << "every locked brush, in every category not unlocked as a whole";
  EXPECT_EQ(placesUsed, (std::set<float>{10, 20, 30}));
}

TEST_F(BrushPickup, PickingUpUnlocksTheBrushOnOffer) {
  WriteCatalogue({{"shapes", 3, 2}});
  Build(1);
  ASSERT_TRUE(controller->brush.has_value());
  EXPECT_EQ(controller->brush->index, 2);
  controller->OnPickedUp();
  EXPECT_TRUE(Catalogue()[0].IsBrushAvailable(2));
  EXPECT_FALSE(HolderShown());
  controller->OnPickedUp();  // the offer is kept: the same brush again, harmlessly
  EXPECT_TRUE(Catalogue()[0].IsBrushAvailable(2));

  Reenable();
  EXPECT_FALSE(HolderShown()) << "with every brush open there is nothing left to offer";
}

TEST_F(BrushPickup, StaysHiddenWithNothingToOfferOrNowhereToStand) {
  // One pickup met by each in turn: the holder starts shown, as a scene would have it.
  Build(2);
  struct Case {
    const char* name;
    std::vector<CategorySpec> catalogue;  // none: no catalogue at all
    int places;
  } cases[] = {
      {"no catalogue", {}, 2},
      {"every brush free", {{"all", 2, -1}}, 2},
      {"no spawn points", {{"locked", 2, 0}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt().UnloadAsset(PaintSettings::SETTINGS_FILE);
    if (!c.catalogue.empty()) WriteCatalogue(c.catalogue);
    SceneObject& spots = *controller->spawnPointsContainer;
    for (size_t k = static_cast<size_t>(c.places); k < spots.ChildCount(); ++k) rt().Destroy(spots.Child(k));
    Frames(1);
    holder->Owner().SetActive(true);
    Reenable();
    EXPECT_FALSE(HolderShown());
    EXPECT_FALSE(controller->brush.has_value());
  }
  EXPECT_EQ(Logged(eng::LogLevel::Warning).back(),
            "BrushUnlockController: no spawn points for the brush pickup on /BrushPickup");
}

}  // namespace
}  // namespace painttest
