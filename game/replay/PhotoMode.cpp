// Photo mode: the HUD hidden, the chasing camera let go, the free camera and the lens applied
// after each frame's own updates (the day cycle sets the lights in its frame call).
#include "replay/PhotoMode.h"

#include <algorithm>

#include "engine/controls.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "flow/GameController3.h"
#include "ui/NativeShare.h"
#include "vehicle/CarController.h"
#include "vehicle/VehicleCamera.h"

namespace {
// Lets the player frame a picture of the paused game and puts everything back afterwards. Entering
// hides the canvas's other children, stops the chasing camera and stores the field of view, the
// ambient level and the intensity of the lights it finds; leaving writes those stored values back.
// In between, OnFrame only moves the orbit, while OnAfterFrame hides what has reappeared and
// writes pose, lens and lighting through ApplyLens. Exposure scales the stored lighting, so it
// must be stored before ApplyLens first runs.
GameController3* SessionOf(const eng::Component& c) { return c.Owner().Get<GameController3>(); }
}  // namespace

// Prefers the camera that sits beside the chasing component and falls back to the world's main
// one. The result can still be null, so callers check it.
eng::Camera* PhotoMode::ViewCamera() const {
  GameController3* session = SessionOf(*this);
  VehicleCamera* chase = session ? session->cameraController.get() : nullptr;
  if (chase)
    if (eng::Camera* c = chase->Owner().Get<eng::Camera>()) return c;
  return eng::Camera::Main(World());
}

eng::SceneObject* PhotoMode::Car() const {
  GameController3* session = SessionOf(*this);
  CarController* car = session ? session->carController() : nullptr;
  return car ? &car->Owner() : nullptr;
}

// With a slider the angle is held to 20 to 100, so 120 gives 100; without one it stays as it was
// on entry.
float PhotoMode::FieldOfView() const {
  const eng::ui::Slider* s = fovSlider.get();
  return s ? std::clamp(s->value, 20.0f, 100.0f) : savedFov_;
}

float PhotoMode::Exposure() const {
  const eng::ui::Slider* s = exposureSlider.get();
  return s ? std::clamp(s->value, 0.25f, 3.0f) : 1.0f;
}

void PhotoMode::OnBtnPhotoMode() {
  GameController3* session = SessionOf(*this);
  if (active_ || !session || !session->isPause) return;  // only over the frozen game
  // Both are looked up before anything is changed, so a refused entry leaves nothing to undo.
  eng::Camera* cam = ViewCamera();
  eng::SceneObject* car = Car();
  if (!cam || !car) {
    eng::log::Warning("PhotoMode on " + Owner().Path() + ": no camera or no car to photograph");
    return;
  }
  active_ = true;
  hidden_.clear();
  if (eng::SceneObject* c = canvas.get())
    for (const auto& child : c->Children())
      if (child.get() != panel.get() && child->ActiveSelf()) {
        // Only children that were active are listed, so leaving does not show objects that were
        // already hidden.
        hidden_.push_back({eng::Ref<eng::SceneObject>(child.get()), true});
        child->SetActive(false);
      }
  if (eng::SceneObject* p = pauseMenu.get()) p->SetActive(false);
  if (VehicleCamera* chase = session->cameraController.get()) {
    chaseWasEnabled_ = chase->Enabled();
    chase->SetEnabled(false);
  }
  // Saved before the slider moves: FieldOfView falls back to it and the exit restores it.
  savedFov_ = cam->fieldOfView;
  if (eng::ui::Slider* s = fovSlider.get()) s->SetValue(savedFov_);
  if (eng::ui::Slider* s = exposureSlider.get()) s->SetValue(1);
  // The orbit starts where the chasing camera stood.
  const eng::Vec3 d = cam->Owner().Position() - car->Position();
  orbit_ = replay::FreeOrbit{};
  orbit_.radius = radius;
  // std::clamp needs radius to be at least 1.5 here. A camera 20 m away with a radius of 15 starts
  // at 15.
  orbit_.distance = std::clamp(d.Length(), 1.5f, radius);
  orbit_.yaw = std::atan2(-d.x, -d.z) * 57.2957795f;
  // Height over distance gives the pitch: an offset of (0, 3, -4) has length 5, so yaw is 0 and
  // pitch is asin(0.6), about 36.9 degrees. The 0.001 floor avoids a division by zero when camera
  // and car coincide.
  orbit_.pitch = std::asin(std::clamp(d.y / std::max(d.Length(), 0.001f), -1.0f, 1.0f)) * 57.2957795f;
  orbit_.prevMouse_ = World().Single<eng::Input>().MousePosition();
  lights_.clear();
  for (eng::Light* l : World().FindAll<eng::Light>()) lights_.push_back({eng::Ref<eng::Light>(l), l->intensity});
  ambient_ = World().Single<eng::RenderSettings>().ambientIntensity;
  if (eng::SceneObject* p = panel.get()) p->SetActive(true);
  ApplyLens();
}

void PhotoMode::OnBtnExitPhotoMode() {
  if (!active_) return;
  active_ = false;
  for (const Lit& l : lights_)
    if (eng::Light* light = l.light.get()) light->intensity = l.intensity;
  World().Single<eng::RenderSettings>().ambientIntensity = ambient_;
  if (eng::Camera* cam = ViewCamera()) cam->fieldOfView = savedFov_;
  if (GameController3* session = SessionOf(*this))
    if (VehicleCamera* chase = session->cameraController.get()) chase->SetEnabled(chaseWasEnabled_);
  if (eng::SceneObject* p = panel.get()) p->SetActive(false);
  // An object hidden again by OnAfterFrame is listed more than once, each time as active, so the
  // repeats agree.
  for (const Hidden& h : hidden_)
    if (eng::SceneObject* o = h.object.get()) o->SetActive(h.wasActive);
  hidden_.clear();
  if (eng::SceneObject* p = pauseMenu.get()) p->SetActive(true);
}

void PhotoMode::OnBtnCapture() {
  if (!active_) return;
  if (NativeShare* s = share.get()) s->Share();
  else eng::log::Warning("PhotoMode on " + Owner().Path() + ": no NativeShare to take the picture");
}

void PhotoMode::OnFrame() {
  if (!active_) return;
  // The game is frozen: the camera moves in real time.
  eng::Runtime& rt = World();
  orbit_.Update(rt.Single<eng::Input>(), rt.Single<eng::Controls>(), rt.Time().unscaledDeltaTime);
}

void PhotoMode::OnAfterFrame() {
  if (!active_) return;
  // The session shows some of its buttons by the car's state every frame (the reset button while
  // it stands): they stay hidden until photo mode ends. The share's pop-up may come and go.
  const eng::SceneObject* popup = share ? share->popup.get() : nullptr;
  if (eng::SceneObject* c = canvas.get())
    for (const auto& child : c->Children())
      if (child.get() != panel.get() && child.get() != popup && child->ActiveSelf()) {
        hidden_.push_back({eng::Ref<eng::SceneObject>(child.get()), true});
        child->SetActive(false);
      }
  ApplyLens();
}

void PhotoMode::ApplyLens() {
  eng::Camera* cam = ViewCamera();
  eng::SceneObject* car = Car();
  if (!cam || !car) return;
  const eng::Vec3 target = car->Position();
  cam->Owner().SetPosition(orbit_.Position(target));
  cam->Owner().SetRotation(orbit_.Rotation(target));
  cam->fieldOfView = FieldOfView();
  const float e = Exposure();
  // Scaled from the stored intensity, not the current one, so frames do not compound: 0.8 at
  // exposure 1.5 is 1.2 however often this runs.
  for (const Lit& l : lights_)
    if (eng::Light* light = l.light.get()) light->intensity = l.intensity * e;
  World().Single<eng::RenderSettings>().ambientIntensity = ambient_ * e;
}

// Disabling the component in the middle of a photo must still restore lights, HUD and camera;
// outside photo mode the call returns at once.
void PhotoMode::OnDisable() { OnBtnExitPhotoMode(); }

void PhotoMode::Describe(eng::TypeBuilder<PhotoMode>& t) {
  t.Field("canvas", &PhotoMode::canvas).Field("panel", &PhotoMode::panel).Field("pauseMenu", &PhotoMode::pauseMenu);
  t.Field("fovSlider", &PhotoMode::fovSlider).Field("exposureSlider", &PhotoMode::exposureSlider);
  t.Field("share", &PhotoMode::share).Field("radius", &PhotoMode::radius);
  t.Method("OnBtnPhotoMode", &PhotoMode::OnBtnPhotoMode).Method("OnBtnExitPhotoMode", &PhotoMode::OnBtnExitPhotoMode);
  t.Method("OnBtnCapture", &PhotoMode::OnBtnCapture).Method("Active", &PhotoMode::Active);
  t.Method("FieldOfView", &PhotoMode::FieldOfView).Method("Exposure", &PhotoMode::Exposure);
}
