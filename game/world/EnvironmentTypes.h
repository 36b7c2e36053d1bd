// The one registration of the environment helpers' scene-facing types.
#pragma once

/// Registers water, moving textures, dynamic materials, screens, figures and the scene settings
/// helpers with the type table (after the engine's own types).
void RegisterEnvironmentTypes();
