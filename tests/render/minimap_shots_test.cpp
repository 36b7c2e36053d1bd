// The HUD's map in each driving level, drawn by the GL back-end, against stored pictures of its corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "golden_picture.h"
#include "offscreen_game.h"
#include "core/PlayerInfo.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "engine/ui.h"

namespace {

constexpr int kWidth = 640, kHeight = 360;
constexpr int kFrames = 24;  // the load, the car settling at its start point, the map placed

class MinimapShots : public rendertest::OffscreenGameTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MinimapShots, MatchesItsPicture) {
  ASSERT_NO_FATAL_FAILURE(BootOffscreen(kWidth, kHeight, false));
  PlayerInfo::SetCurrentCar("comet");
  eng::Runtime& rt = host_->World();
  rt.Single<eng::Input>().SetScreenSize({kWidth, kHeight});  // what a window would report
  ASSERT_TRUE(rt.LoadScene(GetParam()));
  ASSERT_TRUE(host_->SettleSceneChange());
  host_->Step(1);
  // The controls dialog a level opens with is answered, as a player would before driving.
  if (eng::SceneObject* dialog = rt.FindByPath("/Canvas/SelectControls")) dialog->SetActive(false);
  host_->Step(kFrames - 1);
  const eng::SceneObject* map = rt.FindByPath("/Canvas/Minimap");
  ASSERT_NE(map, nullptr);
  const eng::ui::RectBox* box = map->Get<eng::ui::RectBox>();
  ASSERT_NE(box, nullptr);
  const eng::Rect r = box->ScreenRect();
  ASSERT_GT(r.width, 16);

  eng::Texture screen;
  ASSERT_TRUE(eng::InstalledRenderer(rt)->ReadScreen(screen));
  // The map's corner of the screen only: the world and the rest of the HUD have their own pictures.
  const int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
  const int w = static_cast<int>(std::ceil(r.width)), h = static_cast<int>(std::ceil(r.height));
  eng::Texture corner(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) corner.SetPixel32(x, y, screen.GetPixel32(x0 + x, y0 + y));
  rendertest::ExpectMatchesGolden(corner, std::string("minimap/") + GetParam(), "minimap-shots",
                                  {.mean = 1.5, .offLevel = 24, .offPixels = w * h / 100});
}

INSTANTIATE_TEST_SUITE_P(Levels, MinimapShots, ::testing::Values("Level1", "Level2", "Level3"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

}  // namespace
