// Render components: mesh renderers and their material copies, cameras, lights, projectors,
// the post effect, and the scene's render settings.
#include <algorithm>
#include <cmath>

#include "engine/input.h"
#include "engine/reflect_codec.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "registry.h"

namespace eng {

// Each parent's matrix is multiplied on the left, so a point passes through the object's own
// transform first and the root's last. The result is computed afresh on each call by walking the
// whole parent chain.
Matrix4 LocalToWorldMatrix(const SceneObject& object) {
  Matrix4 m = Matrix4::TRS(object.LocalPosition(), object.LocalRotation(), object.LocalScale());
  for (const SceneObject* p = object.Parent(); p; p = p->Parent())
    m = Matrix4::TRS(p->LocalPosition(), p->LocalRotation(), p->LocalScale()) * m;
  return m;
}

// ---- mesh renderer ------------------------------------------------------------------------------

Json Codec<detail::MaterialInstances>::Write(const detail::MaterialInstances&) { return nullptr; }
// Accepts only the null that Write produces, so written data reads back while material copies
// cannot be supplied from data.
bool Codec<detail::MaterialInstances>::Read(const Json& j, detail::MaterialInstances&, const ReadContext&, std::string& err) {
  if (j.is_null()) return true;
  err = "set in code only";
  return false;
}

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
  // The copies are copied after the list that may point at them.
  t.Field("materials", &MeshRenderer::materials_).Field("materialInstances", &MeshRenderer::instances_);
  t.Field("castShadows", &MeshRenderer::castShadows).Field("receiveShadows", &MeshRenderer::receiveShadows);
}

// Changes slot 0 only and leaves any private copy in instances_. OwnSlot then sees that the slot
// no longer points at that copy and makes a new one from m.
void MeshRenderer::SetSharedMaterial(eng::Material* m) {
  if (materials_.empty()) materials_.emplace_back();
  materials_[0] = m;
}

// Returns a material that belongs to this renderer alone, copying the shared one on first use.
// Both lists grow to reach the slot: asking for slot 2 of a one-entry list makes it three long,
// with slot 1 left empty.
eng::Material* MeshRenderer::OwnSlot(size_t slot) {
  if (materials_.size() <= slot) materials_.resize(slot + 1);
  if (instances_.made.size() <= slot) {
    instances_.made.resize(slot + 1);
    instances_.inherited.resize(slot + 1, false);
  }
  std::shared_ptr<eng::Material>& made = instances_.made[slot];
  // The existing copy is reused only if this renderer made it and the slot still shows it. An
  // inherited copy is shared with another renderer, and changing it would alter both.
  if (made && !instances_.inherited[slot] && materials_[slot].get() == made.get()) return made.get();
  // The slot shows a shared material (or one this renderer's original made): copy it.
  const eng::Material* from = materials_[slot].get();
  std::shared_ptr<eng::Material> copy;
  if (from) {
    copy = std::shared_ptr<eng::Material>(from->Copy().release());
  } else {
    // An empty slot has nothing to copy, so it gets a fresh "Standard" material and the caller
    // never receives null.
    copy = std::make_shared<eng::Material>("Standard");
    copy->name = "Default (Instance)";
  }
  // This may release the last hold on the old copy, which can be the very material from points at.
  // It therefore has to come after from->Copy().
  made = std::move(copy);
  instances_.inherited[slot] = false;
  materials_[slot] = made.get();
  return made.get();
}

void MeshRenderer::OnEnable() { render::Registry::Add(render::RegistryOf(World()).renderers, this); }
// Clears visible_ as well, so a renderer taken off the list does not keep the visibility of its
// last drawn frame.
void MeshRenderer::OnDisable() {
  render::Registry::Remove(render::RegistryOf(World()).renderers, this);
  visible_ = false;
}

// Even a caller that only reads the material splits slot 0 off from the shared one, so changes
// made to the shared material afterwards no longer reach this renderer.
eng::Material* MeshRenderer::Material() { return OwnSlot(0); }

// Gives every slot its own copy. The count is at least 1, so a renderer with an empty list comes
// back with one default material.
std::vector<eng::Material*> MeshRenderer::Materials() {
  std::vector<eng::Material*> out;
  const size_t n = std::max<size_t>(1, materials_.size());
  for (size_t i = 0; i < n; ++i) out.push_back(OwnSlot(i));
  return out;
}

// Without a mesh, or with one that has no vertices, the bounds shrink to a point at the owner's
// position. Otherwise the mesh's local box is computed on each call and carried into world space,
// parents included.
Bounds MeshRenderer::WorldBounds() const {
  const MeshFilter* f = Owner().Get<MeshFilter>();
  const Mesh* mesh = f ? f->mesh.get() : nullptr;
  if (!mesh || mesh->positions.empty()) {
    const Vec3 p = Owner().Position();
    return {p, p};
  }
  return TransformBounds(mesh->ComputeBounds(), LocalToWorldMatrix(Owner()));
}

// ---- camera ---------------------------------------------------------------------------------------

void ViewportRect::Describe(TypeBuilder<ViewportRect>& t) {
  t.Field("x", &ViewportRect::x).Field("y", &ViewportRect::y);
  t.Field("width", &ViewportRect::width).Field("height", &ViewportRect::height);
}

void Camera::Describe(TypeBuilder<Camera>& t) {
  t.Field("fieldOfView", &Camera::fieldOfView).Field("nearClipPlane", &Camera::nearClipPlane);
  t.Field("farClipPlane", &Camera::farClipPlane).Field("orthographic", &Camera::orthographic);
  t.Field("orthographicSize", &Camera::orthographicSize).Field("clearFlags", &Camera::clearFlags);
  t.Field("backgroundColor", &Camera::backgroundColor).Field("cullingMask", &Camera::cullingMask);
  t.Field("layerCullDistances", &Camera::layerCullDistances).Field("depth", &Camera::depth);
  t.Field("rect", &Camera::rect).Field("targetTexture", &Camera::targetTexture);
  t.Field("invertCulling", &Camera::invertCulling).Field("renderShadows", &Camera::renderShadows);
  t.Field("keepStillPicture", &Camera::keepStillPicture).Field("drawEveryFrames", &Camera::drawEveryFrames);
}

// The registry holds this raw pointer from enabling to disabling, so the two calls must stay
// paired on the same list.
void Camera::OnEnable() { render::Registry::Add(render::RegistryOf(World()).cameras, this); }
void Camera::OnDisable() { render::Registry::Remove(render::RegistryOf(World()).cameras, this); }

// From here on ProjectionMatrix returns this matrix as given, ignoring the field of view, clip
// planes and aspect. Screen points and rays follow it too, since both go through ProjectionMatrix.
void Camera::SetProjectionMatrix(const Matrix4& projection) {
  projectionOverride_ = projection;
  hasProjectionOverride_ = true;
}

// A pixelSize_ with both sides positive is returned as it is, without applying rect. Otherwise the
// target texture, or the screen when there is none, is scaled by rect: 1920 by 1080 with a width
// of 0.5 and a height of 1 gives 960 by 1080. The floor of 1 keeps later divisions by the size
// valid.
Vec2 Camera::PixelSize() const {
  if (pixelSize_.x > 0 && pixelSize_.y > 0) return pixelSize_;
  Vec2 full = targetTexture ? Vec2{static_cast<float>(targetTexture->width), static_cast<float>(targetTexture->height)}
                            : World().Single<Input>().ScreenSize();
  return {std::max(1.0f, full.x * rect.width), std::max(1.0f, full.y * rect.height)};
}

float Camera::Aspect() const {
  const Vec2 s = PixelSize();
  return s.y > 0 ? s.x / s.y : 1.0f;
}

// Uses position and rotation only, so scaling the owner does not change the view.
Matrix4 Camera::WorldToCameraMatrix() const { return Matrix4::View(Owner().Position(), Owner().Rotation()); }

Matrix4 Camera::ProjectionMatrix() const {
  if (hasProjectionOverride_) return projectionOverride_;
  // Keeps the near plane above zero and the far plane beyond it, since equal planes would make the
  // projection divide by zero. With near 0.3 and far 0, f becomes 0.3003.
  const float n = std::max(1e-4f, nearClipPlane);
  const float f = std::max(n * 1.001f, farClipPlane);
  if (orthographic) return Matrix4::Orthographic(orthographicSize, Aspect(), n, f);
  return Matrix4::Perspective(std::clamp(fieldOfView, 0.1f, 179.0f), Aspect(), n, f);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Matrix4 view = WorldToCameraMatrix();
  float h[4];
  (ProjectionMatrix() * view).MultiplyHomogeneous(world, h);
  const float w = std::fabs(h[3]) > 1e-9f ? h[3] : 1e-9f;
  const Vec2 s = PixelSize();
  return {(h[0] / w * 0.5f + 0.5f) * s.x, (h[1] / w * 0.5f + 0.5f) * s.y, view.MultiplyPoint3x4(world).z};
}

// The reverse of WorldToScreenPoint: pixel 600 of 800 becomes 0.5 again. The pixel is unprojected
// at depths -1 and 1 and the ray runs from the first to the second, so it starts on the near
// plane, not at the camera, and works for orthographic views as well.
Ray Camera::ScreenPointToRay(Vec2 pixel) const {
  const Vec2 s = PixelSize();
  const float x = pixel.x / s.x * 2 - 1, y = pixel.y / s.y * 2 - 1;
  const Matrix4 inv = (ProjectionMatrix() * WorldToCameraMatrix()).Inverse();
  const Vec3 a = inv.MultiplyPoint({x, y, -1}), b = inv.MultiplyPoint({x, y, 1});
  return {a, (b - a).Normalized()};
}

// The first active camera tagged "MainCamera" wins wherever it stands in the list; failing that,
// the first active camera is used. The result is null when no camera is active.
Camera* Camera::Main(const Runtime& runtime) {
  Camera* first = nullptr;
  for (Camera* c : runtime.FindAll<Camera>()) {
    if (!c->ActiveAndEnabled()) continue;
    if (c->Owner().Tag() == "MainCamera") return c;
    if (!first) first = c;
  }
  return first;
}

// ---- lights, projectors, post effect ---------------------------------------------------------------

void Light::Describe(TypeBuilder<Light>& t) {
  t.Field("type", &Light::type).Field("color", &Light::color).Field("intensity", &Light::intensity);
  t.Field("range", &Light::range).Field("spotAngle", &Light::spotAngle).Field("shadows", &Light::shadows);
  t.Field("shadowStrength", &Light::shadowStrength).Field("shadowBias", &Light::shadowBias);
  t.Field("cullingMask", &Light::cullingMask);
}

void Light::OnEnable() { render::Registry::Add(render::RegistryOf(World()).lights, this); }
void Light::OnDisable() { render::Registry::Remove(render::RegistryOf(World()).lights, this); }
void Projector::OnEnable() { render::Registry::Add(render::RegistryOf(World()).projectors, this); }
void Projector::OnDisable() { render::Registry::Remove(render::RegistryOf(World()).projectors, this); }

void Projector::Describe(TypeBuilder<Projector>& t) {
  t.Field("nearClipPlane", &Projector::nearClipPlane).Field("farClipPlane", &Projector::farClipPlane);
  t.Field("fieldOfView", &Projector::fieldOfView).Field("aspectRatio", &Projector::aspectRatio);
  t.Field("orthographic", &Projector::orthographic).Field("orthographicSize", &Projector::orthographicSize);
  t.Field("material", &Projector::material).Field("ignoreLayers", &Projector::ignoreLayers);
}

// Guards the clip planes and field of view as Camera does. An aspect of zero, infinity or NaN
// falls back to 1, because it would put unusable values in the matrix.
Matrix4 Projector::ViewProjection() const {
  const float n = std::max(1e-4f, nearClipPlane), f = std::max(n * 1.001f, farClipPlane);
  const float aspect = aspectRatio != 0 && std::isfinite(aspectRatio) ? aspectRatio : 1.0f;
  const Matrix4 proj = orthographic ? Matrix4::Orthographic(orthographicSize, aspect, n, f)
                                    : Matrix4::Perspective(std::clamp(fieldOfView, 0.1f, 179.0f), aspect, n, f);
  return proj * Matrix4::View(Owner().Position(), Owner().Rotation());
}

void PostEffect::Describe(TypeBuilder<PostEffect>& t) { t.Field("saturation", &PostEffect::saturation); }

// ---- render settings ----------------------------------------------------------------------------------

void RenderSettings::Describe(TypeBuilder<RenderSettings>& t) {
  t.Field("ambientLight", &RenderSettings::ambientLight).Field("ambientIntensity", &RenderSettings::ambientIntensity);
  t.Field("fog", &RenderSettings::fog).Field("fogColor", &RenderSettings::fogColor);
  t.Field("fogDensity", &RenderSettings::fogDensity).Field("reflectionIntensity", &RenderSettings::reflectionIntensity);
  t.Field("skybox", &RenderSettings::skybox).Field("sun", &RenderSettings::sun);
  t.Field("shadowDistance", &RenderSettings::shadowDistance).Field("shadowResolution", &RenderSettings::shadowResolution);
}

void RenderEnvironment::Describe(TypeBuilder<RenderEnvironment>& t) {
  t.Field("settings", &RenderEnvironment::settings);
  t.Method("Apply", &RenderEnvironment::Apply);
}

// Copies the whole group of settings over the world's current ones. Later edits to this
// component's settings have no effect on the world until Apply runs again.
void RenderEnvironment::Apply() { World().Single<RenderSettings>() = settings; }

}  // namespace eng
