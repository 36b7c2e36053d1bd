// The trigger and contact relays: which layers pass, and which callback raises which event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTypes.h"
#include "missions/Checkpoints.h"
#include "missions/EventRelays.h"
#include "physics/physics_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class Relays : public physicstest::PhysicsTest {
protected:
  Relays() { RegisterGameTypes(); }

  /// A kinematic ball on `layer` that crosses x = 0 from x = -3 to x = 3 in 1.2 s.
  eng::SceneObject& Crossing(int layer) {
    eng::RigidBody& rb = Ball("Ball", {-3, 0.5f, 0});
    rb.isKinematic = true;
    rb.useGravity = false;
    rb.Owner().SetLayer(layer);
    rb.Owner().Add<physicstest::Mover>().velocity = {5, 0, 0};
    return rb.Owner();
  }
  template <class R>
  void Listen(R& relay) {
    subs.Add(relay.enter.Connect([this](const eng::Json&) { heard.push_back("enter"); }));
    subs.Add(relay.stay.Connect([this](const eng::Json&) { Note("stay"); }));
    subs.Add(relay.exit.Connect([this](const eng::Json&) { heard.push_back("exit"); }));
  }
  void Note(const std::string& e) {
    if (heard.empty() || heard.back() != e) heard.push_back(e);
  }

  Strings heard;
  eng::SubscriptionSet subs;
};

struct LayerCase {
  const char* name;
  uint32_t mask;
  int layer;
  bool passes;
};

class RelayLayers : public Relays, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(RelayLayers, TriggerRaisesEnterStayExitOnlyForLayersInTheMask) {
  eng::SceneObject& zone = rt().CreateObject("Zone");
  auto& box = zone.Add<eng::BoxCollider>();
  box.isTrigger = true;
  box.size = {1, 2, 4};
  auto& relay = zone.Add<TriggerEvents>();
  relay.mask = GetParam().mask;
  Listen(relay);
  Crossing(GetParam().layer);
  Seconds(1.6f);
  EXPECT_EQ(heard, GetParam().passes ? (Strings{"enter", "stay", "exit"}) : Strings{});
}

TEST_P(RelayLayers, ContactRaisesEnterStayExitOnlyForLayersInTheMask) {
  // A solid post in the ball's path: the kinematic ball pushes through it, touching for a while.
  eng::SceneObject& post = rt().CreateObject("Post");
  post.Add<eng::BoxCollider>().size = {0.2f, 2, 4};
  auto& relay = post.Add<CollisionEvents>();
  relay.mask = GetParam().mask;
  Listen(relay);
  eng::SceneObject& ball = Crossing(GetParam().layer);
  // Contacts need a dynamic side: the post gets a body that nothing moves.
  auto& rb = post.Add<eng::RigidBody>();
  rb.useGravity = false;
  rb.constraints = eng::kFreezeAll;
  (void)ball;
  Seconds(1.6f);
  EXPECT_EQ(heard, GetParam().passes ? (Strings{"enter", "stay", "exit"}) : Strings{});
}

INSTANTIATE_TEST_SUITE_P(Cases, RelayLayers,
                         ::testing::Values(LayerCase{"PlayerLayerInMask", 1u << 8, 8, true},
                                           LayerCase{"OtherLayer", 1u << 8, 9, false},
                                           LayerCase{"UnsetMask", 0, 0, false},
                                           LayerCase{"AllLayers", eng::kAllLayers, 31, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Relays, ASceneFileBindsARelayToAnOperation) {
  // As a level binds a trigger volume to a public operation: here, switching a race layout.
  content.Write("scenes/Bound.json", R"({"objects": [
    {"name": "A"}, {"name": "B", "active": false},
    {"name": "Switch", "components": [{"type": "CpController", "fields": {"levels": ["/A", "/B"]}}]},
    {"name": "Zone", "components": [
      {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [1, 2, 4]}},
      {"type": "TriggerEvents", "fields": {"mask": 256,
        "enter": [{"target": "/Switch", "component": "CpController", "method": "SetLevel", "args": [1]}]}}]}]})");
  rt().SetSceneList({"Bound"});
  ASSERT_TRUE(rt().LoadScene("Bound"));
  Frames(1);
  Crossing(8);
  Seconds(1.6f);
  EXPECT_FALSE(rt().FindByPath("/A")->ActiveSelf());
  EXPECT_TRUE(rt().FindByPath("/B")->ActiveSelf());
  EXPECT_EQ(Errors(), Strings{});
}

}  // namespace
