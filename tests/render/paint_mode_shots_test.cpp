// Paint mode's screen over the show car, drawn by the GL back-end on a windowless context, against a
// stored picture: the category panel, the tools and both bars around the car.
#include <gtest/gtest.h>

#include "golden_picture.h"
#include "offscreen_game.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "game_host.h"

namespace {

constexpr int kWidth = 640, kHeight = 360;

class PaintModeShots : public rendertest::OffscreenGameTest {};

TEST_F(PaintModeShots, TheScreenOpensOnTheCategoriesAroundTheCar) {
  ASSERT_NO_FATAL_FAILURE(BootOffscreen(kWidth, kHeight, true));
  eng::Runtime& rt = host_->World();
  rt.Single<eng::Input>().SetScreenSize({kWidth, kHeight});
  ASSERT_TRUE(rt.LoadScene("PaintMode"));
  ASSERT_TRUE(host_->SettleSceneChange());
  host_->Step(3);

  eng::Texture actual;
  ASSERT_TRUE(eng::InstalledRenderer(rt)->ReadScreen(actual));
  ASSERT_EQ(actual.Width(), kWidth);
  // A missing panel, icon or the car itself moves thousands of pixels; drivers differ by a level.
  rendertest::ExpectMatchesGolden(actual, "paint/paint_mode_categories", "paint-shots",
                                  {.mean = 1.5, .offLevel = 24, .offPixels = kWidth * kHeight / 400});
}

}  // namespace
