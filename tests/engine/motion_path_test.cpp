// Path followers: waypoints reached in order and on time, loop types, pauses, events and frozen time.
#include <cmath>

#include "engine/engine_types.h"
#include "engine/path_follower.h"
#include "engine/reflect_codec.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;
using eng::PathFollower;
using eng::PathLoop;
using eng::SceneObject;
using eng::Vec3;
using eng::WaypointPath;

std::string Str(Vec3 v) { return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")"; }

/// Paths made of child objects, and followers whose events are written down with their times.
class PathTest : public EngineTest {
public:
  struct Reached {
    int waypoint;
    double time;
  };

  WaypointPath& MakePath(const std::vector<Vec3>& points, bool closed = false, bool smooth = false) {
    SceneObject& o = rt().CreateObject("Path");
    for (size_t i = 0; i < points.size(); ++i) rt().CreateObject("W" + std::to_string(i), &o).SetPosition(points[i]);
    WaypointPath& p = o.Add<WaypointPath>();
    p.closed = closed;
    p.smooth = smooth;
    return p;
  }

  /// A follower that starts at the next frame's start pass.
  PathFollower& MakeFollower(WaypointPath& path, float speed, PathLoop loop = PathLoop::None) {
    PathFollower& f = rt().CreateObject("Mover").Add<PathFollower>();
    f.path = path;
    f.speed = speed;
    f.loopType = loop;
    held += f.ConnectMovementBuilt([this, &f] {
      ++builds;
      Journal::Add("built at " + std::to_string(f.Distance()));
    });
    held += f.ConnectWaypointReached([this](int w) {
      reached.push_back({w, rt().Time().time});
      Journal::Add("waypoint " + std::to_string(w));
    });
    return f;
  }

  std::vector<int> ReachedOrder() const {
    std::vector<int> out;
    for (const Reached& r : reached) out.push_back(r.waypoint);
    return out;
  }

  int builds = 0;
  std::vector<Reached> reached;
};

TEST_F(PathTest, ReachesEachWaypointInOrderWhenItsDistanceIsCovered) {
  // Legs of 10, 5 and 10 metres at 5 m/s: waypoints at 0, 2, 3 and 5 seconds.
  WaypointPath& path = MakePath({{0, 0, 0}, {10, 0, 0}, {10, 0, 5}, {0, 0, 5}});
  PathFollower& f = MakeFollower(path, 5);
  const double dt = 0.05;
  Frames(20, dt);
  EXPECT_NEAR((f.Owner().Position() - Vec3{5, 0, 0}).Length(), 0, 1e-3f) << Str(f.Owner().Position());
  EXPECT_NEAR((f.Owner().Forward() - Vec3{1, 0, 0}).Length(), 0, 1e-3f) << "faces along the leg";
  Frames(120, dt);

  // Waypoint 0 is where it starts, in the first frame; the others are noted at the end of the
  // frame in which the follower gets there.
  const double expected[] = {dt, 2, 3, 5};
  ASSERT_EQ(ReachedOrder(), (std::vector<int>{0, 1, 2, 3}));
  for (size_t i = 0; i < reached.size(); ++i) {
    EXPECT_GE(reached[i].time, expected[i] - 1e-4) << "waypoint " << i;
    EXPECT_LT(reached[i].time, expected[i] + dt + 1e-4) << "waypoint " << i;
  }
  EXPECT_TRUE(f.Finished());
  EXPECT_EQ(f.CurrentWaypoint(), 3);
  EXPECT_NEAR((f.Owner().Position() - Vec3{0, 0, 5}).Length(), 0, 1e-4f);
}

struct LoopCase {
  std::string name;
  PathLoop loop;
  bool closed;
  std::vector<int> reached;  // after 3.5 s
  Vec3 position;
  Vec3 forward;
};

class PathLoops : public PathTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(PathLoops, GoOnFromTheEndAsTheirTypeSays) {
  const LoopCase& c = GetParam();
  // Legs of 4 m at 4 m/s: one second from waypoint to waypoint (closing leg of a closed path: 2 s).
  WaypointPath& path = MakePath({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}}, c.closed);
  PathFollower& f = MakeFollower(path, 4, c.loop);
  Frames(35, 0.1);
  EXPECT_EQ(ReachedOrder(), c.reached);
  const SceneObject& o = f.Owner();
  EXPECT_NEAR((o.Position() - c.position).Length(), 0, 1e-3f) << Str(o.Position());
  EXPECT_NEAR((o.Forward() - c.forward).Length(), 0, 1e-3f) << Str(o.Forward());
}

INSTANTIATE_TEST_SUITE_P(
    Types, PathLoops,
    ::testing::Values(LoopCase{"NoneStopsAtTheEnd", PathLoop::None, false, {0, 1, 2}, {8, 0, 0}, {1, 0, 0}},
                      LoopCase{"LoopJumpsBackToTheStart", PathLoop::Loop, false, {0, 1, 2, 0, 1}, {6, 0, 0}, {1, 0, 0}},
                      LoopCase{"LoopGoesRoundAClosedPath", PathLoop::Loop, true, {0, 1, 2}, {2, 0, 0}, {-1, 0, 0}},
                      LoopCase{"PingPongTurnsBack", PathLoop::PingPong, false, {0, 1, 2, 1}, {2, 0, 0}, {-1, 0, 0}}),
    CaseName());

TEST_F(PathTest, LoopingGoesOnForManyRounds) {
  WaypointPath& path = MakePath({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}}, true);
  PathFollower& f = MakeFollower(path, 40, PathLoop::Loop);
  Frames(300, 0.1);  // 1200 m over a path of about 13.66 m
  const std::vector<int> order = ReachedOrder();
  ASSERT_GT(order.size(), 200u);
  for (size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], static_cast<int>(i % 3)) << "event " << i;
  EXPECT_FALSE(f.Finished());
}

struct SmoothCase {
  std::string name;
  bool closed;
};

class SmoothPath : public PathTest, public ::testing::WithParamInterface<SmoothCase> {};

TEST_P(SmoothPath, PassesThroughEveryWaypointAndRoundsTheCorners) {
  const std::vector<Vec3> points = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
  WaypointPath& path = MakePath(points, GetParam().closed, true);
  path.resolution = 12;
  const eng::PathShape shape = path.Sample();
  ASSERT_EQ(shape.marks.size(), points.size() + (GetParam().closed ? 1 : 0));
  for (const auto& m : shape.marks) {
    EXPECT_NEAR((shape.PointAt(m.distance) - points[static_cast<size_t>(m.waypoint)]).Length(), 0, 1e-4f)
        << "waypoint " << m.waypoint;
  }
  // Halfway along the second leg a spline bulges out past the straight line x = 10.
  const float mid = (shape.marks[1].distance + shape.marks[2].distance) / 2;
  EXPECT_GT(shape.PointAt(mid).x, 10.2f) << Str(shape.PointAt(mid));
}

INSTANTIATE_TEST_SUITE_P(Shapes, SmoothPath, ::testing::Values(SmoothCase{"Open", false}, SmoothCase{"Closed", true}),
                         CaseName());

struct PauseCase {
  std::string name;
  float pauseSeconds;
  int resumeAtFrame;                            // -1: never resumed by the test
  std::vector<std::pair<int, float>> distance;  // after that many frames, metres along the path
};

class PathPause : public PathTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PathPause, HoldsTheFollowerForItsTime) {
  const PauseCase& c = GetParam();
  WaypointPath& path = MakePath({{0, 0, 0}, {40, 0, 0}});
  PathFollower& f = MakeFollower(path, 4);
  Frames(10, 0.1);
  f.Pause(c.pauseSeconds);
  int frame = 10;
  for (const auto& [at, metres] : c.distance) {
    for (; frame < at; ++frame) {
      if (frame == c.resumeAtFrame) f.Resume();
      rt().Frame(0.1);
    }
    EXPECT_NEAR(f.Distance(), metres, 1e-3f) << "after frame " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PathPause,
    ::testing::Values(PauseCase{"TimedResumesByItself", 1.05f, -1, {{15, 4}, {25, 5.8f}, {30, 7.8f}}},
                      PauseCase{"ZeroWaitsForResume", 0.0f, 30, {{15, 4}, {30, 4}, {35, 6}}}),
    CaseName());

TEST_F(PathTest, APauseInAWaypointEventHoldsItOnThatWaypoint) {
  // 2.05 s per leg at 2 m/s; a 1.5 s stop at waypoint 1 from 2.05 s puts waypoint 2 at 5.6 s.
  WaypointPath& path = MakePath({{0, 0, 0}, {4.1f, 0, 0}, {8.2f, 0, 0}});
  PathFollower& f = MakeFollower(path, 2);
  held += f.ConnectWaypointReached([&f](int w) {
    if (w == 1) f.Pause(1.5f);
  });
  Frames(25, 0.1);  // 2.5 s: stopped since 2 s
  EXPECT_TRUE(f.IsPaused());
  EXPECT_NEAR((f.Owner().Position() - Vec3{4.1f, 0, 0}).Length(), 0, 1e-4f) << Str(f.Owner().Position());
  Frames(20, 0.1);  // 4.5 s: moving again since 3.55 s
  EXPECT_FALSE(f.IsPaused());
  EXPECT_NEAR(f.Distance(), 6, 1e-3f);
  Frames(20, 0.1);
  ASSERT_EQ(ReachedOrder(), (std::vector<int>{0, 1, 2}));
  EXPECT_GE(reached[2].time, 5.6 - 1e-4);
  EXPECT_LT(reached[2].time, 5.7 + 1e-4);
}

TEST_F(PathTest, MovementBuiltFiresOnceBeforeTheFirstMove) {
  WaypointPath& path = MakePath({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  PathFollower& f = MakeFollower(path, 5);
  f.startOffset = 3;
  Frames(20, 0.1);
  EXPECT_EQ(builds, 1);
  // Started between waypoints 0 and 1: waypoint 0 is behind it and never reached.
  const std::vector<std::string> expected = {"built at 3.000000", "waypoint 1"};
  EXPECT_EQ(TakeJournal(), expected);
  EXPECT_EQ(f.CurrentWaypoint(), 1);
  EXPECT_EQ(f.NextWaypoint(), 2);
}

/// Receives the follower's bound calls in scene data.
class Stop : public eng::Component {
  ENG_TYPE_NAMED(Stop, eng::Component, "MotionTestStop")
  void Arrived(int w) { Journal::Add("arrived " + std::to_string(w)); }
  void Ready() { Journal::Add("ready"); }
  static void Describe(eng::TypeBuilder<Stop>& t) { t.Method("Arrived", &Stop::Arrived).Method("Ready", &Stop::Ready); }
};

TEST_F(PathTest, BoundCallsInSceneDataSeeWaypointsInOrder) {
  eng::RegisterEngineTypes();
  eng::RegisterType<Stop>();
  content.Write("scenes/Route.json", R"({"objects": [
    {"name": "Route", "components": [{"type": "WaypointPath", "fields": {"closed": true}}], "children": [
      {"name": "A", "position": [0, 0, 0]}, {"name": "B", "position": [6, 0, 0]}, {"name": "C", "position": [6, 0, 8]}]},
    {"name": "Bus", "components": [{"type": "MotionTestStop"}, {"type": "PathFollower", "fields": {
      "path": "/Route", "speed": 10, "loopType": 1,
      "onMovementBuilt": [{"target": "/Bus", "component": "MotionTestStop", "method": "Ready"}],
      "onWaypointReached": [{"target": "/Bus", "component": "MotionTestStop", "method": "Arrived"}]}}]}]})");
  rt().SetSceneList({"Route"});
  rt().LoadScene("Route");
  Frames(1);  // the scene is in place at the end of this frame and starts in the next
  TakeJournal();
  Frames(32, 0.1);  // 32 m round a loop of 24 m: B at 6 m, C at 14 m, A at 24 m, B again at 30 m
  const std::vector<std::string> expected = {"ready", "arrived 0", "arrived 1", "arrived 2", "arrived 0", "arrived 1"};
  EXPECT_EQ(TakeJournal(), expected);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(PathTest, TimeScaledNearlyToZeroFreezesIt) {
  WaypointPath& path = MakePath({{0, 0, 0}, {10, 0, 0}});
  PathFollower& f = MakeFollower(path, 5, PathLoop::PingPong);
  Frames(5, 0.1);
  const Vec3 before = f.Owner().Position();
  rt().Time().timeScale = 1e-9f;
  Frames(600, 1.0 / 60);
  EXPECT_NEAR((f.Owner().Position() - before).Length(), 0, 1e-6f);
  EXPECT_EQ(ReachedOrder(), (std::vector<int>{0}));
}

TEST_F(PathTest, APathWithoutLengthIsRefusedAndNothingMoves) {
  WaypointPath& path = MakePath({{3, 0, 0}});
  PathFollower& f = MakeFollower(path, 5);
  f.Owner().SetPosition({1, 2, 3});
  Frames(5, 0.1);
  EXPECT_FALSE(f.Built());
  EXPECT_EQ(builds, 0);
  EXPECT_EQ(f.Owner().Position(), (Vec3{1, 2, 3}));
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "PathFollower /Mover: the path /Path needs two waypoints apart"));
}

}  // namespace
}  // namespace enginetest
