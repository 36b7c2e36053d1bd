// The level selection: the level a number loads, its title, game type names and locked level buttons.
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "engine/ui.h"
#include "flow/MenuControllers.h"

namespace {

using flowtest::SceneFixture;
using Zev::ZevScene;

// Tests the level choice at two depths: a SelectLevelController or a Level button built by hand in
// a bare runtime, then the real SelectLevel scene driven by console lines. MakeSelection starts
// over for each table row and points panel, title and singleOnly at the new objects, so a test
// reads them after that call. A choice goes from the controller to the scene loader or into
// SceneTransaction, and the last test looks for it again after a visit to another scene.
class SelectionTest : public SceneFixture {
protected:
  /// A selection of the three levels in a started runtime, with its panel, its title and one
  /// object shown only for single-player game types.
  SelectLevelController& MakeSelection(GameType type = GameType::FREE_RIDE) {
    Start();
    panel = &runtime->CreateObject("SelectPanel");
    title = &runtime->CreateObject("Title", panel).Add<eng::ui::Text>();
    singleOnly = &runtime->CreateObject("Levels", panel);
    auto& selection = runtime->CreateObject("Main").Add<SelectLevelController>();
    // A level number is an index into this list: 0 loads Level1 and 2 loads Level3.
    selection.levels = {ZevScene::LEVEL_1, ZevScene::LEVEL_2, ZevScene::LEVEL_3};
    selection.selectPanel = panel;
    selection.label = title;
    selection.singplePlayerLevels = {singleOnly};
    // Set in the field before any frame runs, so the controller's first frame already works with
    // this type.
    selection.CurrentGameType = type;
    return selection;
  }

  eng::SceneObject* panel = nullptr;
  eng::ui::Text* title = nullptr;
  eng::SceneObject* singleOnly = nullptr;
};

TEST_F(SelectionTest, LevelNumberOutsideTheListLoadsTheFirst) {
  // 3 is one past the end of the three levels; the INT32 limits would expose a bounds check that
  // overflows or tests one side only.
  const struct {
    int32_t level;
    const char* loads;
  } cases[] = {{0, "Level1"}, {1, "Level2"}, {2, "Level3"}, {-1, "Level1"},
               {3, "Level1"}, {4, "Level1"}, {INT32_MIN, "Level1"}, {INT32_MAX, "Level1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    // Scene names pile up across starts; without this the second row would also see the names of
    // the first.
    visited.clear();
    MakeSelection().OnBtnLevelPressed(c.level);
    // The panel hides within the call itself, before any frame has run.
    EXPECT_FALSE(panel->ActiveSelf());
    // This settle ends in the loading scene; the second one ends in the level.
    ASSERT_TRUE(Settle());
    Frames(2);  // the loading scene starts and takes the pending load
    ASSERT_TRUE(Settle());
    EXPECT_EQ(visited, (std::vector<std::string>{"Init", "Preloader", c.loads}));
  }
}

TEST_F(SelectionTest, TitleAndSinglePlayerLevelsFollowTheGameType) {
  // Race or free ride decides the title, single or multiplayer decides the level buttons; the four
  // rows cover each pairing.
  const struct {
    GameType type;
    const char* title;
    bool singleShown;
  } cases[] = {{GameType::FREE_RIDE, "Free ride", true},
               {GameType::RACE, "Select level", true},
               {GameType::MULTIPLAYER_FREE_RIDE, "Free ride", false},
               {GameType::MULTIPLAYER_RACE, "Select level", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(GameTypeName(c.type));
    MakeSelection(c.type);
    Frames(1);
    EXPECT_EQ(title->text, c.title);
    EXPECT_EQ(singleOnly->ActiveSelf(), c.singleShown);
  }
}

TEST_F(SelectionTest, GameTypeNamesMustMatchExactly) {
  const struct {
    const char* name;
    GameType becomes;  // RACE, the type chosen before, when the name is refused
  } cases[] = {{"FREE_RIDE", GameType::FREE_RIDE},
               {"MULTIPLAYER_FREE_RIDE", GameType::MULTIPLAYER_FREE_RIDE},
               {"MULTIPLAYER_RACE", GameType::MULTIPLAYER_RACE},
               {"free_ride", GameType::RACE},
               {"Free ride", GameType::RACE},
               {"RACE ", GameType::RACE},
               {"0", GameType::RACE},
               {"", GameType::RACE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.name + "\"");
    SelectLevelController& selection = MakeSelection();
    // RACE is chosen first because the default is FREE_RIDE: a refused name that reset the type
    // would show.
    selection.SetGameType("RACE");
    log.Clear();
    selection.SetGameType(c.name);
    EXPECT_EQ(selection.CurrentGameType, c.becomes);
    // A refused name must leave the handover alone too, so the RACE stored by the first call is
    // read back.
    EXPECT_EQ(SceneTransaction::Instance().Get(SceneTransaction::GAME_TYPE_TAG, GameType::FREE_RIDE), c.becomes);
    // No row passes plain "RACE", so ending on RACE means the name was refused, at the price of
    // one warning.
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), c.becomes == GameType::RACE ? 1u : 0u);
  }
}

TEST_F(SceneFixture, LevelButtonOpensOnlyWhenItsOpeningLevelIsComplete) {
  // A button not marked locked is open whatever is stored; a locked one opens at exactly 1, so
  // both 0 and 2 keep it shut.
  const struct {
    bool isLocked;
    std::optional<int32_t> complete;  // stored under "Level1Complete"
    bool locked;
  } cases[] = {{false, std::nullopt, false}, {false, 0, false}, {true, std::nullopt, true},
               {true, 0, true},              {true, 2, true},   {true, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "isLocked " << c.isLocked << ", complete " << c.complete.value_or(-1));
    // The store outlives a restart, so the previous row's value has to go.
    store.Clear();
    if (c.complete) store.SetInt("Level1Complete", *c.complete);
    Start();
    eng::SceneObject& button = runtime->CreateObject("BtnLevel2");
    auto& press = button.Add<eng::ui::Button>();
    auto& level = button.Add<Level>();
    level.levelName = "Level2";
    level.isLocked = c.isLocked;
    level.openingLevelName = "Level1";
    eng::SceneObject& lock = runtime->CreateObject("Lock", &button);
    lock.SetActive(!c.locked);  // start opposite, to see it set
    eng::SceneObject& deeperLock = runtime->CreateObject("Lock", &runtime->CreateObject("Label", &button));
    Frames(1);
    EXPECT_EQ(level.Locked(), c.locked);
    EXPECT_EQ(lock.ActiveSelf(), c.locked);
    EXPECT_TRUE(deeperLock.ActiveSelf());  // only direct children are the lock
    EXPECT_EQ(press.Press(), !c.locked);
  }
}

}  // namespace

namespace {

/// The chosen game type and start point light up in the real selection scene, and stay lit when
/// the player comes back to it, since the level gets what the handover still holds.
class ChosenButtonsTest : public flowtest::GameFixture {
protected:
  bool Lit(const std::string& path) {
    const eng::SceneObject* o = host.World().FindByPath(path);
    const SelectLevelController* s = host.World().FindFirst<SelectLevelController>();
    // A wrong path is recorded as a failure and read as unlit, so the test carries on to its other
    // checks.
    if (!o || !s || !o->Get<eng::ui::Image>()) {
      ADD_FAILURE() << "no button at " << path;
      return false;
    }
    return o->Get<eng::ui::Image>()->color == s->chosenColor;
  }
  std::vector<bool> Row(const std::vector<std::string>& paths) {
    std::vector<bool> out;
    for (const std::string& p : paths) out.push_back(Lit(p));
    return out;
  }
};

TEST_F(ChosenButtonsTest, TheChosenGameTypeAndStartPointAreLit) {
  const std::string P = "/Canvas/SelectPanel/";
  const std::vector<std::string> types = {P + "BtnFreeRide", P + "BtnRace"};
  const std::vector<std::string> starts = {P + "StartPoints/BtnStart0", P + "StartPoints/BtnStart1", P + "StartPoints/BtnStart2"};
  Run("scene load SelectLevel");
  Run("step 1");
  EXPECT_EQ(Row(types), (std::vector<bool>{true, false}));
  EXPECT_EQ(Row(starts), (std::vector<bool>{true, false, false}));

  Run("click " + P + "BtnRace");
  Run("click " + starts[2]);
  EXPECT_EQ(Run("get " + P + "Title Text text"), "Select level");
  EXPECT_EQ(Row(types), (std::vector<bool>{false, true}));
  EXPECT_EQ(Row(starts), (std::vector<bool>{false, false, true}));

  // Loading another scene ends the first controller, so what is lit afterwards comes from the
  // handover and not from its fields.
  Run("scene load Garage");
  Run("scene load SelectLevel");
  Run("step 1");
  EXPECT_EQ(Row(types), (std::vector<bool>{false, true}));
  EXPECT_EQ(Row(starts), (std::vector<bool>{false, false, true}));
}

}  // namespace
