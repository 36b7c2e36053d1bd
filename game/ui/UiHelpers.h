// Small UI helpers the screens are put together with: a pulsing image, bring-to-front, a random
// picture, an input field that enables its button, a button's scene event, enable/disable events.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/signal.h"
#include "engine/tween.h"
#include "engine/ui.h"

/// Pulses its object's scale between its own scale and that scale plus `scale`, one second each
/// way, forever, from its start. Pause stops it where it is; other code plays or pauses it again
/// through Pulse() or eng::tween::PlayAll / PauseAll on the object.
class GuiDoScale : public eng::Component {
  ENG_TYPE(GuiDoScale, eng::Component)
public:
  eng::Vec3 scale{0.1f, 0.1f, 0};  // added to the scale at the peak of each pulse

  static constexpr float kLegSeconds = 1;

  void Pause();
  /// The pulse, made (playing) on first use: at start, or earlier by whoever drives it.
  eng::tween::TweenHandle Pulse();

  void OnStart() override;
  /// Back at the scale it pulsed from: a screen that outlives the pulse keeps its layout.
  void OnDestroyed() override;
  static void Describe(eng::TypeBuilder<GuiDoScale>& t);

private:
  eng::tween::TweenHandle pulse_;
  eng::Vec3 base_ = eng::Vec3::One();
  bool made_ = false;
};

/// Moves its object to the end of its siblings each time it is enabled, so it draws on top. The
/// move waits for the end of the frame's updates: enabled while its parent's children are being
/// walked (the parent switched on), moving at once would make the walk skip a sibling.
class BringToTop : public eng::Component {
  ENG_TYPE(BringToTop, eng::Component)
public:
  void OnEnable() override;
  void OnAfterFrame() override;
  static void Describe(eng::TypeBuilder<BringToTop>& t);

private:
  bool pending_ = false;
};

/// Shows one of `images` (sprite resource paths), picked uniformly at random, on the Image of its
/// object each time it is enabled; an empty list leaves the image as it is.
class RandomImage : public eng::Component {
  ENG_TYPE(RandomImage, eng::Component)
public:
  std::vector<std::string> images;

  void OnEnable() override;
  static void Describe(eng::TypeBuilder<RandomImage>& t);

private:
  std::mt19937 random_ = eng::NewRandomStream();
};

/// On an InputField's object: `button` takes presses exactly while the field holds some text.
class InputFieldController : public eng::Component {
  ENG_TYPE(InputFieldController, eng::Component)
public:
  eng::Ref<eng::ui::Button> button;

  void OnTextChanged(const std::string& text);
  void OnStart() override;
  static void Describe(eng::TypeBuilder<InputFieldController>& t);

private:
  eng::Subscription changed_;
};

/// On a Button's object: raises `onClick` on each click, however many times it is enabled.
class ButtonEvent : public eng::Component {
  ENG_TYPE(ButtonEvent, eng::Component)
public:
  eng::ui::Event onClick;

  void OnEnable() override;
  static void Describe(eng::TypeBuilder<ButtonEvent>& t);

private:
  eng::Subscription click_;
};

/// Raises `onEnabled` each time it is enabled and `onDisabled` each time it is disabled.
class ObjectEvents : public eng::Component {
  ENG_TYPE(ObjectEvents, eng::Component)
public:
  eng::ui::Event onEnabled;
  eng::ui::Event onDisabled;

  void OnEnable() override;
  void OnDisable() override;
  static void Describe(eng::TypeBuilder<ObjectEvents>& t);
};
