// The one registration of the environment helpers' scene-facing types.
#include "world/EnvironmentTypes.h"

#include "engine/reflect_codec.h"
#include "world/DynamicMaterials.h"
#include "world/FigureAnimation.h"
#include "world/SceneSettings.h"
#include "world/TVImageChanger.h"
#include "world/WaterScript.h"
#include "world/WaterSplash.h"

// Hands the component types listed here to the engine's type table, one call for each. It keeps no
// state and tests nothing, so the list itself is the whole content. AnimatorSplineMove derives
// from the engine's PathFollower, one reason why the engine's own types must be registered first.
void RegisterEnvironmentTypes() {
  eng::RegisterType<WaterScript>();
  eng::RegisterType<WaterSplash>();
  eng::RegisterType<MovingTexture>();
  eng::RegisterType<DynamicMaterial>();
  eng::RegisterType<DynamicMaterials>();
  eng::RegisterType<DynamicShaderColors>();
  eng::RegisterType<EmitRenderer>();
  eng::RegisterType<TVImageChanger>();
  eng::RegisterType<RandomIdleAnimationController>();
  eng::RegisterType<AnimatorSplineMove>();
  eng::RegisterType<FigurePose>();
  eng::RegisterType<LayerCullDistances>();
  eng::RegisterType<ReflectionManager>();
  eng::RegisterType<GraphicQuality>();
  eng::RegisterType<ToggleShadows>();
  eng::RegisterType<ColliderDeletor>();
  eng::RegisterType<ScaleRandomizer>();
}
