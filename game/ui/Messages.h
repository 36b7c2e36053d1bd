// Short-lived message texts: one drifts up while it fades, one grows while it fades; each removes
// its own object at the end of its life.
#pragma once

#include "engine/math.h"
#include "engine/scene_object.h"

namespace eng::ui {
class RectBox;
class Text;
}  // namespace eng::ui

/// On a text's object, usually a fresh copy made to say one thing ("Saved to …", "+20 l"). At start
/// it puts its box at its parent's centre (local position and anchored position 0) and destroys
/// its object after `lifeTime` seconds; each frame it rises by `speed` canvas units a second and
/// its alpha falls by 1 a second, the text turning white at that alpha (below 0 counts as 0).
class FloatingMessages : public eng::Component {
  ENG_TYPE(FloatingMessages, eng::Component)
public:
  float speed = 100;    // canvas units per second, upwards
  float lifeTime = 2;   // seconds of game time until the object is destroyed

  float Alpha() const { return alpha_; }
  void OnStart() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<FloatingMessages>& t);

protected:
  /// Finds the text and box, centres the box and schedules the end; false when there is no text.
  bool Begin(const char* who);
  eng::ui::Text* text_ = nullptr;
  eng::ui::RectBox* rect_ = nullptr;
  float alpha_ = 1;
};

/// As FloatingMessages, but it stays in place: its scale grows by `speed` × frame time on every
/// axis, its alpha falls by half a unit a second (0 at the default two-second life) and the text
/// takes `color` at that alpha.
class ExpandingMessages : public FloatingMessages {
  ENG_TYPE(ExpandingMessages, FloatingMessages)
public:
  eng::Color color = eng::Color::White();

  void OnStart() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<ExpandingMessages>& t);
};
