// Photo mode, from the pause menu: the game stays frozen, the HUD goes, and a free camera flies
// round the car within a radius, with field-of-view and exposure sliders and a capture that is
// saved and shared as the pause menu's pictures are.
#pragma once

#include <vector>

#include "engine/render_components.h"
#include "engine/scene_object.h"
#include "replay/FreeCamera.h"

namespace eng {
namespace ui {
class Slider;
class Text;
}  // namespace ui
}  // namespace eng
class NativeShare;

/// On a level's main object, beside the session. Works only while the session is paused.
class PhotoMode : public eng::Component {
  ENG_TYPE(PhotoMode, eng::Component)
public:
  eng::Ref<eng::SceneObject> canvas;       // the HUD's canvas: its other children are hidden
  eng::Ref<eng::SceneObject> panel;        // the photo controls, a child of the canvas
  eng::Ref<eng::SceneObject> pauseMenu;    // hidden while photographing, shown again after
  eng::Ref<eng::ui::Slider> fovSlider;     // degrees of vertical view
  eng::Ref<eng::ui::Slider> exposureSlider;  // light scale, 1 as the scene is lit
  eng::Ref<NativeShare> share;             // takes the picture (hiding the panel while it does)
  float radius = 15;                       // metres the camera may go from the car

  void OnBtnPhotoMode();
  void OnBtnExitPhotoMode();
  /// The picture, without the panel.
  void OnBtnCapture();
  bool Active() const { return active_; }
  /// The camera's pose and lens while photographing (the console and tests read them).
  float FieldOfView() const;
  float Exposure() const;

  void OnFrame() override;
  void OnAfterFrame() override;
  void OnDisable() override;
  static void Describe(eng::TypeBuilder<PhotoMode>& t);

private:
  struct Hidden {
    eng::Ref<eng::SceneObject> object;
    bool wasActive = false;
  };
  struct Lit {
    eng::Ref<eng::Light> light;
    float intensity = 0;
  };
  eng::Camera* ViewCamera() const;
  eng::SceneObject* Car() const;
  void ApplyLens();

  bool active_ = false;
  replay::FreeOrbit orbit_;
  std::vector<Hidden> hidden_;
  std::vector<Lit> lights_;
  float ambient_ = 1, savedFov_ = 60;
  bool chaseWasEnabled_ = true;
};
