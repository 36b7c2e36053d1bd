// Paint mode's screen over the show car, drawn by the GL back-end on a windowless context, against a
// stored picture: the category panel, the tools and both bars around the car; and a car painted in
// the garage (on the GPU) as the chase camera shows it in level 1.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "golden_picture.h"
#include "offscreen_game.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "console.h"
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

TEST_F(PaintModeShots, ACarPaintedInTheGarageShowsItsPaintInLevelOne) {
  ASSERT_NO_FATAL_FAILURE(BootOffscreen(kWidth, kHeight, true));
  eng::Runtime& rt = host_->World();
  rt.Single<eng::Input>().SetScreenSize({kWidth, kHeight});
  Console console(*host_);
  const auto run = [&](const std::string& line) {
    const std::string answer = console.Handle(line);
    EXPECT_NE(answer.find("\"ok\":true"), std::string::npos) << line << " -> " << answer;
  };
  run("scene load Garage");
  run("step 3");
  run("click /Canvas/CarButtons/BtnPaint");
  run("step 2");
  // From behind, where the chase camera will see the paint.
  run("click /PaintCanvas/Bars/Views/ViewBack");
  run("step 90");
  const eng::SceneObject* shown = rt.FindByPath("/GarageWorld/Turntable/Cars/Comet");
  ASSERT_NE(shown, nullptr);
  const eng::SceneObject& car = *shown;
  const eng::SceneObject* camera = rt.FindByPath("/PaintCamera");
  ASSERT_NE(camera, nullptr);
  // Flames in yellow on the boot, a number in white on the roof's back.
  const struct {
    int category, brush, colour;
    eng::Vec3 local;
  } stamps[] = {{1, 0, 2, {0.35f, 0.75f, -2.0f}}, {1, 0, 2, {-0.35f, 0.75f, -2.0f}}, {2, 3, 6, {0, 1.25f, -0.9f}}};
  for (size_t i = 0; i < std::size(stamps); ++i) {
    const auto& s = stamps[i];
    if (i > 0) run("click /PaintCanvas/Panel/Brushes/BtnBack");
    run("click /PaintCanvas/Panel/Categories/List/Category" + std::to_string(s.category));
    run("click /PaintCanvas/Panel/Brushes/Grid/Brush" + std::to_string(s.brush));
    run("click /PaintCanvas/Tools/Paint" + std::to_string(s.colour));
    const eng::Vec3 spot = car.TransformPoint(s.local);
    const eng::Vec3 aim = camera->Position() + (spot - camera->Position()).Normalized() * 0.5f;
    run("set /PaintCamera BrushPaint target [" + std::to_string(aim.x) + "," + std::to_string(aim.y) + "," +
        std::to_string(aim.z) + "]");
    run("step 1");
    run("click /PaintCanvas/Bars/BtnPaint");
  }
  run("click /PaintCanvas/Bars/BtnApply");
  run("step 2");

  ASSERT_TRUE(rt.LoadScene("Level1"));
  ASSERT_TRUE(host_->SettleSceneChange());
  host_->Step(2);
  run("click /Canvas/SelectControls/Box/BtnOk");
  host_->Step(30);
  eng::Texture actual;
  ASSERT_TRUE(eng::InstalledRenderer(rt)->ReadScreen(actual));
  // Missing paint is a few thousand pixels of yellow and white on the car's back.
  rendertest::ExpectMatchesGolden(actual, "paint/painted_car_level1", "paint-shots",
                                  {.mean = 1.5, .offLevel = 24, .offPixels = kWidth * kHeight / 400});
}

}  // namespace
