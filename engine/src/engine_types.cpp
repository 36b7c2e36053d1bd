// The engine core's type registrations.
#include "engine/engine_types.h"

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/mesh.h"
#include "engine/path_follower.h"
#include "engine/shape_mesh.h"
#include "engine/ui.h"

namespace eng {
// UI and audio register their own types through one call each; the remaining engine types are
// listed singly, so a new one needs its line here.
void RegisterEngineTypes() {
  ui::RegisterTypes();
  RegisterAudioTypes();
  RegisterType<Mesh>();
  RegisterType<MeshFilter>();
  RegisterType<ShapeMesh>();
  RegisterType<WaypointPath>();
  RegisterType<PathFollower>();
  RegisterType<Animator>();
}
}  // namespace eng
