// The simulation digest: the hasher itself, and the walk over systems and scene objects.
#include "engine/state_hash.h"

#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace eng {

namespace {

constexpr uint64_t kFnvPrime = 1099511628211ull;

void HashObject(const SceneObject& object, StateHasher& out) {
  for (const auto& component : object.Components()) {
    // A separate hasher per component shows whether it wrote anything before its path and type
    // name reach `out`, so a component without simulation state leaves the digest unchanged.
    StateHasher own;
    component->HashState(own);
    if (own.Size() == 0) continue;  // nothing of the simulation lives here
    out.Add(object.Path()).Add(std::string_view(component->Type().name)).Add(own.Value());
  }
  for (const auto& child : object.Children()) HashObject(*child, out);
}

}  // namespace

void StateHasher::Bytes(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  // FNV-1a order: xor, then multiply, wrapping modulo 2^64. Reading through unsigned char keeps
  // bytes above 127 from sign-extending into the high bits.
  for (size_t i = 0; i < size; ++i) value_ = (value_ ^ p[i]) * kFnvPrime;
  size_ += size;
}

StateHasher& StateHasher::Add(std::string_view text) {
  // The length goes first so that adjacent texts cannot run together: "ab", "c" and "a", "bc"
  // would otherwise feed identical bytes.
  Add(static_cast<uint64_t>(text.size()));
  Bytes(text.data(), text.size());
  return *this;
}

uint64_t HashSimulationState(const Runtime& runtime) {
  StateHasher h;
  const FrameTime& t = runtime.Time();
  h.Add(t.time).Add(t.fixedTime).Add(t.fixedStepCount).Add(t.timeScale).Add(t.fixedDeltaTime);
  // Order counts: the same systems or roots visited in another sequence give a different digest.
  for (const RuntimeSystem* system : runtime.Systems()) system->HashState(h);
  for (const SceneObject* root : runtime.Roots()) HashObject(*root, h);
  return h.Value();
}

}  // namespace eng
