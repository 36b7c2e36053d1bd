// The rear-view mirror of the driving HUD: a second camera behind the player's car looking back,
// drawn small into a texture that a mirror frame at the top of the HUD shows.
#pragma once

#include <memory>

#include "engine/math.h"
#include "engine/scene_object.h"
#include "engine/texture.h"
#include "engine/ui.h"

namespace eng {
class Camera;
}

/// On the level's main object, beside the session, whose car it follows. At start it makes the
/// mirror's texture (textureWidth × textureHeight pixels, kept small: a mirror is a few hundred
/// pixels of the screen), points `mirrorCamera` at it and shows it in `view`; the camera's own
/// fields (view distance, no shadows, the mirroring by CameraInverter) are scene data. After each
/// frame's updates the camera stands `behind` metres behind the car's rear (its box collider's back
/// face, else its origin) at `height` above the car's origin, looking back, tilted `pitch` degrees
/// down. The player's setting "RearMirror" (on unless stored off) says whether it shows; while it
/// does not, or while there is no car, the camera is switched off and costs nothing.
class RearMirror : public eng::Component {
  ENG_TYPE(RearMirror, eng::Component)
public:
  static constexpr const char* REAR_MIRROR_PREF = "RearMirror";

  eng::Ref<eng::SceneObject> mirrorCamera;  // an object with a Camera (and a CameraInverter)
  eng::Ref<eng::ui::RawImage> view;         // shows the mirror's picture
  eng::Ref<eng::SceneObject> frame;         // the mirror on the HUD, shown while it is on
  int textureWidth = 256, textureHeight = 80;  // pixels, each capped at kMaxTextureSide
  float height = 1.25f;  // m above the car's origin
  float behind = 0.15f;  // m behind the car's rear
  float pitch = 3;       // degrees down
  static constexpr int kMaxTextureSide = 1024;

  /// The stored setting (default on).
  static bool IsOn();
  /// Shows or hides the mirror and stores the choice.
  void SetOn(bool on);
  /// The HUD's mirror button: switches it.
  void OnBtnMirror() { SetOn(!on_); }
  bool On() const { return on_; }
  const eng::RenderTexture* Picture() const { return picture_.get(); }

  void OnStart() override;
  void OnAfterFrame() override;
  static void Describe(eng::TypeBuilder<RearMirror>& t);

private:
  /// Switches the camera and the frame to what the setting and the car allow.
  void Apply(bool haveCar);
  const eng::SceneObject* Car() const;  // the session's car, null before it is spawned
  std::unique_ptr<eng::RenderTexture> picture_;
  bool on_ = true;
  bool cameraShown_ = false;
};
