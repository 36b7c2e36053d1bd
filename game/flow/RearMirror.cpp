// The rear-view mirror: its texture, its camera behind the car, and the player's setting.
#include "flow/RearMirror.h"

#include <algorithm>

#include "core/ExtendedPrefs.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/render_components.h"
#include "flow/GameController3.h"
#include "world/WallClip.h"

// Draws the view behind the player's car into a texture created here and shown on the HUD. OnStart
// reads the stored setting and hands the texture to the camera and the image widget. From then on
// OnAfterFrame compares setting, texture and car with what Apply last switched, calls Apply only
// on a difference, and then places the camera by the car's drawn pose. Without a camera there is
// no texture, and that alone keeps the mirror hidden.
void RearMirror::Describe(eng::TypeBuilder<RearMirror>& t) {
  t.Field("mirrorCamera", &RearMirror::mirrorCamera).Field("view", &RearMirror::view).Field("frame", &RearMirror::frame);
  t.Field("textureWidth", &RearMirror::textureWidth).Field("textureHeight", &RearMirror::textureHeight);
  t.Field("height", &RearMirror::height).Field("behind", &RearMirror::behind).Field("pitch", &RearMirror::pitch);
  t.Method("OnBtnMirror", &RearMirror::OnBtnMirror).Method("SetOn", &RearMirror::SetOn);
}

bool RearMirror::IsOn() { return ExtendedPrefs::GetBool(REAR_MIRROR_PREF, true); }

void RearMirror::SetOn(bool on) {
  on_ = on;
  ExtendedPrefs::SetBool(REAR_MIRROR_PREF, on);
  Apply(Car() != nullptr);
}

const eng::SceneObject* RearMirror::Car() const {
  const GameController3* session = Owner().Get<GameController3>();
  return session ? session->GetPlayerCar() : nullptr;
}

void RearMirror::OnStart() {
  on_ = IsOn();
  eng::Camera* camera = mirrorCamera ? mirrorCamera->Get<eng::Camera>() : nullptr;
  if (!camera) {
    eng::log::Warning("RearMirror on " + Owner().Path() + ": no mirror camera; the mirror stays hidden");
  } else {
    const int w = std::clamp(textureWidth, 1, kMaxTextureSide), h = std::clamp(textureHeight, 1, kMaxTextureSide);
    picture_ = std::make_unique<eng::RenderTexture>(w, h);
    camera->targetTexture = picture_.get();
  }
  // With no camera picture_ is still null, so the image is left without a texture.
  if (eng::ui::RawImage* image = view.get()) image->textureObject = picture_.get();
  Apply(false);
}

void RearMirror::Apply(bool haveCar) {
  const bool show = on_ && picture_ && haveCar;
  if (eng::SceneObject* cam = mirrorCamera.get()) cam->SetActive(show);
  if (eng::SceneObject* f = frame.get()) f->SetActive(show);
  cameraShown_ = show;
}

void RearMirror::OnAfterFrame() {
  const eng::SceneObject* car = Car();
  // Catches a car that has appeared or gone since the last frame without switching the objects
  // each time.
  if ((on_ && picture_ && car) != cameraShown_) Apply(car != nullptr);
  // Past this line car, picture_ and mirrorCamera are all set.
  if (!cameraShown_) return;
  float rear = 0;
  // A box centred at z 0.1 and 4.4 long has its back face at 0.1 - 2.2 = -2.1; with behind at 0.15
  // the camera stands at z -2.25.
  if (const eng::BoxCollider* box = car->Get<eng::BoxCollider>()) rear = box->center.z - box->size.z / 2;
  const eng::Quat carRotation = world::DrawnRotation(*car);
  const eng::Vec3 spot = world::DrawnPosition(*car) + carRotation * eng::Vec3{0, height, rear - behind};
  mirrorCamera->SetPosition(spot);
  mirrorCamera->SetRotation(carRotation * eng::Quat::FromEuler({pitch, 180, 0}));
}
