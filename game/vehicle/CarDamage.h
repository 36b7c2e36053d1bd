// A car's body damage: dents pressed into its meshes by impacts, kept so a repair can undo them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "engine/mesh.h"
#include "engine/scene_object.h"

/// How impacts dent a car (the controller's scene fields).
struct DentSettings {
  float radius = 0.7f;           // m around the impact point
  float maxDeformation = 0.25f;  // m any vertex may move from where it was made
};

/// The meshes a car dents and what they looked like before. Held by the car's controller; the
/// meshes are the controller's authored list plus those its body parts hand over by message.
class CarDamage {
public:
  /// Pushes the vertices within the radius of `point` (world) along `inward` by up to `depth` m,
  /// falling off with distance, each held to maxDeformation from where it was made. A mesh shared
  /// with other objects is copied on its first dent.
  void Dent(const std::vector<eng::Ref<eng::MeshFilter>>& authored, const DentSettings& settings, eng::Vec3 point,
            eng::Vec3 inward, float depth);
  /// Puts every dented mesh back as it was made.
  void Repair();

  // The handover of part meshes: announced by length, given one by one, put in effect together.
  void BeginParts(int32_t length);
  void AddPart(eng::Ref<eng::MeshFilter> mesh);
  void ClearGivenParts() { givenParts_.clear(); }
  void UseGivenParts() { partMeshes_ = givenParts_; }

private:
  struct Dented {
    eng::Ref<eng::MeshFilter> filter;
    eng::Mesh* mesh = nullptr;  // the filter's own copy
    std::vector<eng::Vec3> original;
  };
  Dented* DentedOf(eng::MeshFilter& filter);

  std::vector<eng::Ref<eng::MeshFilter>> givenParts_;  // being handed over by the messages
  std::vector<eng::Ref<eng::MeshFilter>> partMeshes_;  // in effect
  std::vector<Dented> dented_;
};
