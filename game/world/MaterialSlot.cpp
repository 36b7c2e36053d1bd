// The material in one slot of a mesh renderer, with the misuse logged by the caller's name.
#include "world/MaterialSlot.h"

#include <algorithm>
#include <string>

#include "engine/log.h"

eng::Material* MaterialSlot(eng::MeshRenderer* renderer, int index, bool shared, std::string_view who) {
  if (!renderer) {
    eng::log::Warning(std::string(who) + ": no mesh renderer");
    return nullptr;
  }
  const size_t slots = std::max<size_t>(1, renderer->SharedMaterials().size());
  if (index < 0 || static_cast<size_t>(index) >= slots) {
    eng::log::Warning(std::string(who) + " on " + renderer->Owner().Path() + ": no material slot " + std::to_string(index) +
                      " (the renderer has " + std::to_string(slots) + ")");
    return nullptr;
  }
  if (shared) return renderer->SharedMaterials().empty() ? nullptr : renderer->SharedMaterials()[index].get();
  return renderer->Materials()[index];
}
