// The one call the garage screen makes into the parts tuning, kept apart so the garage's own
// colour types and the parts tuning's never meet in one file.
#pragma once

namespace eng {
class SceneObject;
class Runtime;
}  // namespace eng

/// Hands the shown car to the scene's garage-mode parts tuning, when the scene has one.
void ShowPartsTuningFor(eng::Runtime& world, eng::SceneObject& car);
