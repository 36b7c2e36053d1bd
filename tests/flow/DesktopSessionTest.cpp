// The game on a desktop: a level pauses and the sound mutes when the window loses focus, the
// pointer hides while keys or a pad drive and comes back with the mouse, the pause menu opens the
// settings screen and the back key comes back to it.
#include <gtest/gtest.h>

#include "engine/audio.h"
#include "engine/controls.h"
#include "engine/display_options.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "flow/DesktopSession.h"
#include "flow/DialogStack.h"
#include "flow/GameController3.h"
#include "settings/PlayerSettings.h"
#include "support/level_play.h"

namespace {

// Plays the game through console lines and the shared eng::Input, then reads back the pause flag,
// the audio state, the display options, the dialogs and the stored settings. Three cases start
// inside Level1 by way of EnterLevel; the two about moving through the settings and about bindings
// open that screen from the main menu and need no level. Input is set directly on the world's
// eng::Input, and a Run that steps frames follows before its effect is checked.
class DesktopSessionTest : public testsupport::LevelPlayFixture {};

TEST_F(DesktopSessionTest, LosingFocusPausesTheLevelAndMutesUntilItComesBack) {
  ASSERT_NO_FATAL_FAILURE(EnterLevel("Level1"));
  eng::Input& in = host.World().Single<eng::Input>();
  // Held by reference, so the checks below read the live state after the frames just stepped, not
  // a copy from the start.
  const eng::audio::AudioState& audio = host.World().Single<eng::audio::AudioState>();
  ASSERT_FALSE(session->isPause);
  in.SetFocused(false);
  Run("step 2");
  EXPECT_TRUE(session->isPause);
  EXPECT_TRUE(audio.muted);
  in.SetFocused(true);
  Run("step 2");
  EXPECT_TRUE(session->isPause) << "the player resumes, not the window";
  EXPECT_FALSE(audio.muted);

  // With the background mute off, only the pause remains.
  Run("click /Canvas/PauseMenu/Box/BtnContinue");
  // The Continue click above must have cleared the first pause, or the isPause check below would
  // pass on what was left of it.
  ASSERT_TRUE(PlayerSettings::Set("MuteInBackground", 0));
  in.SetFocused(false);
  Run("step 2");
  EXPECT_TRUE(session->isPause);
  EXPECT_FALSE(audio.muted);
}

TEST_F(DesktopSessionTest, ThePointerHidesWhileKeysDriveAndShowsWhenTheMouseMoves) {
  ASSERT_NO_FATAL_FAILURE(EnterLevel("Level1"));
  eng::Input& in = host.World().Single<eng::Input>();
  const eng::DisplayOptions& display = host.World().Single<eng::DisplayOptions>();
  EXPECT_TRUE(display.pointerVisible);
  in.SetKey(eng::Key::W, true);
  Run("step 2");
  EXPECT_FALSE(display.pointerVisible);
  in.SetKey(eng::Key::W, false);
  Run("step 2");
  EXPECT_FALSE(display.pointerVisible) << "letting go of the key does not bring it back";
  in.SetMousePosition({300, 200});
  Run("step 1");
  EXPECT_TRUE(display.pointerVisible);
  // Paused, it always shows: the pause menu wants the mouse.
  in.SetKey(eng::Key::W, true);
  // W is down again to hide the pointer first, and stays down through the pause, so the pointer
  // has to show although a key is still held.
  Run("step 2");
  Run("call /Main GameController3 SetPause");
  Run("step 1");
  EXPECT_TRUE(display.pointerVisible);
}

TEST_F(DesktopSessionTest, ThePauseMenuOpensTheSettingsAndTheBackKeyReturnsToIt) {
  ASSERT_NO_FATAL_FAILURE(EnterLevel("Level1"));
  Run("call /Main GameController3 SetPause");
  Run("step 1");
  Run("click /Canvas/PauseMenu/Box/BtnSettings");
  Run("step 2");
  EXPECT_TRUE(Shown("/Canvas/SettingsPanel/Box"));
  EXPECT_TRUE(Find("/Canvas/PauseMenu")->Get<StackedDialog>()->Covered()) << "the pause menu waits beneath";
  // A value changed here applies at once, in the level.
  Run("call /Canvas/SettingsPanel SettingsScreen ShowTab 2");
  Run("step 1");
  ASSERT_TRUE(PlayerSettings::Set("GraphicsPreset", 0));
  // No frame is stepped between Set and this check, so the preset has to reach the display options
  // within the call itself.
  EXPECT_EQ(host.World().Single<eng::DisplayOptions>().maxLocalLights, 8);
  eng::Input& in = host.World().Single<eng::Input>();
  // Down for one frame and up for the next makes a single tap, which may close the settings but
  // must leave the pause menu and the pause in place.
  in.SetKey(eng::Key::Escape, true);
  Run("step 1");
  in.SetKey(eng::Key::Escape, false);
  Run("step 1");
  EXPECT_FALSE(Shown("/Canvas/SettingsPanel"));
  EXPECT_TRUE(Shown("/Canvas/PauseMenu"));
  EXPECT_FALSE(Find("/Canvas/PauseMenu")->Get<StackedDialog>()->Covered());
  EXPECT_TRUE(session->isPause);
}

TEST_F(DesktopSessionTest, KeysAndThePadMoveThroughTheSettingsAndChangeAValue) {
  Run("scene load Menu");
  Run("click /Canvas/MenuPanel/BtnSettings");
  Run("step 2");
  eng::ui::UiPass& pass = eng::ui::PassOf(host.World());
  ASSERT_NE(pass.Selected(), nullptr);
  EXPECT_EQ(pass.Selected()->Owner().Name(), "TabControls") << "the pad starts on the first tab";
  // Right along the tabs, confirm one, down into its rows, right moves the slider there.
  Run("input menu_right 1");
  Run("step 2");
  Run("input menu_right 1");
  Run("step 2");
  // Two moves to the right lead from TabControls to TabGraphics, which agrees with the tab index 2
  // read after the confirm, counted from 0.
  EXPECT_EQ(pass.Selected()->Owner().Name(), "TabGraphics");
  Run("input menu_confirm 1");
  Run("step 2");
  EXPECT_EQ(Run("get /Canvas/SettingsPanel SettingsScreen tab"), 2);
  // Stops at the first slider and gives up after three moves, so a tab without one fails at the
  // assertion below instead of looping for ever.
  for (int i = 0; i < 3 && !dynamic_cast<eng::ui::Slider*>(pass.Selected()); ++i) {
    Run("input menu_down 1");
    Run("step 2");
  }
  auto* slider = dynamic_cast<eng::ui::Slider*>(pass.Selected());
  ASSERT_NE(slider, nullptr) << pass.Selected()->Owner().Path();
  // The row around the slider carries the key, so dropping its first three letters gives the name
  // PlayerSettings knows; a shorter name would make substr throw.
  const std::string key = slider->Owner().Parent()->Name().substr(3);  // "Row<key>"
  const float before = PlayerSettings::Get(key);
  Run("input menu_left 1");
  Run("step 2");
  // Only a change is asked for, not its size, as the row depends on where the loop stopped.
  EXPECT_NE(PlayerSettings::Get(key), before) << key;
}

TEST_F(DesktopSessionTest, EscapeCancelsAWaitingBindingWithoutClosingTheScreen) {
  Run("scene load Menu");
  Run("click /Canvas/MenuPanel/BtnSettings");
  Run("step 1");
  Run("call /Canvas/SettingsPanel SettingsScreen BeginBinding 4 1");  // "Horn" on the pad
  Run("step 1");
  eng::Input& in = host.World().Single<eng::Input>();
  // The key is let go before the lambda returns, so the second tap counts as a new press rather
  // than the first one still held.
  auto tap = [&](eng::Key k) {
    in.SetKey(k, true);
    Run("step 1");
    in.SetKey(k, false);
    Run("step 3");
  };
  tap(eng::Key::Escape);
  EXPECT_EQ(Run("call /Canvas/SettingsPanel SettingsScreen Status"), "Binding cancelled");
  EXPECT_TRUE(Shown("/Canvas/SettingsPanel"));
  // The slot that was waiting must still be empty: Escape ended the wait without being stored as
  // its binding.
  EXPECT_EQ(host.World().Single<eng::Controls>().SlotBindings({eng::Action::Horn, eng::Device::Gamepad, 1}).size(), 0u);
  tap(eng::Key::Escape);
  EXPECT_FALSE(Shown("/Canvas/SettingsPanel")) << "the next Escape closes it as any dialog";
  EXPECT_TRUE(Shown("/Canvas/MenuPanel"));
}

}  // namespace
