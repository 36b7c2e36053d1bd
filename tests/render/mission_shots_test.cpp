// A mission's panels in Level 1, drawn by the GL back-end: the delivery's running panel with its
// countdown, and its success panel, against stored pictures of their part of the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "golden_picture.h"
#include "offscreen_game.h"
#include "core/PlayerInfo.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "engine/ui.h"
#include "missions/FreightMissionController.h"

namespace {

constexpr int kWidth = 640, kHeight = 360;

class MissionShots : public rendertest::OffscreenGameTest {
protected:
  /// The part of the screen the UI object at `path` covers, compared with its picture.
  void ExpectPanel(const std::string& path, const std::string& golden) {
    eng::Runtime& rt = host_->World();
    const eng::SceneObject* panel = rt.FindByPath(path);
    ASSERT_NE(panel, nullptr) << path;
    ASSERT_TRUE(panel->ActiveInHierarchy()) << path;
    const eng::Rect r = panel->Get<eng::ui::RectBox>()->ScreenRect();
    ASSERT_GT(r.width, 16);
    eng::Texture screen;
    ASSERT_TRUE(eng::InstalledRenderer(rt)->ReadScreen(screen));
    const int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
    const int w = static_cast<int>(std::ceil(r.width)), h = static_cast<int>(std::ceil(r.height));
    eng::Texture part(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) part.SetPixel32(x, y, screen.GetPixel32(x0 + x, y0 + y));
    rendertest::ExpectMatchesGolden(part, "missions/" + golden, "mission-shots", {.mean = 1.5, .offLevel = 24, .offPixels = w * h / 100});
  }
};

TEST_F(MissionShots, TheDeliveryShowsItsCountdownAndItsResult) {
  ASSERT_NO_FATAL_FAILURE(BootOffscreen(kWidth, kHeight, false));
  PlayerInfo::SetCurrentCar("comet");
  eng::Runtime& rt = host_->World();
  rt.Single<eng::Input>().SetScreenSize({kWidth, kHeight});
  ASSERT_TRUE(rt.LoadScene("Level1"));
  ASSERT_TRUE(host_->SettleSceneChange());
  host_->Step(1);
  if (eng::SceneObject* dialog = rt.FindByPath("/Canvas/SelectControls")) dialog->SetActive(false);
  auto* freight = rt.FindByPath("/Missions/FreightNorth")->Get<FreightMissionController>();
  ASSERT_NE(freight, nullptr);
  freight->OnMissionStart();
  freight->timer = 8.5f;  // the last seconds: the countdown in its warning colour
  host_->Step(3);
  ExpectPanel("/Canvas/FreightNorthUI", "freight_running");
  freight->OnMissionSuccess();
  host_->Step(2);
  ExpectPanel("/Canvas/FreightNorthSuccess", "freight_success");
}

}  // namespace
