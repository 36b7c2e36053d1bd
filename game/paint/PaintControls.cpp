// Paint mode's view buttons and colour buttons.
#include "paint/PaintControls.h"

#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "garage/CarTuningController.h"

// Turns button presses into effects elsewhere in the scene. A view text picks one of four stored
// angle pairs, which goes out through onCameraChanged, so no camera is referenced here. A colour
// press passes its index directly to the car tunings found in the scene.
void PaintCameraController::Describe(eng::TypeBuilder<PaintCameraController>& t) {
  t.Field("front", &PaintCameraController::front).Field("back", &PaintCameraController::back);
  t.Field("left", &PaintCameraController::left).Field("right", &PaintCameraController::right);
  t.Field("onCameraChanged", &PaintCameraController::onCameraChanged);
  t.Method("OnCameraChange", &PaintCameraController::OnCameraChange);
}

void PaintCameraController::OnCameraChange(std::string position) {
  const eng::Vec2* angles = position == "front" ? &front
                            : position == "back"  ? &back
                            : position == "right" ? &right
                            : position == "left"  ? &left
                                                  : nullptr;
  // With front at (10, 180) the event carries [10, 180]; an unmatched text leaves the pointer null
  // and raises nothing.
  if (angles) onCameraChanged.Invoke(eng::Json::array({angles->x, angles->y}));
}

void PaintButton::Describe(eng::TypeBuilder<PaintButton>& t) {
  t.Field("color", &PaintButton::color).Field("index", &PaintButton::index);
  t.Method("DoPaint", &PaintButton::DoPaint);
}

void PaintButton::DoPaint() {
  for (CarTuningController* tuning : World().FindAll<CarTuningController>()) tuning->SetCarColor(index);
}
