// Which runtime has which physics world: components find theirs without making one.
#pragma once

#include "engine/physics.h"

namespace eng::physics_detail {

void Register(const Runtime& runtime, PhysicsWorld& world, PhysicsWorld::Impl& impl);
void Unregister(const PhysicsWorld& world);
/// Null when physics is not installed in that runtime.
PhysicsWorld* WorldOf(const Runtime& runtime);
PhysicsWorld::Impl* ImplOf(const Runtime& runtime);

}  // namespace eng::physics_detail
