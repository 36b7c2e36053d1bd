// The arcade road in the real game: steering, hits, health and game over, the road's segments,
// the painted texture carried between "Game" and "scene", and a scripted run end to end.
#include <cmath>
#include <limits>
#include <string>

#include "arcade/ArcadeRoad.h"
#include "engine/audio.h"
#include "engine/controls.h"
#include "engine/material.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "engine/texture.h"
#include "paint/BrushPaint.h"
#include "support/game_fixture.h"

namespace arcadetest {
namespace {

class ArcadeRun : public testsupport::GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    Load("Game");
  }
  eng::Runtime& World() { return host.World(); }
  void Load(const char* scene) {
    ASSERT_TRUE(World().LoadScene(scene));
    ASSERT_TRUE(host.SettleSceneChange());
    host.Step(1);
  }
  arcade::CarController& Car() {
    eng::SceneObject* car = World().FindByPath("/Car");
    EXPECT_NE(car, nullptr);
    return *car->Get<arcade::CarController>();
  }
  arcade::RunState& Run() { return arcade::RunState::Of(World()); }
  /// The road's figure ("TedyBear") or obstacle template.
  eng::SceneObject& Prefab(std::string_view name) {
    arcade::Road& road = *World().FindFirst<arcade::Road>();
    return name == "TedyBear" ? *road.zombiePrefab : *road.obstaclePrefab;
  }
  /// A figure or obstacle from the road's templates, just in front of the car, on the road.
  eng::SceneObject& InFront(const char* prefab, float ahead = 3) {
    eng::SceneObject& car = Car().Owner();
    eng::SceneObject& p = Prefab(prefab);
    return *World().Clone(p, car.Position() + eng::Vec3{ahead, 0, 0}, p.LocalRotation());
  }
  void Hit(const char* prefab) {
    eng::SceneObject& o = InFront(prefab);
    Car().OnTriggerEnter(*o.Get<eng::Collider>());
  }
  const eng::Texture* CarTexture() {
    return Car().renderer->Material()->GetTexture("_MainTex");
  }
  static float PaintOf(const eng::Texture& t) {
    double sum = 0;
    for (int y = 0; y < t.Height(); ++y)
      for (int x = 0; x < t.Width(); ++x) {
        // Every splash is red with no green, on any picture: the green taken away is the paint.
        sum += 255 - t.GetPixel32(x, y).g;
      }
    return static_cast<float>(sum);
  }
};

TEST(ArcadeSteering, TurnRateNeverDividesByNothingAndStaysWithinOneRadianASecond) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float smooth, speed, turn;
  } cases[] = {
      {1, 0, 0}, {1, 0.1f, 0}, {-1, -0.3f, 0}, {1, nan, 0}, {nan, 30, 0},
      {0.5f, 35, 0.5f},  // 0.5 × 7 / (35 / 5)
      {1, 5, 1}, {-1, 5, -1}, {0.2f, -35, -0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.smooth << " at " << c.speed);
    const float w = arcade::TurnRate(c.smooth, c.speed);
    EXPECT_TRUE(std::isfinite(w));
    EXPECT_NEAR(w, c.turn, 1e-5f);
  }
}

TEST_F(ArcadeRun, StartsAt25AndGainsHalfASecondCappedAt75Forward) {
  EXPECT_NEAR(Car().speed, 25, 0.05f);
  host.Step(60);
  EXPECT_NEAR(Car().speed, 25.5f, 0.05f);
  EXPECT_EQ(World().FindByPath("/Canvas/GameUI/SpeedText")->Get<eng::ui::Text>()->text, "Speed: 76");
  Car().speed = 200;
  host.Step(3);
  const eng::Vec3 v = Car().Owner().Get<eng::RigidBody>()->Velocity();
  EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), 75, 0.5f);
}

TEST_F(ArcadeRun, FiguresScoreAboveTheThresholdAndSlowTheCarAtIt) {
  struct Case {
    float speed;
    int score;
    float speedAfter;
  } cases[] = {{34, 1, 34}, {33, 0, 32.8f}, {25, 0, 24.8f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    Run().score = 0;
    Car().speed = c.speed;
    const float before = PaintOf(*CarTexture());
    Hit("TedyBear");
    EXPECT_EQ(Run().score, c.score);
    EXPECT_NEAR(Car().speed, c.speedAfter, 1e-4f);
    EXPECT_GT(PaintOf(*CarTexture()), before) << "the hit splashed the car";
  }
}

TEST_F(ArcadeRun, AnObjectMetTwiceInOneStepCountsOnce) {
  Car().speed = 40;
  for (const char* prefab : {"TedyBear", "obstacle"}) {
    SCOPED_TRACE(prefab);
    eng::SceneObject& o = InFront(prefab);
    eng::Collider& collider = *o.Get<eng::Collider>();
    const int hits = Car().Hits();
    Car().OnTriggerEnter(collider);
    Car().OnTriggerEnter(collider);
    EXPECT_EQ(Car().Hits(), hits + 1);
  }
  EXPECT_EQ(Run().score, 1);
  EXPECT_FLOAT_EQ(Car().hp, 80);
}

TEST_F(ArcadeRun, FiveObstaclesEndTheRunAtExactlyZeroAndRetryStartsAfresh) {
  Car().speed = 40;
  Hit("TedyBear");
  for (int i = 0; i < 4; ++i) Hit("obstacle");
  host.Step(2);
  EXPECT_FLOAT_EQ(Car().hp, 20);
  EXPECT_FALSE(Run().gameOver);
  Hit("obstacle");
  EXPECT_FLOAT_EQ(Car().hp, 0);
  host.Step(2);
  EXPECT_TRUE(Run().gameOver);
  EXPECT_TRUE(World().FindByPath("/Canvas/GameOverUI")->ActiveSelf());
  EXPECT_FALSE(World().FindByPath("/Canvas/GameUI")->ActiveSelf());
  ASSERT_TRUE(Run().bloodTexture);
  // Hits after the end change nothing.
  Hit("obstacle");
  EXPECT_FLOAT_EQ(Car().hp, 0);
  // The sound fades out and stays at silence, never below it.
  host.Step(400);
  EXPECT_FLOAT_EQ(eng::audio::ListenerVolume(), 0);
  EXPECT_EQ(Run().score, 1);

  // A run far down the road: the next run's first segment must not read its count.
  Run().prefCount = 6;
  World().FindByPath("/Canvas")->Send("RetryGame");
  ASSERT_TRUE(host.SettleSceneChange());
  EXPECT_FLOAT_EQ(eng::audio::ListenerVolume(), 1);
  host.Step(1);
  for (const auto& c : World().FindFirst<arcade::Road>()->Owner().Children())
    EXPECT_EQ(c->Name().find("obstacle"), std::string::npos) << "the first segment of a run has no obstacles";
  EXPECT_EQ(Run().prefCount, 0);
  EXPECT_EQ(Run().score, 0);
  EXPECT_FALSE(Run().gameOver);
  EXPECT_FLOAT_EQ(Car().hp, 100);
}

TEST_F(ArcadeRun, SegmentsSpawnAheadKeepTheirOwnFiguresAndCarryObstaclesFromTheThird) {
  eng::SceneObject& car = Car().Owner();
  auto segments = [&] { return World().FindAll<arcade::Road>(); };
  auto obstaclesUnder = [](eng::SceneObject& segment) {
    int n = 0;
    for (const auto& c : segment.Children()) n += c->Name().find("obstacle") != std::string::npos && !c->PendingDestroy();
    return n;
  };
  ASSERT_EQ(segments().size(), 1u);
  eng::SceneObject& first = segments()[0]->Owner();
  EXPECT_EQ(obstaclesUnder(first), 0);
  const size_t firstFigures = first.FindAllInChildren<eng::Collider>().size();

  // Past 10 m of the first segment: the second is born at its end while the first is still there.
  car.SetPosition({12, 0.2f, 0});
  host.Step(3);
  ASSERT_EQ(segments().size(), 2u);
  eng::SceneObject& second = segments()[1]->Owner();
  EXPECT_NEAR(second.Position().x, 40, 1e-3f);
  EXPECT_EQ(Run().prefCount, 1);
  EXPECT_EQ(obstaclesUnder(second), 0);
  EXPECT_EQ(first.FindAllInChildren<eng::Collider>().size(), firstFigures);
  // The copy carries only its own layout's figures (the second layout), none of the first's.
  int secondFigures = 0;
  for (const auto& c : second.Children()) secondFigures += c->Name().find("TedyBear") != std::string::npos;
  EXPECT_EQ(static_cast<size_t>(secondFigures), segments()[1]->ZombieSpawnMap[1]->Children().size());
  for (const auto& c : second.Children())
    if (c->Name().find("TedyBear") != std::string::npos) {
      EXPECT_EQ(c->Parent(), &second);
    }

  car.SetPosition({52, 0.2f, 0});
  host.Step(3);
  // The first is gone with everything it spawned; the third carries obstacles.
  ASSERT_EQ(segments().size(), 2u);
  EXPECT_EQ(World().FindAll<arcade::Road>()[0]->Owner().Position().x, 40);
  eng::SceneObject& third = segments()[1]->Owner();
  EXPECT_EQ(Run().prefCount, 2);
  EXPECT_EQ(obstaclesUnder(third), 3);
  int strayFigures = 0;
  for (eng::SceneObject* root : World().Roots()) strayFigures += root->Name().find("TedyBear") != std::string::npos;
  EXPECT_EQ(strayFigures, 0);
}

TEST_F(ArcadeRun, AnObstacleListShorterThanTwoIsRefusedWithALog) {
  arcade::Road& road = *World().FindFirst<arcade::Road>();
  road.ObstaclesSpawnMap.resize(1);
  Run().prefCount = 2;
  eng::SceneObject* copy = World().Clone(road.Owner(), {200, 0, 0}, eng::Quat::Identity());
  copy->Get<arcade::Road>()->ObstaclesSpawnMap.resize(1);
  host.Step(1);
  bool refused = false;
  for (const eng::LogLine& line : log.Lines())
    refused |= line.level == eng::LogLevel::Warning && line.message.find("needs at least two obstacle layouts") != std::string::npos;
  EXPECT_TRUE(refused);
  for (const auto& c : copy->Children()) EXPECT_EQ(c->Name().find("obstacle"), std::string::npos);
}

TEST_F(ArcadeRun, ThePaintTravelsToTheViewerAndBackAsACopyAndARetryKeepsWhatWasCarried) {
  // A first run with nothing carried keeps the car's own picture.
  EXPECT_EQ(BrushPaint::paintedTexture(), nullptr);
  const float plain = PaintOf(*CarTexture());
  Car().speed = 40;
  Hit("TedyBear");
  Car().hp = 0;
  host.Step(2);
  ASSERT_TRUE(Run().bloodTexture);
  const float run1 = PaintOf(*Run().bloodTexture);
  EXPECT_GT(run1, plain);

  World().FindByPath("/Canvas")->Send("Garage");
  ASSERT_TRUE(host.SettleSceneChange());
  host.Step(2);
  EXPECT_EQ(World().ActiveScene().Name(), "scene");
  ASSERT_TRUE(BrushPaint::paintedTexture());
  EXPECT_NE(BrushPaint::paintedTexture(), Run().bloodTexture) << "the slot owns its own copy";
  eng::SceneObject* show = World().FindByPath("/ShowCar/Body");
  ASSERT_NE(show, nullptr);
  EXPECT_FLOAT_EQ(PaintOf(*show->Get<eng::MeshRenderer>()->Material()->GetTexture("_MainTex")), run1);

  World().FindByPath("/Canvas")->Send("RetryGame");
  ASSERT_TRUE(host.SettleSceneChange());
  host.Step(1);
  EXPECT_FLOAT_EQ(PaintOf(*CarTexture()), run1) << "the car starts with the carried splashes";
  // New splashes land on the car's copy, never on the slot's picture.
  Car().speed = 40;
  Hit("TedyBear");
  EXPECT_GT(PaintOf(*CarTexture()), run1);
  EXPECT_FLOAT_EQ(PaintOf(*BrushPaint::paintedTexture()), run1);
  // Retrying straight away starts from what was carried, not from the run just ended.
  Car().hp = 0;
  host.Step(2);
  World().FindByPath("/Canvas")->Send("RetryGame");
  ASSERT_TRUE(host.SettleSceneChange());
  host.Step(1);
  EXPECT_FLOAT_EQ(PaintOf(*CarTexture()), run1);
}

TEST_F(ArcadeRun, AScriptedRunHitsFiguresAndObstaclesEndsRetriesAndKeepsTheSplashes) {
  eng::Controls& controls = World().Single<eng::Controls>();
  // Weave a little, then run down figures and obstacles standing in the car's way.
  controls.Hold(eng::Action::Steer, 0.4f, 20);
  host.Step(20);
  controls.Hold(eng::Action::Steer, -0.4f, 20);
  host.Step(20);
  Car().speed = 40;
  for (int i = 0; i < 3; ++i) {
    InFront("TedyBear", 4);
    host.Step(20);
  }
  EXPECT_GE(Run().score, 3);
  for (int i = 0; i < 5 && !Run().gameOver; ++i) {
    InFront("obstacle", 4);
    host.Step(20);
  }
  EXPECT_TRUE(Run().gameOver);
  EXPECT_LE(Car().hp, 0);
  const float painted = PaintOf(*Run().bloodTexture);
  World().FindByPath("/Canvas")->Send("Garage");
  ASSERT_TRUE(host.SettleSceneChange());
  host.Step(2);
  World().FindByPath("/Canvas")->Send("RetryGame");
  ASSERT_TRUE(host.SettleSceneChange());
  host.Step(2);
  EXPECT_EQ(Run().score, 0);
  EXPECT_FLOAT_EQ(PaintOf(*CarTexture()), painted);
  EXPECT_FLOAT_EQ(eng::audio::ListenerVolume(), 1);
  for (const eng::LogLine& line : log.Lines()) EXPECT_NE(line.level, eng::LogLevel::Error) << line.message;
}

}  // namespace
}  // namespace arcadetest
