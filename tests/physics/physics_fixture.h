// Shared physics test fixture: a runtime with physics installed, builders for grounds and bodies,
// and a component that writes down every trigger and contact callback it hears.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/mesh.h"
#include "engine/physics.h"

namespace physicstest {

/// Writes "<event>:<other object's name>" for each callback; `hook` lets a test act inside one.
class Probe : public eng::Component {
  ENG_TYPE(Probe, eng::Component)
  std::vector<std::string> events;
  std::vector<eng::Contact> begins, ends;
  std::function<void(Probe&, const std::string& event, eng::Collider& other)> hook;

  void OnTriggerEnter(eng::Collider& o) override { Note("enter", o); }
  void OnTriggerStay(eng::Collider& o) override { Note("stay", o); }
  void OnTriggerExit(eng::Collider& o) override { Note("exit", o); }
  void OnContactBegin(const eng::Contact& c) override {
    begins.push_back(c);
    Note("begin", *c.other);
  }
  void OnContactStay(const eng::Contact& c) override { Note("touch", *c.other); }
  void OnContactEnd(const eng::Contact& c) override {
    ends.push_back(c);
    Note("end", *c.other);
  }

  int Count(const std::string& event) const { return static_cast<int>(std::count(events.begin(), events.end(), event)); }
  /// The events with consecutive repeats folded: enter, stay, stay, exit reads enter, stay, exit.
  std::vector<std::string> Folded() const {
    std::vector<std::string> out;
    for (const std::string& e : events)
      if (out.empty() || out.back() != e) out.push_back(e);
    return out;
  }

private:
  void Note(const std::string& event, eng::Collider& other) {
    events.push_back(event + ":" + other.Owner().Name());
    if (hook) hook(*this, event, other);
  }
};

/// Drives a kinematic body along a straight line, one MovePosition per fixed step.
class Mover : public eng::Component {
  ENG_TYPE(Mover, eng::Component)
  eng::Vec3 velocity;  // m/s
  void OnFixedStep() override {
    auto* rb = Owner().Get<eng::RigidBody>();
    const float dt = World().Time().fixedDeltaTime;
    target = (steps++ == 0 ? Owner().Position() : target) + velocity * dt;
    rb->MovePosition(target);
  }
  eng::Vec3 target;
  int steps = 0;
};

class PhysicsTest : public enginetest::EngineTest {
public:
  PhysicsTest() : world(eng::InstallPhysics(rt())) {}

  static constexpr float kStep = 0.02f;

  /// Runs whole fixed steps, one per frame.
  void Steps(int count) { Frames(count, kStep); }
  void Seconds(float seconds) { Steps(static_cast<int>(seconds / kStep + 0.5f)); }

  /// A static box whose top face is at `top` (m).
  eng::BoxCollider& Ground(float top = 0, eng::Vec3 size = {40, 1, 40}) {
    eng::SceneObject& o = rt().CreateObject("Ground");
    o.SetPosition({0, top - size.y * 0.5f, 0});
    auto& box = o.Add<eng::BoxCollider>();
    box.size = size;
    return box;
  }

  /// An object with a dynamic body, placed at `position`; the caller adds its collider.
  eng::RigidBody& Body(const std::string& name, eng::Vec3 position, eng::SceneObject* parent = nullptr) {
    eng::SceneObject& o = rt().CreateObject(name, parent);
    o.SetPosition(position);
    return o.Add<eng::RigidBody>();
  }

  eng::RigidBody& Ball(const std::string& name, eng::Vec3 position, float radius = 0.5f) {
    eng::RigidBody& rb = Body(name, position);
    rb.Owner().Add<eng::SphereCollider>().radius = radius;
    return rb;
  }

  eng::RigidBody& Crate(const std::string& name, eng::Vec3 position, eng::Vec3 size = eng::Vec3::One()) {
    eng::RigidBody& rb = Body(name, position);
    rb.Owner().Add<eng::BoxCollider>().size = size;
    return rb;
  }

  Probe& ProbeOn(eng::SceneObject& o) { return o.Add<Probe>(); }

  eng::PhysicsWorld& world;
};

/// A square of two triangles in the xz plane, facing up, `half` metres from the centre to a side.
inline void FlatMesh(eng::Mesh& m, float half) {
  m.positions = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
  m.indices = {0, 2, 1, 0, 3, 2};
  m.MarkChanged();
}

/// A cube of edge `size` centred on the origin, as eight corners and twelve triangles.
inline void CubeMesh(eng::Mesh& m, float size) {
  const float h = size * 0.5f;
  m.positions.clear();
  for (int i = 0; i < 8; ++i) m.positions.push_back({i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h});
  m.indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  m.MarkChanged();
}

}  // namespace physicstest
