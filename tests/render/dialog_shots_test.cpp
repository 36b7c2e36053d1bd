// A dialog opened over another on the driving HUD, drawn by the GL back-end on a windowless context, against a stored picture.
#include <gtest/gtest.h>

#include <string>

#include "golden_picture.h"
#include "offscreen_game.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "engine/ui.h"
#include "game_host.h"

namespace {

// Large enough for the dialog's text to be read on the stored picture.
constexpr int kWidth = 640, kHeight = 360;

class DialogShots : public rendertest::OffscreenGameTest {};

TEST_F(DialogShots, TheNewestDialogIsTheOnlyOneSeen) {
  ASSERT_NO_FATAL_FAILURE(BootOffscreen(kWidth, kHeight, true));
  eng::Runtime& rt = host_->World();
  eng::Input& in = rt.Single<eng::Input>();
  in.SetScreenSize({kWidth, kHeight});  // what a window would report
  ASSERT_TRUE(rt.LoadScene("Level1"));
  ASSERT_TRUE(host_->SettleSceneChange());
  host_->Step(2);
  eng::SceneObject* drive = rt.FindByPath("/Canvas/SelectControls/Box/BtnOk");
  ASSERT_NE(drive, nullptr);
  ASSERT_TRUE(drive->Get<eng::ui::Button>()->Press());
  host_->Step(1);
  // Paused by Escape, then the no-video notice over the pause menu: only the notice and one shade
  // may show, the pause menu's buttons not at all.
  in.SetKey(eng::Key::Escape, true);
  host_->Step(1);
  in.SetKey(eng::Key::Escape, false);
  host_->Step(1);
  ASSERT_TRUE(rt.FindByPath("/Canvas/PauseMenu")->ActiveSelf());
  rt.FindByPath("/Canvas/NoVideo")->SetActive(true);
  host_->Step(3);

  eng::Texture actual;
  ASSERT_TRUE(eng::InstalledRenderer(rt)->ReadScreen(actual));
  ASSERT_EQ(actual.Width(), kWidth);
  ASSERT_EQ(actual.Height(), kHeight);
  // The world behind the shade shifts a level here and there between drivers; a second shade or
  // the pause menu showing through changes thousands of pixels.
  rendertest::ExpectMatchesGolden(actual, "dialogs/no_video_over_pause", "dialog-shots",
                                  {.mean = 1.5, .offLevel = 24, .offPixels = kWidth * kHeight / 400});
}

}  // namespace
