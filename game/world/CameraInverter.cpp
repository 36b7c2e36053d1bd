// The mirroring camera: a scaled projection and inverted face culling around one camera's draw.
#include "world/CameraInverter.h"

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/render_components.h"
#include "engine/render_math.h"

void CameraInverter::Describe(eng::TypeBuilder<CameraInverter>& t) {
  t.Field("invertVector", &CameraInverter::invertVector);
}

eng::Camera* CameraInverter::Camera() const { return Owner().Get<eng::Camera>(); }

void CameraInverter::OnStart() {
  if (!Camera()) eng::log::Warning("CameraInverter on " + Owner().Path() + ": no camera on its object; nothing is mirrored");
}

void CameraInverter::OnAfterFrame() {
  eng::Camera* camera = Camera();
  if (!camera) return;
  // The camera's own projection is taken afresh each frame (not once at start), so a window that
  // changes shape or a camera whose view distance is set later still mirrors the right picture.
  camera->ResetProjectionMatrix();
  camera->SetProjectionMatrix(camera->ProjectionMatrix() * eng::Matrix4::Scale(invertVector));
  // Inverted culling only for a scale that flips: with (1, 1, 1) the camera draws as it would
  // without us, instead of showing the insides of everything.
  camera->invertCulling = Mirrors(invertVector);
  applied_ = true;
}

void CameraInverter::OnDisable() {
  if (!applied_) return;
  if (eng::Camera* camera = Camera()) {
    camera->ResetProjectionMatrix();
    camera->invertCulling = false;
  }
  applied_ = false;
}
