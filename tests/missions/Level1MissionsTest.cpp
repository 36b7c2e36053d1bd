// Level 1's missions played headless as a player would: a delivery driven by the computer driver
// that fills the tank, one that runs out of time, an escort lost by leaving the motorcade, and the
// chase that hands out the siren.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "flow/GameController3.h"
#include "flow/GuiController3.h"
#include "missions/FreightMissionController.h"
#include "missions/StopIntruderMission.h"
#include "missions/TupleMissionController.h"
#include "support/level_play.h"
#include "vehicle/AIDriver.h"
#include "vehicle/CarController.h"
#include "vehicle/Gasoline.h"

namespace {

using eng::SceneObject;
using eng::Vec3;

class Level1Missions : public testsupport::LevelPlayFixture {
protected:
  void EnterLevel1() {
    host.Store().SetFloat("gasoline", 40);
    EnterLevel("Level1");
  }
};

TEST_F(Level1Missions, ADeliveryInTimeFillsTheTank) {
  EnterLevel1();
  auto* freight = Find("/Missions/FreightNorth")->Get<FreightMissionController>();
  Place(12, 60, 90);  // into the start point on the ring's north side
  ASSERT_TRUE(RunUntil([&] { return freight->isStarted; }, 2)) << "the start point did not start the delivery";
  EXPECT_TRUE(Shown("/Canvas/FreightNorthUI"));
  EXPECT_TRUE(Shown("/Missions/FreightNorth/Arrow")) << "the arrow over the car";
  EXPECT_TRUE(Shown("/Missions/FreightNorth/End"));
  EXPECT_FALSE(Shown("/Missions/FreightNorth/Start"));
  const float fuelAtStart = Car().Get<Gasoline>()->gasoline;
  EXPECT_LT(fuelAtStart, 50);

  // Clockwise round the ring in the inner lane to the south side.
  Place(14, 58, 90);
  DriveAlong({{30, 58}, {52.7f, 52.7f}, {58, 35}, {58, 0}, {58, -35}, {52.7f, -52.7f}, {30, -58}, {0, -58}, {-36, -58}});
  ASSERT_TRUE(RunUntil([&] { return !freight->isStarted; }, 58)) << "the car is at " << Car().Position().x << ", "
                                                                  << Car().Position().z;
  EXPECT_TRUE(Shown("/Canvas/FreightNorthSuccess"));
  EXPECT_NEAR(Car().Get<Gasoline>()->gasoline, 100, 0.05f) << "the prize: a full tank (less what the last frames used)";
  EXPECT_TRUE(Shown("/Missions/FreightNorth/Start")) << "the start point is live again";

  Run("click /Canvas/FreightNorthSuccess/BtnOk");
  EXPECT_FALSE(Shown("/Canvas/FreightNorthSuccess"));
  EXPECT_FALSE(Shown("/Missions/FreightNorth/Start")) << "dismissed until the re-arm";
}

TEST_F(Level1Missions, ADeliveryOutOfTimeFails) {
  EnterLevel1();
  auto* freight = Find("/Missions/FreightEast")->Get<FreightMissionController>();
  Place(60, 14, 180);
  ASSERT_TRUE(RunUntil([&] { return freight->isStarted; }, 2));
  Place(60, 30, 180);  // out of the start point, standing
  Run("wait 55");
  EXPECT_TRUE(freight->isStarted);
  EXPECT_EQ(freight->timerText->color, freight->warningTimerColor);
  Run("wait 6");
  EXPECT_FALSE(freight->isStarted);
  EXPECT_TRUE(Shown("/Canvas/FreightEastFail"));
  EXPECT_FALSE(Shown("/Canvas/FreightEastUI"));
  EXPECT_LT(Car().Get<Gasoline>()->gasoline, 50) << "no prize";
}

TEST_F(Level1Missions, LeavingTheMotorcadeFailsTheEscort) {
  EnterLevel1();
  auto* escort = Find("/Missions/Escort")->Get<TupleMissionController>();
  SceneObject& lead = *Find("/Missions/Escort/Car0");
  const Vec3 leadAtStart = lead.Position();
  Place(55, 2, 270);  // into the start point, which is the place behind the motorcade
  ASSERT_TRUE(RunUntil([&] { return escort->isStarted; }, 2));
  ASSERT_TRUE(RunUntil([&] { return escort->playerInPosition; }, 1)) << "the place behind the motorcade";
  EXPECT_TRUE(Shown("/Canvas/EscortUI/Distance"));
  Run("wait 3");
  EXPECT_GT((lead.Position() - leadAtStart).Length(), 5) << "the motorcade drives";

  Place(30, -30, 0);  // off into the block: out of position
  ASSERT_TRUE(RunUntil([&] { return !escort->playerInPosition; }, 1));
  EXPECT_TRUE(Shown("/Canvas/EscortUI/Lost"));
  EXPECT_TRUE(Shown("/Missions/Escort/Arrow"));
  Run("wait 14");
  EXPECT_TRUE(escort->isStarted);
  Run("wait 2");
  EXPECT_FALSE(escort->isStarted);
  EXPECT_TRUE(Shown("/Canvas/EscortFail"));
  EXPECT_EQ(Find("/Canvas/EscortFail/Message")->Get<eng::ui::Text>()->text, "You've lost cortage");
}

TEST_F(Level1Missions, KeepingBehindTheMotorcadeToItsStopSucceeds) {
  EnterLevel1();
  auto* escort = Find("/Missions/Escort")->Get<TupleMissionController>();
  Place(55, 2, 270);
  ASSERT_TRUE(RunUntil([&] { return escort->isStarted; }, 2));
  // The player's car held on the place behind the motorcade, as a driver keeping station would.
  const bool done = KeepBehindMotorcade(*escort, *Find("/Missions/Escort/Car1/Position"), 60);
  ASSERT_TRUE(done) << "the motorcade's rear car stands at " << Find("/Missions/Escort/Car1")->Position().x << ", "
                    << Find("/Missions/Escort/Car1")->Position().z;
  EXPECT_TRUE(Shown("/Canvas/EscortSuccess"));
  EXPECT_NEAR(Car().Get<Gasoline>()->gasoline, 100, 0.05f);
}

TEST_F(Level1Missions, TheChaseGivesTheSirenAndSendsTheIntruderOff) {
  EnterLevel1();
  auto* chase = Find("/Missions/Intruder")->Get<StopIntruderMission>();
  EXPECT_FALSE(Shown("/Missions/Intruder/Car")) << "the intruder waits hidden";
  Place(60, -14, 180);
  ASSERT_TRUE(RunUntil([&] { return chase->IsActive(); }, 2));
  EXPECT_TRUE(Shown("/Canvas/BtnSiren")) << "the siren for the chase";
  EXPECT_TRUE(Shown("/Missions/Intruder/Car"));
  EXPECT_TRUE(Shown("/Canvas/IntruderUI"));
  EXPECT_FALSE(Shown("/Missions/Intruder/Start"));
  SceneObject& intruder = *Find("/Missions/Intruder/Car");
  const Vec3 from = intruder.Position();
  Run("wait 4");
  EXPECT_GT((intruder.Position() - from).Length(), 10) << "the intruder flees";
  EXPECT_LT(chase->timer, 117);

  // Blocked: the intruder comes to a halt, and the player keeps close for the capture time.
  chase->intruder->SetEnabled(false);  // its driver lets go and brakes, as when a car stands in its way
  Run("wait 3");
  const Vec3 behind = intruder.Position() - intruder.Forward() * 9;
  Place(behind.x, behind.z, intruder.Euler().y);
  ASSERT_TRUE(RunUntil([&] { return chase->capturing; }, 2)) << "stopped and close";
  EXPECT_TRUE(Shown("/Canvas/IntruderUI/Hold"));
  const float left = chase->timer;
  ASSERT_TRUE(RunUntil([&] { return chase->isFinished; }, 6));
  EXPECT_FLOAT_EQ(chase->timer, left) << "the chase countdown stood still during the hold";
  EXPECT_TRUE(Shown("/Canvas/IntruderEnd/Success"));
  EXPECT_FALSE(Shown("/Canvas/IntruderEnd/Failure"));
  Run("click /Canvas/IntruderEnd/BtnClose");
  EXPECT_FALSE(Shown("/Missions/Intruder/Car"));
  EXPECT_TRUE(Shown("/Missions/Intruder/Start")) << "ready for another chase";
}

}  // namespace
