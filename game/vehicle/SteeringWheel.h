// The on-screen steering wheel: the player drags a wheel image round its centre to steer.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

/// Sits anywhere in the HUD; `steeringWheel` is the wheel image, whose object also carries a
/// CanvasGroup (its opacity) and a PointerEvents (the presses). Angles are in degrees, positive =
/// turned right. While the settings' wheel steering is on, the wheel's value is handed to the
/// player's car each frame through VehicleSettings::screenInput.wheel.
class SteeringWheel : public eng::Component {
  ENG_TYPE(SteeringWheel, eng::Component)
public:
  eng::Ref<eng::ui::Image> steeringWheel;
  float maxAngle = 500;              // the largest wheel angle either way
  float wheelFreeSpeed = 10;         // degrees per frame it turns back towards 0 when released
  float centerDeadZoneRadius = 5;    // screen pixels round the centre where dragging does nothing
  float defaultAlpha = 0.5f;         // opacity when idle
  float activeAlpha = 1;             // opacity while held
  bool Interactable = true;          // false: holding the wheel does not turn it

  // Run-time state, public so the HUD and tests can look at it.
  float wheelAngle = 0;
  float wheelTempAngle = 0;          // pointer angle of the previous frame
  float wheelNewAngle = 0;           // pointer angle of this frame
  bool isHold = false;
  eng::Vec2 wheelCenter{0, 0};       // screen pixels
  eng::Vec2 touchPos{0, 0};          // screen pixels

  /// wheelAngle / maxAngle in steps of 0.01 (halves rounded to even): -1 .. 1.
  float GetInput() const;
  /// wheelAngle rounded down.
  int32_t GetAngle() const;
  bool isPressed() const { return isHold; }

  /// Unsigned angle (0..180 degrees) between straight up and `p` - `center`; 0 on the centre.
  static float PointerAngle(eng::Vec2 p, eng::Vec2 center);

  /// One frame of the wheel's motion and look (called from OnFrame; public for tests).
  void Step();

  // Pointer handlers (bound to the image's PointerEvents at start).
  void PointerDown(eng::Vec2 position);
  void Drag(eng::Vec2 position);
  void Release();

  void OnStart() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<SteeringWheel>& t);

private:
  void RefreshCenter();
  void LogIfChanged();
  eng::Ref<eng::ui::CanvasGroup> group_;
  eng::Ref<eng::ui::RectBox> rect_;
  bool logged_ = false;
  float lastInput_ = 0;
  int32_t lastAngle_ = 0;
  bool lastHold_ = false;
  eng::SubscriptionSet pointerHandlers_;  // the wheel image's presses, dropped with the component
};
