// The engine core's type registrations.
#include "engine/engine_types.h"

#include "engine/audio.h"
#include "engine/mesh.h"
#include "engine/ui.h"

namespace eng {
void RegisterEngineTypes() {
  ui::RegisterTypes();
  RegisterType<AudioSource>();
  RegisterType<Mesh>();
  RegisterType<MeshFilter>();
}
}  // namespace eng
