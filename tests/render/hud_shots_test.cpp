// The driving HUD of level 1 on a desktop, drawn by the GL back-end on a windowless context, against stored pictures: after key driving and after a click.
#include <gtest/gtest.h>

#include <string>

#include "golden_picture.h"
#include "offscreen_game.h"
#include "core/PlayerInfo.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "engine/ui.h"
#include "flow/TouchControls.h"

namespace {

// Large enough for the speedometer's numbers and read-out to be read on the stored pictures.
constexpr int kWidth = 640, kHeight = 360;

class HudShots : public rendertest::OffscreenGameTest {
protected:
  /// Level 1 on a desktop (no accelerometer, no touch screen), its control dialog confirmed, then
  /// driven up the main street on the throttle key until the touch controls have faded out.
  void DriveByKeys() {
    ASSERT_NO_FATAL_FAILURE(BootOffscreen(kWidth, kHeight, true));
    PlayerInfo::SetCurrentCar("comet");
    eng::Runtime& rt = host_->World();
    Input().SetScreenSize({kWidth, kHeight});
    ASSERT_TRUE(rt.LoadScene("Level1"));
    ASSERT_TRUE(host_->SettleSceneChange());
    host_->Step(2);
    Press("/Canvas/SelectControls/Box/BtnOk");
    Input().SetKey(eng::Key::W, true);
    host_->Step(static_cast<int>((TouchControlsRule::kHideAfterSeconds + 0.5f) * 60));
    Input().SetKey(eng::Key::W, false);
    host_->Step(30);  // the fade
  }
  eng::Input& Input() { return host_->World().Single<eng::Input>(); }
  /// Clicks the button at `path` as the console's click does.
  void Press(const char* path) {
    eng::SceneObject* o = host_->World().FindByPath(path);
    ASSERT_NE(o, nullptr) << path;
    eng::ui::Button* b = o->Get<eng::ui::Button>();
    ASSERT_NE(b, nullptr) << path;
    b->Press();
    host_->Step(1);
  }
  void ExpectPicture(const std::string& name) {
    eng::Texture actual;
    ASSERT_TRUE(eng::InstalledRenderer(host_->World())->ReadScreen(actual));
    // The world behind moves a little between drivers (shadows, fog); a lost control, number or
    // read-out changes a patch.
    rendertest::ExpectMatchesGolden(actual, "hud/" + name, "hud-shots",
                                    {.mean = 1.5, .offLevel = 24, .offPixels = kWidth * kHeight / 400});
  }
};

TEST_F(HudShots, DesktopAfterKeyDrivingShowsNoTouchControls) {
  ASSERT_NO_FATAL_FAILURE(DriveByKeys());
  ExpectPicture("Level1KeyDriving");
}

TEST_F(HudShots, AClickBringsTheTouchControlsBack) {
  ASSERT_NO_FATAL_FAILURE(DriveByKeys());
  // A click on the road, as a mouse gives it (finger 0).
  Input().SetMousePosition({kWidth / 2.0f, kHeight * 0.6f});
  Input().SetMouseButton(eng::MouseButton::Left, true);
  host_->Step(1);
  Input().SetMouseButton(eng::MouseButton::Left, false);
  host_->Step(30);
  ExpectPicture("Level1AfterAClick");
}

}  // namespace
