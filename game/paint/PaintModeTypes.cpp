// The one registration of paint mode's scene types.
#include "engine/reflect_codec.h"
#include "paint/BrushUnlock.h"
#include "paint/PaintControls.h"
#include "paint/PaintController.h"
#include "paint/PaintSettings.h"
#include "paint/PaintToolbar.h"

// Makes paint mode's component and asset types known to the engine's type registry in one call; a
// new scene type of this mode needs its own line here.
void RegisterPaintModeTypes() {
  eng::RegisterType<PaintSettings>();
  eng::RegisterType<BrushButton>();
  eng::RegisterType<PaintController>();
  eng::RegisterType<BrushHolder>();
  eng::RegisterType<BrushUnlockController>();
  eng::RegisterType<PaintCameraController>();
  eng::RegisterType<PaintButton>();
  eng::RegisterType<PaintRenderer>();
  eng::RegisterType<PaintToolbar>();
}
