// The HUD's touch controls come up when the player touches or clicks the screen and fade away after a while of driving by keys or a gamepad.
#pragma once

#include "engine/scene_object.h"
#include "engine/ui.h"

/// When the touch controls are on screen, decided from what the player did each frame. A phone
/// (a touch screen seen, or an accelerometer) always shows them; elsewhere a touch or a click, or a
/// choice in the control settings, brings them up, and kHideAfterSeconds of driving by keys or a
/// gamepad with no finger on the screen takes them away. They start shown, so a newcomer sees them.
class TouchControlsRule {
public:
  static constexpr float kHideAfterSeconds = 5;

  /// What the player did in one frame.
  struct Frame {
    bool phone = false;       // the device is held in the hand
    bool touchBegan = false;  // a finger or the mouse's button went down on the screen
    bool touchHeld = false;   // a finger or the mouse's button is down
    bool keyDriving = false;  // keys or a gamepad steer, accelerate or brake
  };

  /// Takes one frame of `dt` seconds of game time; answers whether the controls are to show.
  bool Update(const Frame& f, float dt);
  /// The player picked a control type: the controls show, and the count of key driving restarts.
  void Reveal();
  bool Shown() const { return shown_; }

private:
  bool shown_ = true;
  float keyDrivingSeconds_ = 0;  // since the last touch or choice
};

/// On the HUD's touch-controls root (wheel, arrows, pedals, horn, gears): runs the rule above,
/// fades the root's canvas group in and out (taking no presses while out), tells the shared
/// driving settings whether the controls show (so the car hears them whenever they do) and shows
/// the one steering control the player chose (the wheel, the arrows, or neither for tilt).
class TouchControls : public eng::Component {
  ENG_TYPE(TouchControls, eng::Component)
public:
  eng::Ref<eng::ui::CanvasGroup> group;  // the fading group; its own object's when not set
  eng::Ref<eng::SceneObject> wheel;      // shown for the steering-wheel choice
  eng::Ref<eng::SceneObject> steerLeft, steerRight;  // shown for the arrow-buttons choice
  float fadeSeconds = 0.3f;  // real seconds from shown to gone and back

  /// Brings the controls up (the session calls it when the player confirms the control settings).
  void Reveal() { rule_.Reveal(); }
  bool Shown() const { return rule_.Shown(); }

  void OnStart() override;
  void OnFrame() override;
  void OnDisable() override;
  static void Describe(eng::TypeBuilder<TouchControls>& t);

private:
  void Apply(bool shown, float dt);
  TouchControlsRule rule_;
};
