// Brush pickups in the driving levels: one locked brush offered at a random place, unlocked when the
// player drives through its floating sign.
#pragma once

#include <cstdint>
#include <optional>
#include <random>

#include "engine/render_components.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "paint/PaintSettings.h"

/// The pickup in the world: a sign that shows the brush on offer and turns slowly so it catches
/// the eye. `image` is the picture on a HUD, `sign` a mesh in the world whose own material shows
/// the brush as its main texture; either may be left unset.
class BrushHolder : public eng::Component {
  ENG_TYPE(BrushHolder, eng::Component)
public:
  eng::Ref<eng::ui::RawImage> image;
  eng::Ref<eng::MeshRenderer> sign;
  float spinDegreesPerSecond = 90;  // about the world's up axis, turning the sign's object

  /// Puts `picture` on the image and the sign (none clears them).
  void Show(eng::Texture* picture);
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<BrushHolder>& t);
};

/// In a driving level. Each time it is enabled it offers one brush the player has not unlocked, at a
/// random child of spawnPointsContainer; with nothing left to offer, or nowhere to put it, the holder
/// stays hidden.
class BrushUnlockController : public eng::Component {
  ENG_TYPE(BrushUnlockController, eng::Component)
public:
  /// A brush of the catalogue: its picture, the category it belongs to and its index there.
  struct Brush {
    ENG_STRUCT_NAMED(Brush, "BrushUnlockController.Brush")
    eng::Ref<eng::Texture> texture;
    PaintSettings::BrushCategory category;
    int32_t index = 0;
    static void Describe(eng::TypeBuilder<Brush>& t);
  };

  eng::Ref<BrushHolder> holder;
  eng::Ref<eng::SceneObject> spawnPointsContainer;
  std::optional<Brush> brush;  // state: the brush on offer, none until one is drawn

  /// Every locked brush of the catalogue, in category order and then by index.
  static std::vector<Brush> LockedBrushes();
  /// The scene calls it when the player reaches the pickup: unlocks the brush on offer and hides
  /// the holder. The offer is kept, so a second call unlocks the same brush again.
  void OnPickedUp();

  void OnEnable() override;
  static void Describe(eng::TypeBuilder<BrushUnlockController>& t);

private:
  void HideHolder();
  std::mt19937 random_ = eng::NewRandomStream();
};
