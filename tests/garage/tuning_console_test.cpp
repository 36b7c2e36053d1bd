// A tuning worked through the automation console as a player works it in the garage: previewed,
// committed, shown on the turntable, shown again on the car of level 1 after the game is started
// anew on the same profile, reverted and randomised.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "flow/GameController3.h"
#include "game_host.h"
#include "support/game_fixture.h"
#include "garage/CarAppearance.h"
#include "garage/CarTuningController.h"
#include "support/test_support.h"

namespace {

class TuningConsole : public testsupport::ProfileGameFixture {
protected:
  TuningConsole() : ProfileGameFixture("tuning-console") {}

  /// The one car with a tuning shown in the scene (the garage holds every catalogue car, one shown).
  std::string TunedCar() {
    std::vector<std::string> shown;
    for (const eng::Json& path : Run("find CarTuningController"))
      if (Run("active " + path.get<std::string>()).get<bool>()) shown.push_back(path.get<std::string>());
    EXPECT_EQ(shown.size(), 1u) << testing::PrintToString(shown);
    return shown.empty() ? std::string() : shown[0];
  }
  CarTuningController& Tuning(const std::string& path) {
    return *host_->World().FindByPath(path)->Get<CarTuningController>();
  }
  /// The body paint the model shows now.
  eng::Color BodyPaint(const std::string& path) {
    CarPainter* painter = host_->World().FindByPath(path)->Get<CarPainter>();
    return painter->renderers.at(0)->material()->GetColor("_MaskColor");
  }

  eng::LogCapture log_;
};

TEST_F(TuningConsole, APreviewCommittedInTheGarageShowsInLevelOneAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  Run("scene load Garage");
  Run("step 5");
  const std::string garageCar = TunedCar();
  ASSERT_FALSE(garageCar.empty());
  const std::string call = "call " + garageCar + " CarTuningController ";
  // Preview: the model shows it, the profile does not have it yet.
  Run(call + "SetCarColor 3");
  Run(call + "SetNumber \"ZEV 77\"");
  Run(call + "SetTone 0.8");
  EXPECT_EQ(Run(call + "ColorIndex"), 3);
  const eng::Color preview = BodyPaint(garageCar);
  EXPECT_EQ(preview, Tuning(garageCar).colors[3].color);
  EXPECT_EQ(Run(call + "TuningState"), "");
  // Commit.
  Run(call + "Apply");
  const std::string stored = Run(call + "TuningState").get<std::string>();
  EXPECT_EQ(stored.substr(0, 13), "3|ZEV 77|0|0.");

  ASSERT_NO_FATAL_FAILURE(StartGame());
  Run("scene load Level1");
  Run("step 5");
  // The player's car (the level's computer-driven mission cars are catalogue cars too).
  const GameController3* session = host_->World().FindFirst<GameController3>();
  ASSERT_TRUE(session && session->GetPlayerCar());
  const std::string levelCar = session->GetPlayerCar()->Path();
  ASSERT_FALSE(levelCar.empty());
  const std::string inLevel = "call " + levelCar + " CarTuningController ";
  EXPECT_EQ(Run(inLevel + "ColorIndex"), 3);
  EXPECT_EQ(Run(inLevel + "Number"), "ZEV 77");
  EXPECT_FLOAT_EQ(Run(inLevel + "ToneValue").get<float>(), 0.8f);
  EXPECT_EQ(BodyPaint(levelCar), preview);

  // A revert goes back to the commit; a random look stays a preview.
  Run(inLevel + "SetCarColor 1");
  Run(inLevel + "Reset");
  EXPECT_EQ(Run(inLevel + "ColorIndex"), 3);
  Run(inLevel + "Randomize");
  EXPECT_EQ(Run(inLevel + "TuningState"), stored);
  Run(inLevel + "Reset");
  EXPECT_EQ(BodyPaint(levelCar), preview);
}

}  // namespace
