// The material in one slot of a mesh renderer, for the helpers that change or read one slot.
#pragma once

#include <string_view>

#include "engine/render_components.h"

/// The material at `index` of `renderer`: its shared material when `shared`, else the renderer's
/// own copy (made on first use, owned by the renderer, valid while it lives). Null, with a warning
/// naming `who`, when there is no renderer or no such slot (a renderer without materials still
/// has slot 0).
eng::Material* MaterialSlot(eng::MeshRenderer* renderer, int index, bool shared, std::string_view who);
