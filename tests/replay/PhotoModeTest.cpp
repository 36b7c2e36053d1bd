// Photo mode through the console, as a player reaches it: only over the paused game, the HUD
// gone and the game frozen while the camera moves, the lens applied, everything put back after.
#include <gtest/gtest.h>

#include <string>

#include "engine/render_components.h"
#include "support/game_fixture.h"

namespace {

class PhotoModeScenario : public testsupport::GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    for (const char* line : {"scene load Level1", "step 2", "click /Canvas/SelectControls/Box/BtnOk", "input throttle 1 60", "wait 1"})
      Run(line);
  }
  /// The line's value as compact JSON text.
  std::string Value(const std::string& line) { return Run(line).dump(); }
  void Ok(const std::string& line) { Run(line); }
};

TEST_F(PhotoModeScenario, FreezesHidesTheHudMovesTheCameraAndPutsEverythingBack) {
  // Not over the running game.
  Ok("call /Main PhotoMode OnBtnPhotoMode");
  EXPECT_EQ(Value("call /Main PhotoMode Active"), "false");

  Ok("input pause 1");
  Ok("step 2");
  Ok("click /Canvas/PauseMenu/Box/BtnPhoto");
  Ok("step 1");
  EXPECT_EQ(Value("call /Main PhotoMode Active"), "true");
  EXPECT_EQ(Value("active /Canvas/PauseMenu"), "false");
  EXPECT_EQ(Value("active /Canvas/Controls"), "false");
  EXPECT_EQ(Value("active /Canvas/PhotoPanel"), "true");

  // The car stands still while the camera flies round it, no farther than the radius.
  const std::string car = Value("get /Main GameController3 car");  // the player's car, as a quoted path
  const std::string carPath = car.substr(1, car.size() - 2);
  const std::string carBefore = Value("pose " + carPath);
  const std::string cameraBefore = Value("pose /WorldCamera");
  Ok("input steer 1 30");
  Ok("input brake 1 300");
  Ok("step 300");
  EXPECT_EQ(Value("pose " + carPath), carBefore);
  EXPECT_NE(Value("pose /WorldCamera"), cameraBefore);
  eng::Camera* cam = host.World().FindByPath("/WorldCamera")->Get<eng::Camera>();
  eng::SceneObject* carObject = host.World().FindByPath(carPath);
  ASSERT_TRUE(cam && carObject);
  EXPECT_LE((cam->Owner().Position() - carObject->Position()).Length(), 15 + 1.5f);

  // The lens and the light follow the sliders.
  const float fovBefore = 60;
  Ok("call /Canvas/PhotoPanel/Bar/FieldOfView Slider SetValue 35");
  Ok("call /Canvas/PhotoPanel/Bar/Exposure Slider SetValue 2");
  Ok("step 1");
  EXPECT_FLOAT_EQ(cam->fieldOfView, 35);
  EXPECT_FLOAT_EQ(Run("call /Main PhotoMode Exposure").get<float>(), 2);

  // Back: the HUD, the pause menu and the lens as they were; the game still paused.
  Ok("click /Canvas/PhotoPanel/Bar/BtnBack");
  Ok("step 1");
  EXPECT_EQ(Value("call /Main PhotoMode Active"), "false");
  EXPECT_EQ(Value("active /Canvas/PauseMenu"), "true");
  EXPECT_EQ(Value("active /Canvas/Controls"), "true");
  EXPECT_EQ(Value("active /Canvas/PhotoPanel"), "false");
  EXPECT_FLOAT_EQ(cam->fieldOfView, fovBefore);
  EXPECT_EQ(Value("get /Main GameController3 isPause"), "true");
}

}  // namespace
