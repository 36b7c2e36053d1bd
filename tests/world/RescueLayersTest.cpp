// The reset's ground ray: which layers it passes over on its way down to the road.
#include <gtest/gtest.h>

#include "physics/physics_fixture.h"
#include "world/RoadNetwork.h"

namespace {

struct LayerCase {
  const char* what;
  int layer;
  bool passedOver;  // else the car is put on the object's top
};

class RescueLayers : public physicstest::PhysicsTest {};

TEST_F(RescueLayers, TheGroundRayPassesOverCarsAndTheirPartsOnly) {
  const LayerCase cases[] = {
      {"the player's car", 8, true},
      {"a car's tuning parts", 9, true},
      {"traffic", 12, true},
      {"a bridge deck", 0, false},
  };
  Ground();
  eng::RegisterType<RoadNetwork>();
  rt().CreateObject("Roads").Add<RoadNetwork>().roads.push_back({10, {{0, 0, -100}, {0, 0, 100}}});
  // Each case stands in the lane next to its own stranded car, 30 m from the next one.
  float z = -60;
  for (const LayerCase& c : cases) {
    eng::SceneObject& block = rt().CreateObject(c.what);
    block.SetLayer(c.layer);
    block.SetPosition({0, 2, z});
    block.Add<eng::BoxCollider>().size = {12, 1, 6};
    eng::SceneObject& car = rt().CreateObject(std::string("stranded by ") + c.what);
    car.SetPosition({6, 0.5f, z});
    Steps(1);
    const RoadNetwork::Placement place = RoadNetwork::RescuePlacement(rt(), car, 0.5f);
    EXPECT_NEAR(place.position.z, z, 3) << c.what;
    EXPECT_NEAR(place.position.y, c.passedOver ? 0.5f : 3.0f, 0.05f) << c.what;
    z += 30;
  }
}

}  // namespace
