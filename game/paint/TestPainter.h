// The desktop test painter: a mouse-driven tool of the developer scene "PaintTest" that stamps and
// erases decals, picked from a scrolling strip of pictures, on named test objects under a ray.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "engine/math.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/texture.h"
#include "engine/texture_paint.h"
#include "engine/ui.h"

/// The decal size one entry of the picker gives.
class DecalProperties : public eng::Component {
  ENG_TYPE(DecalProperties, eng::Component)
public:
  float size = 2;
  static void Describe(eng::TypeBuilder<DecalProperties>& t);
};

/// The picker: a column of raw images in `Container` scrolled by the mouse wheel, an entry at a
/// time; the entry at the bottom is the chosen one. Also pulses the three mouse-button indicators.
class UIScaller : public eng::Component {
  ENG_TYPE(UIScaller, eng::Component)
public:
  eng::Ref<eng::ui::RectBox> LeftClick, RightClick, ScrollClick;  // primary, secondary, middle
  eng::Ref<eng::ui::RectBox> Container;
  int32_t lastSelected = 0;  // state
  float height = 0;          // state: height of one entry, screen pixels
  eng::Ref<eng::ui::RectBox> TestButton;  // not used
  std::vector<eng::Ref<eng::ui::RawImage>> images;  // state, found on set-up
  float minY = 0;  // state: the container's screen y (its centre) at the first frame

  /// What the picker has chosen, for the painter. Lives with the runtime.
  struct Choice {
    eng::Ref<eng::Texture> current;  // the chosen decal; none when the entry shows no plain texture
    int32_t selected = 0;            // the chosen entry, counted from the bottom
    float DecalSize = 2;             // 2 until an entry is chosen
  };
  static Choice& Picked();

  void OnSetUp() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<UIScaller>& t);

private:
  bool minYSet_ = false;  // minY read (a container at y 0 is not read again every frame)
  bool sizeTaken_ = false;  // an entry's size has been handed to the painter
};

/// On a spot whose forward axis is the painting ray: the left button paints (white, faint), the
/// right one paints in random colours of `colors` at random angles, the middle one erases.
class Painter : public eng::Component {
  ENG_TYPE(Painter, eng::Component)
public:
  eng::Ref<eng::Texture> Decal, Decal2;  // Decal is replaced each frame by the picker's choice
  float DecalSize = 2;                    // replaced each frame by the picker's size
  bool RandomColor = false;               // not used
  std::vector<eng::Color> colors;
  eng::Color current{1, 1, 1, 0.3f};  // state
  bool oneFrame = false;              // not used

  /// The painter owning the test objects' paint layers.
  eng::DecalPainter& Decals() { return *painter_; }

  Painter();
  ~Painter() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<Painter>& t);

private:
  float RandomAngle();
  /// Every object the ray along the spot's forward axis hits, with the spot's position and turn.
  void ForEachHit(const std::function<void(eng::SceneObject&, eng::Vec3, eng::Quat)>& each);
  void PaintHits(bool secondary);
  void EraseHits();

  std::unique_ptr<eng::DecalPainter> painter_;
  std::mt19937 random_ = eng::NewRandomStream();
};
