/// A 64-bit digest of the simulation's state, for telling whether two runs went exactly the same
/// way (the determinism test, replays later): the physics world, then every component that
/// carries simulation state of its own.
///
/// Floats go in as their exact bytes: a run that differs in the last bit of one speed gives
/// another value. The digest is only comparable between builds of the same code on the same kind
/// of machine; it says nothing about how far apart two states are.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/math.h"

namespace eng {

class Runtime;

/// Gathers state into a 64-bit value (FNV-1a over the bytes, in the order they are added).
/// Components add their own in Component::HashState, runtime systems in RuntimeSystem::HashState.
class StateHasher {
public:
  void Bytes(const void* data, size_t size);
  StateHasher& Add(float v) { return Word(std::bit_cast<uint32_t>(v)); }
  StateHasher& Add(double v) { return Word(std::bit_cast<uint64_t>(v)); }
  StateHasher& Add(bool v) { return Word(v ? 1u : 0u); }
  StateHasher& Add(int32_t v) { return Word(static_cast<uint32_t>(v)); }
  StateHasher& Add(uint32_t v) { return Word(v); }
  StateHasher& Add(int64_t v) { return Word(static_cast<uint64_t>(v)); }
  StateHasher& Add(uint64_t v) { return Word(v); }
  StateHasher& Add(Vec3 v) { return Add(v.x).Add(v.y).Add(v.z); }
  StateHasher& Add(Quat q) { return Add(q.x).Add(q.y).Add(q.z).Add(q.w); }
  /// A name or label; its length goes in first, so "ab"+"c" and "a"+"bc" differ.
  StateHasher& Add(std::string_view text);

  uint64_t Value() const { return value_; }
  /// Bytes added so far: zero when nothing had state to give.
  uint64_t Size() const { return size_; }

private:
  template <class W>
  StateHasher& Word(W w) {
    // Little-endian bytes whatever the machine, so the value does not depend on byte order.
    unsigned char bytes[sizeof(W)];
    for (size_t i = 0; i < sizeof(W); ++i) bytes[i] = static_cast<unsigned char>(w >> (8 * i));
    Bytes(bytes, sizeof(W));
    return *this;
  }
  uint64_t value_ = 14695981039346656037ull;  // the FNV-1a 64 offset basis
  uint64_t size_ = 0;
};

/// The digest of the runtime's simulation as it stands between two frames: its game time, fixed
/// steps taken and time scale, each installed
/// system's HashState in the order they were added (the physics world's bodies), then the
/// components of the active scene's roots and of the kept roots, depth first in child order, each
/// that gave anything under its object's path and type name. Inactive objects count too: their
/// state is what they wake up with.
uint64_t HashSimulationState(const Runtime& runtime);

}  // namespace eng
