// The trigger and contact relays: a layer test, then the bound event.
#include "missions/EventRelays.h"

#include "core/Utilities.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"

namespace {

// A contact's other side can be gone by the time the list of the step is read out.
bool Counts(uint32_t mask, const eng::Collider* other) {
  return other && Utilities::IsMaskContainsLayer(static_cast<int32_t>(mask), other->Owner().Layer());
}

void Relay(uint32_t mask, const eng::Collider* other, const eng::ui::Event& event) {
  if (Counts(mask, other)) event.Invoke();
}

template <class T>
void DescribeRelay(eng::TypeBuilder<T>& t) {
  t.Field("mask", &T::mask).Field("enter", &T::enter).Field("stay", &T::stay).Field("exit", &T::exit);
}

}  // namespace

void TriggerEvents::Describe(eng::TypeBuilder<TriggerEvents>& t) { DescribeRelay(t); }
void TriggerEvents::OnTriggerEnter(eng::Collider& other) { Relay(mask, &other, enter); }
void TriggerEvents::OnTriggerStay(eng::Collider& other) { Relay(mask, &other, stay); }
void TriggerEvents::OnTriggerExit(eng::Collider& other) { Relay(mask, &other, exit); }

void CollisionEvents::Describe(eng::TypeBuilder<CollisionEvents>& t) { DescribeRelay(t); }
void CollisionEvents::OnContactBegin(const eng::Contact& c) { Relay(mask, c.other.get(), enter); }
void CollisionEvents::OnContactStay(const eng::Contact& c) { Relay(mask, c.other.get(), stay); }
void CollisionEvents::OnContactEnd(const eng::Contact& c) { Relay(mask, c.other.get(), exit); }
