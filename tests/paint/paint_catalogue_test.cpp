// The brush catalogue and its unlock flags: which brushes are free, what the stored flags open, that
// they outlive the process, and a catalogue that is missing for a while.
#include <filesystem>
#include <string>
#include <vector>

#include "core/HashedKey.h"
#include "paint/PaintSettings.h"
#include "paint_mode_fixture.h"

namespace painttest {
namespace {

// Tests which brushes of a category count as free, given its lockedFrom threshold and the unlock
// flags kept in the bound settings store. The tests write a catalogue to the temporary content
// folder, read it back through PaintSettings, and then check availability or the stored keys. The
// runtime is made on first use, so most tests write the catalogue before asking for it.
std::vector<bool> Availability(const PaintSettings::BrushCategory& c) {
  std::vector<bool> out;
  for (int i = 0; i < static_cast<int>(c.brushes.size()); ++i) out.push_back(c.IsBrushAvailable(i));
  return out;
}

TEST_F(PaintModeTest, WhichBrushesAreFree) {
  struct Case {
    const char* name;
    int lockedFrom;
    std::vector<int> unlocked;  // UnlockBrush calls
    bool wholeCategory;         // MakeAvailable
    std::vector<bool> expected;
  } cases[] = {
      {"all free", -1, {}, false, {true, true, true, true, true, true, true}},
      {"three free", 3, {}, false, {true, true, true, false, false, false, false}},
      {"three free and brush 5 picked up", 3, {5}, false, {true, true, true, false, false, true, false}},
      {"none free", 0, {}, false, {false, false, false, false, false, false, false}},
      {"category unlocked whatever lockedFrom says", 0, {}, true, {true, true, true, true, true, true, true}},
  };
  WriteCatalogue({{"c", 7, 0}});
  // Flags live in the store, not in the category, so without the Clear brush 5 of the third case
  // would stay open in the "none free" case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.Clear();
    // A copy, because Catalogue() hands out a const reference and lockedFrom must differ from case
    // to case.
    PaintSettings::BrushCategory category = Catalogue().at(0);
    category.lockedFrom = c.lockedFrom;
    for (int index : c.unlocked) category.UnlockBrush(index);
    if (c.wholeCategory) category.MakeAvailable();
    EXPECT_EQ(Availability(category), c.expected);
  }
}

TEST_F(PaintModeTest, FlagsAreStoredUnderTheHashedKeysAndOutliveTheProcess) {
  const std::filesystem::path file = content.Base() / "profile.db";
  WriteCatalogue({{"flames", 8, 3}});
  {
    auto durable = eng::OpenDurableSettingsStore(file.string());
    // Declared after the store it refers to, so it is destroyed first when the block ends.
    eng::services::Binding bound(*durable, clock);
    const PaintSettings::BrushCategory& flames = Catalogue().at(0);
    flames.UnlockBrush(5);
    EXPECT_EQ(durable->GetInt(HashedKey("brush_flames_5"), 0), 1);
    // Unlocking a single brush must not write the key that opens the whole category.
    EXPECT_FALSE(durable->Has(HashedKey("brush_flames")));
  }
  // A new process: a fresh runtime and the store opened again from its file.
  Restart();
  auto reopened = eng::OpenDurableSettingsStore(file.string());
  eng::services::Binding bound(*reopened, clock);
  PaintSettings::BrushCategory flames = Catalogue().at(0);
  EXPECT_TRUE(flames.IsBrushAvailable(5));
  // Both 4 and 5 lie at or above lockedFrom 3, so only the stored flag can tell them apart.
  EXPECT_FALSE(flames.IsBrushAvailable(4));
  flames.MakeAvailable();
  EXPECT_EQ(reopened->GetInt(HashedKey("brush_flames"), 0), 1);
}

TEST_F(PaintModeTest, AMissingCatalogueIsLookedForAgainOnTheNextUse) {
  rt();
  EXPECT_EQ(PaintSettings::Instance(), nullptr);
  EXPECT_TRUE(PaintSettings::Categories().empty()) << "no catalogue counts as no categories";
  content.Write("resources/Content/Paint.json", R"({"asset": "Texture", "fields": {}})");
  EXPECT_EQ(PaintSettings::Instance(), nullptr) << "a resource of another kind is no catalogue";
  // The Texture sits at the catalogue's own path, so it is unloaded before that file is
  // overwritten.
  rt().UnloadAsset(PaintSettings::SETTINGS_FILE);
  WriteCatalogue({{"shapes", 2, -1}});
  ASSERT_NE(PaintSettings::Instance(), nullptr);
  EXPECT_EQ(PaintSettings::Instance(), PaintSettings::Instance()) << "loaded once, then kept";
  EXPECT_EQ(PaintSettings::Categories().size(), 1u);
}

TEST_F(PaintModeTest, AnUnlockOutsideTheBrushListIsIgnored) {
  WriteCatalogue({{"c", 4, 1}});
  const PaintSettings::BrushCategory& c = Catalogue().at(0);
  // Valid indices are 0 to 3: these are one below, one just past the end and one far outside.
  for (int index : {-1, 4, 1000}) c.UnlockBrush(index);
  EXPECT_EQ(store.Keys().size(), 0u);
}

}  // namespace
}  // namespace painttest
