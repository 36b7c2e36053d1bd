// The render components alive and enabled in a runtime, kept by their OnEnable / OnDisable so
// the renderer never walks the scene tree.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/particles.h"
#include "engine/render_components.h"
#include "engine/runtime.h"
#include "engine/surface_text.h"

namespace eng::render {

struct Registry {
  std::vector<MeshRenderer*> renderers;
  std::vector<Camera*> cameras;
  std::vector<Light*> lights;
  std::vector<Projector*> projectors;
  std::vector<SurfaceText*> surfaceTexts;
  std::vector<ParticleEmitter*> emitters;

  template <class T>
  static void Add(std::vector<T*>& list, T* c) {
    if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
  }
  template <class T>
  static void Remove(std::vector<T*>& list, T* c) {
    auto it = std::find(list.begin(), list.end(), c);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
  }
};

inline Registry& RegistryOf(Runtime& rt) { return rt.Single<Registry>(); }

}  // namespace eng::render
