/// Enters the engine core's components and assets in the type table (widgets, sound sources,
/// meshes). Engine parts with their own library register theirs when installed.
#pragma once

namespace eng {
void RegisterEngineTypes();
}
