// The widgets in the game's own screens: a fading pop-up under the dialog stack, the low-fuel pulse.
#include <gtest/gtest.h>

#include "engine/services.h"
#include "engine/settings_store.h"
#include "engine/ui.h"
#include "support/game_fixture.h"
#include "ui/Faders.h"
#include "ui/UiHelpers.h"
#include "flow/GameController3.h"
#include "vehicle/Gasoline.h"

namespace {

class Screens : public testsupport::GameFixture {
protected:
  eng::SceneObject& At(const char* path) {
    eng::SceneObject* o = host.World().FindByPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? *o : *host.World().FindByPath("/Canvas");
  }
  /// The opacity the UI draws `o` at: every canvas group from it up, multiplied.
  float SeenAlpha(const char* path) {
    float a = 1;
    for (const eng::SceneObject* o = &At(path); o; o = o->Parent())
      if (const eng::ui::CanvasGroup* g = o->Get<eng::ui::CanvasGroup>()) a *= g->alpha;
    return a;
  }
};

TEST_F(Screens, AFadingPopupStaysCoveredUnderANewerDialogAndShowsWholeAfterIt) {
  Run("scene load Level1");
  Run("step 2");
  Run("click /Canvas/SelectControls/Box/BtnOk");
  Run("click /Canvas/BtnPause");
  At("/Canvas/SharePopup").SetActive(true);
  Run("step 3");
  const float fading = SeenAlpha("/Canvas/SharePopup/Box");
  EXPECT_GT(fading, 0);
  EXPECT_LT(fading, 1) << "fading in";
  At("/Canvas/NoVideo").SetActive(true);
  // The fade goes on beneath, yet the stack keeps the covered pop-up unseen the whole time.
  for (int i = 0; i < 30; ++i) {
    Run("step 1");
    ASSERT_EQ(SeenAlpha("/Canvas/SharePopup/Box"), 0) << "frame " << i;
  }
  Run("click /Canvas/NoVideo/Box/BtnOk");
  Run("step 1");
  EXPECT_EQ(SeenAlpha("/Canvas/SharePopup/Box"), 1);
  EXPECT_EQ(SeenAlpha("/Canvas/PauseMenu/Box"), 0) << "the pause menu still waits beneath the pop-up";
}

TEST_F(Screens, TheLowFuelImagePulsesThroughItsGuiDoScale) {
  eng::services::Store().SetFloat("gasoline", 5);
  Run("scene load Level1");
  Run("step 2");
  Run("click /Canvas/SelectControls/Box/BtnOk");
  eng::SceneObject& fill = At("/Canvas/Instruments/Fuel/Track/Bar/Fill");
  ASSERT_NE(fill.Get<GuiDoScale>(), nullptr);
  // The player's tank: the level's computer-driven cars carry tanks too.
  const GameController3* session = host.World().FindFirst<GameController3>();
  ASSERT_NE(session, nullptr);
  ASSERT_NE(session->GetPlayerCar(), nullptr);
  Gasoline* tank = session->GetPlayerCar()->Get<Gasoline>();
  ASSERT_NE(tank, nullptr);
  Run("step 2");
  EXPECT_TRUE(tank->Pulse().IsPlaying());
  EXPECT_TRUE(fill.Get<GuiDoScale>()->Pulse().IsPlaying()) << "one pulse, the HUD's";
  const float before = fill.LocalScale().x;
  Run("step 20");
  EXPECT_GT(fill.LocalScale().x, before);
}

}  // namespace
