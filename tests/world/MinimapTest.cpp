// The HUD's map: where world points land on it, the car's arrow, the baked roads, its switch and its markers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/controls.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/texture.h"
#include "engine/ui.h"
#include "support/game_fixture.h"
#include "world/Minimap.h"
#include "world/MinimapMarker.h"
#include "world/RoadNetwork.h"

namespace {

struct FrameCase {
  const char* name;
  eng::Rect area;     // (x, z) metres
  float margin;       // metres
  eng::Vec3 world;
  eng::Vec2 expected; // map coordinates
};

TEST(MapFrame, PutsWorldPointsWhereTheMapShowsThem) {
  const FrameCase cases[] = {
      {"centre", {-50, -50, 100, 100}, 0, {0, 3, 0}, {0.5f, 0.5f}},
      {"east edge is right", {-50, -50, 100, 100}, 0, {50, 0, 0}, {1, 0.5f}},
      {"north edge is up", {-50, -50, 100, 100}, 0, {0, 0, 50}, {0.5f, 1}},
      {"south-west corner", {-50, -50, 100, 100}, 0, {-50, 0, -50}, {0, 0}},
      {"margin shrinks the roads", {-50, -50, 100, 100}, 25, {50, 0, 50}, {125.0f / 150, 125.0f / 150}},
      // A wide area keeps its proportions: the square takes the width and centres the depth.
      {"wide area", {0, 0, 200, 100}, 0, {200, 0, 100}, {1, 0.75f}},
      {"wide area's south edge", {0, 0, 200, 100}, 0, {100, 0, 0}, {0.5f, 0.25f}},
      {"off the map", {-50, -50, 100, 100}, 0, {-150, 0, 0}, {-1, 0.5f}},
      {"empty area is a metre round its corner", {10, 20, 0, 0}, 0, {10.5f, 0, 20.5f}, {1, 1}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MapFrame frame = MapFrame::Around(c.area, c.margin);
    EXPECT_GT(frame.side, 0);
    const eng::Vec2 m = frame.ToMap(c.world);
    EXPECT_NEAR(m.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(m.y, c.expected.y, 1e-5f);
  }
}

TEST(MapArrow, PointsWhereTheCarHeads) {
  struct Case {
    eng::Vec3 euler;  // the car's rotation, degrees
    float heading;    // clockwise from north
    float turn;       // the arrow's turn in the UI, anticlockwise
  };
  const Case cases[] = {
      {{0, 0, 0}, 0, 0},        {{0, 90, 0}, 90, -90},   {{0, 180, 0}, 180, -180}, {{0, 270, 0}, 270, -270},
      {{0, -45, 0}, 315, -315}, {{0, 360, 0}, 0, 0},
      // Climbing a ramp or leaning in a bend does not swing the arrow.
      {{-20, 90, 0}, 90, -90},  {{0, 90, 25}, 90, -90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "euler " << c.euler.x << " " << c.euler.y << " " << c.euler.z);
    const float heading = HeadingDegrees(eng::Quat::FromEuler(c.euler));
    // 360 and 0 are the same heading.
    EXPECT_NEAR(std::fmod(heading + 0.001f, 360.0f), c.heading + 0.001f, 0.01f);
    EXPECT_NEAR(ArrowTurn(heading), c.turn, 0.01f);
  }
  // Heading 90 is east: the arrow drawn pointing up must end up pointing right on screen, which
  // for the UI's anticlockwise turn means turning by -90: its up (0, 1) goes to (1, 0).
  const float t = ArrowTurn(90) * 3.14159265f / 180;
  EXPECT_NEAR(-std::sin(t), 1, 1e-5f);
  EXPECT_NEAR(std::cos(t), 0, 1e-5f);
}

TEST(MapRoads, BakeTheRoadsWithTheirWidthAndKerb) {
  // One road 10 m wide along x = 0 on a 100 m square at 1 m per pixel.
  RoadNetwork network;
  network.roads.push_back({10, {{0, 0, -40}, {0, 0, 40}}});
  const MapFrame frame{{-50, -50}, 100};
  eng::Texture t;
  const eng::Color fill{1, 1, 1, 1}, edge{0, 0, 1, 1};
  BakeRoads(network, frame, 100, fill, edge, t);
  ASSERT_EQ(t.Width(), 100);
  ASSERT_EQ(t.Height(), 100);
  EXPECT_EQ(t.GetPixel32(50, 50).r, 255) << "on the road";
  EXPECT_EQ(t.GetPixel32(45, 50).r, 255) << "inside the road's half width";
  EXPECT_EQ(t.GetPixel32(55, 50).r, 0) << "just past the road: the kerb";
  EXPECT_EQ(t.GetPixel32(55, 50).b, 255);
  EXPECT_EQ(t.GetPixel32(60, 50).a, 0) << "the country stays transparent";
  EXPECT_EQ(t.GetPixel32(50, 2).a, 0) << "beyond the road's end and its round cap";
  EXPECT_EQ(t.GetPixel32(50, 12).r, 255) << "the round cap at the road's end";
}

// The map in the real levels.
class MinimapLevel : public testsupport::GameFixture {
protected:
  void Open(const std::string& level) {
    Run("scene load " + level);
    Run("step 3");
    eng::SceneObject* o = World().FindByPath("/Canvas/Minimap");
    ASSERT_NE(o, nullptr);
    map = o->Get<Minimap>();
    ASSERT_NE(map, nullptr);
  }
  eng::Runtime& World() { return host.World(); }
  eng::SceneObject* View() { return World().FindByPath("/Canvas/Minimap/View"); }
  Minimap* map = nullptr;
};

TEST_F(MinimapLevel, EveryLevelBakesItsRoadsAndShowsTheCarOnOne) {
  for (const char* level : {"Level1", "Level2", "Level3"}) {
    SCOPED_TRACE(level);
    ASSERT_NO_FATAL_FAILURE(Open(level));
    const eng::Texture* roads = map->RoadTexture();
    ASSERT_NE(roads, nullptr) << "no road data in the level";
    ASSERT_NE(map->CarArrow(), nullptr);
    EXPECT_TRUE(map->CarArrow()->ActiveSelf()) << "the car's arrow shows";
    // Every start point is on a road of the map, and the car (at start point 0) is drawn where it stands.
    const eng::SceneObject* points = World().FindByPath("/StartPoints");
    ASSERT_NE(points, nullptr);
    for (const auto& p : points->Children()) {
      const eng::Vec2 m = map->Frame().ToMap(p->Position());
      const eng::Color32 pixel = roads->GetPixel32(static_cast<int>(m.x * roads->Width()), static_cast<int>(m.y * roads->Height()));
      EXPECT_GT(pixel.a, 0) << p->Name() << " is off the map's roads";
    }
    for (const auto& ref : World().Single<MinimapMarkers>().All()) {
      const eng::Vec2 at = map->Frame().ToMap(ref->Owner().Position());
      EXPECT_TRUE(at.x > 0 && at.x < 1 && at.y > 0 && at.y < 1) << ref->Owner().Path() << " is off the map";
    }
    const eng::SceneObject* car = World().FindWithTag("Player");
    ASSERT_NE(car, nullptr);
    const eng::Vec2 m = map->Frame().ToMap(car->Position());
    const auto* box = map->CarArrow()->Get<eng::ui::RectBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->anchorMin.x, m.x, 1e-4f);
    EXPECT_NEAR(box->anchorMin.y, m.y, 1e-4f);
  }
}

TEST_F(MinimapLevel, TheMapKeyAndTheMapButtonSwitchIt) {
  ASSERT_NO_FATAL_FAILURE(Open("Level1"));
  ASSERT_NE(View(), nullptr);
  EXPECT_TRUE(View()->ActiveSelf()) << "the map shows at start";
  eng::Input& in = World().Single<eng::Input>();
  in.SetKey(eng::Key::M, true);
  Run("step 1");
  EXPECT_FALSE(View()->ActiveSelf()) << "the M key hides it";
  EXPECT_FALSE(map->shown);
  Run("step 2");
  EXPECT_FALSE(View()->ActiveSelf()) << "a press switches once, holding does not flicker";
  in.SetKey(eng::Key::M, false);
  Run("step 1");
  Run("input map 1 1");
  Run("step 1");
  EXPECT_TRUE(View()->ActiveSelf()) << "the map action, from any device, brings it back";
  eng::SceneObject* button = World().FindByPath("/Canvas/BtnMap");
  ASSERT_NE(button, nullptr);
  ASSERT_NE(button->Get<eng::ui::Button>(), nullptr);
  EXPECT_TRUE(button->Get<eng::ui::Button>()->Press());
  EXPECT_FALSE(View()->ActiveSelf()) << "the MAP button hides it";
  EXPECT_TRUE(button->Get<eng::ui::Button>()->Press());
  EXPECT_TRUE(View()->ActiveSelf()) << "and brings it back";
}

TEST_F(MinimapLevel, AMarkerShowsWhileItsObjectIsActive) {
  ASSERT_NO_FATAL_FAILURE(Open("Level1"));
  const MinimapMarkers& markers = World().Single<MinimapMarkers>();
  // The town's own: two gas stations and two race starts (missions add theirs).
  const size_t base = markers.All().size();
  ASSERT_GE(base, 4u) << "the town's two gas stations and two race starts";
  EXPECT_EQ(map->DotCount(), base);

  // A mission start point registers by carrying a marker.
  eng::SceneObject& start = World().CreateObject("MissionStart");
  start.SetPosition({20, 0, -30});
  auto& marker = start.Add<MinimapMarker>();
  marker.kind = MinimapMarker::Kind::Mission;
  marker.color = {0.3f, 1, 0.3f, 1};
  Run("step 1");
  ASSERT_EQ(markers.All().size(), base + 1);
  EXPECT_EQ(markers.All().back().get(), &marker);
  ASSERT_EQ(map->DotCount(), base + 1);
  // The newest dot sits where the start point is.
  const eng::SceneObject* roads = World().FindByPath("/Canvas/Minimap/View/Roads");
  ASSERT_NE(roads, nullptr);
  const eng::SceneObject* dot = nullptr;
  for (const auto& c : roads->Children())
    if (c->Name() == "Marker") dot = c.get();
  ASSERT_NE(dot, nullptr);
  const eng::Vec2 m = map->Frame().ToMap(start.Position());
  EXPECT_NEAR(dot->Get<eng::ui::RectBox>()->anchorMin.x, m.x, 1e-4f);
  EXPECT_NEAR(dot->Get<eng::ui::RectBox>()->anchorMin.y, m.y, 1e-4f);
  EXPECT_EQ(dot->Get<eng::ui::Image>()->color, marker.color);
  EXPECT_EQ(roads->Children().back()->Name(), "Car") << "the car's arrow stays on top of the dots";

  start.SetActive(false);
  Run("step 1");
  EXPECT_EQ(markers.All().size(), base) << "an inactive start point leaves the map";
  EXPECT_EQ(map->DotCount(), base);
  start.SetActive(true);
  Run("step 1");
  EXPECT_EQ(map->DotCount(), base + 1);
  World().Destroy(&start);
  Run("step 2");
  EXPECT_EQ(markers.All().size(), base) << "a destroyed one leaves too";
  EXPECT_EQ(map->DotCount(), base);
}

TEST_F(MinimapLevel, MarkersOfATornDownSceneLeaveTheList) {
  ASSERT_NO_FATAL_FAILURE(Open("Level1"));
  ASSERT_GE(World().Single<MinimapMarkers>().All().size(), 4u);
  ASSERT_NO_FATAL_FAILURE(Open("Level2"));
  // Only the hills' own two stations, four mission starts and two race entries are left: none of the town's.
  const auto& markers = World().Single<MinimapMarkers>().All();
  EXPECT_EQ(markers.size(), 8u);
  for (const auto& m : markers) {
    ASSERT_NE(m.get(), nullptr);
    const std::string path = m->Owner().Path();
    EXPECT_TRUE(path.rfind("/LevelWorld/GasStations/", 0) == 0 || path.rfind("/Missions/", 0) == 0 ||
                path.rfind("/Races/Entries/", 0) == 0)
        << path;
    EXPECT_NE(m->Owner().Name(), "GasStationTown");
    EXPECT_NE(m->Owner().Name(), "GasStationEast");
  }
  EXPECT_EQ(map->DotCount(), 8u);
}

}  // namespace
