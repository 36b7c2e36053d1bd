// The orbit camera that shows a car: it circles a target slowly on its own, one finger (or a mouse
// drag) turns it, two fingers (or the mouse wheel) change its distance.
#pragma once

#include "engine/input.h"
#include "engine/math.h"
#include "engine/scene_object.h"

/// On the camera object. Angles are degrees, times seconds, distances metres. After each frame's
/// updates, when `target` is set and the object has a camera, the object is placed at
/// target + Euler(pitch y, yaw x, 0) × (0, 0, −distance), looking at the target, easing towards
/// the target angles. Pointer input (UpdateCameraPosition) moves only the target angles and the
/// distance; it runs each frame by itself while `pointerEachFrame`, else only when a scene event
/// calls it (a gesture area's drag, say). A gesture holds off the automatic spin for `delay`
/// seconds from the last touch.
class MouseOrbitImproved : public eng::Component {
  ENG_TYPE(MouseOrbitImproved, eng::Component)
public:
  bool useTouch = true;
  bool autoRotate = true;
  eng::Ref<eng::SceneObject> target;  // the orbit centre
  float distance = 1.5f;              // orbit radius, not limited by pinching
  float xSpeed = 175, ySpeed = 75;    // degrees per pixel of finger movement, times 0.02
  float pinchSpeed = 0;               // zoom sensitivity: metres per 10 pixels of finger movement
  int yMinLimit = 10, yMaxLimit = 80; // pitch limits
  float spinSpeed = 10;               // automatic spin, degrees per second
  /// Whether the component reads the pointer itself every frame; false leaves it to scene events.
  bool pointerEachFrame = true;
  /// One step of the mouse wheel counts as this many pixels of finger spreading (up: closer).
  static constexpr float kWheelPixels = 40;
  static constexpr float kDelay = 5;  // seconds of manual control after the last gesture

  bool UseTouch() const { return useTouch; }
  void UseTouch(bool on) { useTouch = on; }
  bool AutoRotate() const { return autoRotate; }
  void AutoRotate(bool on) { autoRotate = on; }

  /// Reads this frame's touches (the mouse held counts as one finger, its wheel as a pinch) and
  /// moves the target angles or the distance; a gesture starts manual control.
  void UpdateCameraPosition();
  /// The same from a given input state (tests, tools).
  void UpdateCameraPosition(const eng::Input& input);
  /// Sets the target yaw (angle.x) and pitch (angle.y). A value more than 180° from the current
  /// target is first taken as (value + 360) mod 360, the remainder keeping the value's sign.
  void SetAngle(eng::Vec2 angle);

  /// The pitch target after one frame's rule: wrapped once into [−360, 360], clamped to the limits.
  static float ClampPitch(float pitch, float minLimit, float maxLimit);

  float Yaw() const { return x_; }
  float Pitch() const { return y_; }
  float TargetYaw() const { return targetX_; }
  float TargetPitch() const { return targetY_; }
  bool IsManualRotate() const { return isManualRotate_; }

  void OnStart() override;
  void OnFrame() override;
  void OnAfterFrame() override;
  static void Describe(eng::TypeBuilder<MouseOrbitImproved>& t);

private:
  void StartManualControl();

  float x_ = 0, y_ = 0;              // current yaw and pitch
  float targetX_ = 0, targetY_ = 0;  // where they ease to
  float lastDist_ = 0, curDist_ = 0; // finger spacing, pixels
  bool isManualRotate_ = false;
  double startTime_ = 0, endTime_ = 0;  // seconds since the scene loaded
  float delay_ = kDelay;
};
