/// What a scene shows and how: mesh renderers with their materials, cameras, lights, projectors,
/// a saturation post effect and a component that sets the scene's render settings.
///
/// Visibility: each frame the renderer tells a mesh renderer whether some camera saw it (inside the
/// view volume, culling mask and layer distance). On a change, every component of the renderer's
/// object that declares the operation "OnBecameVisible" or "OnBecameInvisible" (t.Method in its
/// Describe, no argument) is called, after the frame's cameras have rendered. Components without
/// it are skipped silently. The null back-end runs the same culling, so this works headless too.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/render_math.h"
#include "engine/scene_object.h"
#include "engine/texture.h"

namespace eng {

/// Where an object's local space sits in the world: its parents' placements, then its own.
Matrix4 LocalToWorldMatrix(const SceneObject& object);

namespace detail {
/// A renderer's private material copies. A copied renderer shares its original's copies (so
/// they stay valid) until it asks for its own.
struct MaterialInstances {
  std::vector<std::shared_ptr<eng::Material>> made;  // by slot; null where none was made
  std::vector<bool> inherited;                       // by slot: shared from an original
};
}  // namespace detail

template <>
struct Codec<detail::MaterialInstances> {
  static Json Write(const detail::MaterialInstances&);
  static bool Read(const Json& j, detail::MaterialInstances&, const ReadContext&, std::string& err);
  static void Copy(detail::MaterialInstances& dst, const detail::MaterialInstances& src, const Remap&) {
    dst.made = src.made;
    dst.inherited.assign(src.made.size(), true);
  }
};

/// Draws its object's MeshFilter mesh, one material per sub-mesh (the last material repeats for
/// sub-meshes beyond the list; a missing material draws as a plain "Standard").
class MeshRenderer : public Component {
  ENG_TYPE(MeshRenderer, Component)
  bool castShadows = true;
  bool receiveShadows = true;

  /// The materials as assigned, shared with everything else that uses them.
  const std::vector<Ref<eng::Material>>& SharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<Ref<eng::Material>> materials) { materials_ = std::move(materials); }
  eng::Material* SharedMaterial() const { return materials_.empty() ? nullptr : materials_[0].get(); }
  void SetSharedMaterial(eng::Material* m);

  /// This renderer's own copy of slot 0's material, made on first access and kept (it replaces
  /// the shared one in SharedMaterials). Changing it changes only this renderer. Owned by the
  /// renderer; valid while it lives.
  eng::Material* Material();
  /// Own copies of every slot, made on first access like Material().
  std::vector<eng::Material*> Materials();

  /// Whether some camera saw it in the last frame rendered.
  bool IsVisible() const { return visible_; }
  /// The world box of its mesh as placed now; empty (min = max = position) without a mesh.
  Bounds WorldBounds() const;

  void OnEnable() override;
  void OnDisable() override;  // also forgets visibility, without a call
  static void Describe(TypeBuilder<MeshRenderer>& t);

private:
  friend class RenderFrontend;
  eng::Material* OwnSlot(size_t slot);
  std::vector<Ref<eng::Material>> materials_;
  detail::MaterialInstances instances_;
  bool visible_ = false;
  size_t listedFrame_ = 0;  // the renderer's last frame that had a mesh to draw for it
};

enum class CameraClear : uint8_t { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

/// The part of the screen (or target texture) a camera draws to, 0..1 from the bottom-left.
struct ViewportRect {
  ENG_STRUCT(ViewportRect)
  float x = 0, y = 0, width = 1, height = 1;
  static void Describe(TypeBuilder<ViewportRect>& t);
};

class Camera : public Component {
  ENG_TYPE(Camera, Component)
  float fieldOfView = 60;      // vertical, degrees
  float nearClipPlane = 0.3f;  // metres
  float farClipPlane = 1000;
  bool orthographic = false;
  float orthographicSize = 5;  // half the view's height in metres
  CameraClear clearFlags = CameraClear::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  uint32_t cullingMask = 0xffffffffu;   // bit per layer
  /// Per layer (index 0..31): objects of that layer farther than this many metres are not drawn;
  /// 0 or missing means the far plane.
  std::vector<float> layerCullDistances;
  float depth = 0;  // cameras draw from the lowest depth up (target-texture cameras first)
  ViewportRect rect;
  Ref<RenderTexture> targetTexture;  // null: the screen
  /// Draw back faces instead of front ones, for a projection that mirrors the picture.
  bool invertCulling = false;
  bool renderShadows = true;
  /// For a still backdrop: its picture is drawn once into a texture of its own and shown again,
  /// under the 2-D pass, for as long as nothing it sees changes (the camera, its lights and
  /// environment, what it draws, where, and with which mesh, main colour and main texture).
  /// Only a screen camera drawn last keeps its picture; animated shaders' clock is not watched.
  bool keepStillPicture = false;
  /// For a camera drawing into a target texture: it draws on one frame in this many and the
  /// texture keeps its last picture between (a small mirror seen while driving). 1 draws every
  /// frame; the first frame it is on always draws.
  int drawEveryFrames = 1;

  /// Replaces the projection (mirrors, oblique clipping) until ResetProjectionMatrix.
  void SetProjectionMatrix(const Matrix4& projection);
  void ResetProjectionMatrix() { hasProjectionOverride_ = false; }
  bool HasProjectionOverride() const { return hasProjectionOverride_; }

  /// Width / height of what it draws to, as last rendered (before the first frame: the target
  /// texture's, or the screen size the input state reports).
  float Aspect() const;
  /// Pixel rectangle it drew to in the last frame rendered.
  Vec2 PixelSize() const;
  Matrix4 WorldToCameraMatrix() const;
  Matrix4 ProjectionMatrix() const;
  /// A world point in pixels from the bottom-left of its viewport; z is the distance in front of
  /// the camera in metres (negative behind it).
  Vec3 WorldToScreenPoint(Vec3 world) const;
  /// The ray from the camera through a pixel position (bottom-left origin) of its viewport.
  Ray ScreenPointToRay(Vec2 pixel) const;

  /// The first active camera tagged "MainCamera", else the first active camera; null when none.
  static Camera* Main(const Runtime& runtime);

  void OnEnable() override;
  void OnDisable() override;
  static void Describe(TypeBuilder<Camera>& t);

private:
  friend class RenderFrontend;
  Matrix4 projectionOverride_;
  bool hasProjectionOverride_ = false;
  Vec2 pixelSize_{0, 0};
};

enum class LightType : uint8_t { Spot = 0, Directional = 1, Point = 2 };
enum class LightShadows : uint8_t { None = 0, Hard = 1, Soft = 2 };

/// Directional lights shine along their object's forward (+z); spot lights from its position
/// along forward within spotAngle; point lights all round within range. Only a directional
/// light casts shadows (the scene's sun, or the first directional light with shadows).
class Light : public Component {
  ENG_TYPE(Light, Component)
  LightType type = LightType::Directional;
  Color color = Color::White();
  float intensity = 1;
  float range = 10;        // metres, spot and point lights
  float spotAngle = 30;    // full cone, degrees
  LightShadows shadows = LightShadows::None;
  float shadowStrength = 1;  // 0..1
  float shadowBias = 0.05f;  // metres
  uint32_t cullingMask = 0xffffffffu;  // layers it lights
  void OnEnable() override;
  void OnDisable() override;
  static void Describe(TypeBuilder<Light>& t);
};

/// Projects its material onto the opaque surfaces inside its view volume, looking along its
/// object's forward (the paint brush preview). The material's shader is normally
/// "Projector/Brush".
class Projector : public Component {
  ENG_TYPE(Projector, Component)
  float nearClipPlane = 0.1f;
  float farClipPlane = 50;
  float fieldOfView = 30;  // degrees, when not orthographic
  float aspectRatio = 1;  // width over height; negative mirrors the square left to right
  bool orthographic = true;
  float orthographicSize = 1;  // half height of the projected square, metres
  Ref<eng::Material> material;
  uint32_t ignoreLayers = 0;   // layers it does not paint on
  Matrix4 ViewProjection() const;
  void OnEnable() override;
  void OnDisable() override;
  static void Describe(TypeBuilder<Projector>& t);
};

/// On a camera's object: one full-screen pass after the camera's picture that changes its
/// saturation (0 grey, 1 unchanged, above 1 stronger colours). At exactly 1 the pass is skipped.
class PostEffect : public Component {
  ENG_TYPE(PostEffect, Component)
  float saturation = 1;
  static void Describe(TypeBuilder<PostEffect>& t);
};

}  // namespace eng
