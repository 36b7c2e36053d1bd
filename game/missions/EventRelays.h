// Scene-bound relays that turn a trigger volume's or a solid collider's callbacks into events a
// scene file binds to public operations (a mission's start, a race's entry).
#pragma once

#include <cstdint>

#include "engine/scene_object.h"
#include "engine/ui.h"

/// Relays the trigger callbacks of the colliders on its object: `enter`, `stay` (every physics
/// step while inside) and `exit` run when the other collider's object has its layer's bit set in
/// `mask`. The mask is scene data; until the scene sets it (0) nothing passes, so a relay left
/// unset never starts anything by accident. Events carry no value.
class TriggerEvents : public eng::Component {
  ENG_TYPE(TriggerEvents, eng::Component)
public:
  uint32_t mask = 0;
  eng::ui::Event enter, stay, exit;

  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerStay(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;
  static void Describe(eng::TypeBuilder<TriggerEvents>& t);
};

/// The same for contacts between solid colliders: `enter` on contact begin, `stay` on each step in
/// contact, `exit` on contact end, tested against the layer of the other collider's object.
class CollisionEvents : public eng::Component {
  ENG_TYPE(CollisionEvents, eng::Component)
public:
  uint32_t mask = 0;
  eng::ui::Event enter, stay, exit;

  void OnContactBegin(const eng::Contact& contact) override;
  void OnContactStay(const eng::Contact& contact) override;
  void OnContactEnd(const eng::Contact& contact) override;
  static void Describe(eng::TypeBuilder<CollisionEvents>& t);
};
