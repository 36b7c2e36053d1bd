// The map in the HUD's corner: the level's roads baked once into a texture, the player's car and markers moved over it.
#pragma once

#include <memory>
#include <vector>

#include "engine/draw2d.h"
#include "engine/math.h"
#include "engine/reflect.h"
#include "engine/scene_object.h"
#include "engine/texture.h"
#include "engine/ui.h"
#include "world/RoadNetwork.h"

class MinimapMarker;

/// Where a world point lands on the map. The map is a square `side` metres across whose
/// bottom-left corner is world (x, z) = `origin`; map coordinates run 0..1 from that corner,
/// east (+x) to the right and north (+z) up, so heading 0 points up the map.
struct MapFrame {
  eng::Vec2 origin;
  float side = 1;  // metres, > 0

  /// The smallest square holding `area` ((x, z) metres) with `margin` metres round it, centred
  /// on it; a 1 m square round the area's corner when the area is empty.
  static MapFrame Around(eng::Rect area, float margin);
  /// Map coordinates of a world point (its height is ignored); outside 0..1 when off the map.
  eng::Vec2 ToMap(eng::Vec3 world) const;
};

/// The heading of a rotation seen from above: degrees clockwise from +z, in [0, 360). Pitch and
/// roll do not move it; a body pointing straight up or down reads 0.
float HeadingDegrees(eng::Quat rotation);
/// The turn the UI gives an arrow drawn pointing up so that it shows `headingDegrees`: the UI
/// turns anticlockwise, headings go clockwise.
inline float ArrowTurn(float headingDegrees) { return -headingDegrees; }

/// Draws every road of `network` into `texture` (resized to size × size, rows bottom first):
/// `edge` one pixel wide round each road, `fill` on the road, transparent black elsewhere.
void BakeRoads(const RoadNetwork& network, const MapFrame& frame, int size, eng::Color fill, eng::Color edge,
               eng::Texture& texture);

/// The HUD's map. It sits on an object that stays active; `view` is the part shown or hidden
/// (the key of the "map" control and the HUD's MAP button switch it). `roads` is the square the
/// map fills: its RawImage gets the baked roads at start, and the car's arrow and the markers'
/// dots are made as its children. Each shown frame moves the arrow and the dots; nothing is
/// rebuilt unless a marker joins or leaves.
class Minimap : public eng::Component {
  ENG_TYPE(Minimap, eng::Component)
public:
  eng::Ref<RoadNetwork> roadNetwork;  // the level's roads (the generated levels: "/LevelWorld/Roads")
  eng::Ref<eng::SceneObject> view;    // shown while the map is on
  eng::Ref<eng::ui::RawImage> roads;  // the map's square
  bool shown = true;
  int textureSize = 256;              // pixels across the baked roads
  float margin = 10;                  // metres of country round the roads
  eng::Color roadColor{0.78f, 0.8f, 0.84f, 1};
  eng::Color kerbColor{0.2f, 0.22f, 0.25f, 1};
  eng::Color carColor{0.2f, 0.85f, 1, 1};
  float carSize = 26;                 // canvas units, the arrow's side
  float markerSize = 12;              // canvas units, a marker dot's diameter

  /// The HUD's MAP button: shows the map when hidden, hides it when shown.
  void OnBtnMap();
  void SetShown(bool on);
  const MapFrame& Frame() const { return frame_; }
  /// The baked roads; null before the map's start or when the level has no road data.
  const eng::Texture* RoadTexture() const { return roadTexture_.get(); }
  /// The arrow's object (child of `roads`); null before start.
  eng::SceneObject* CarArrow() const { return arrow_.get(); }
  /// The dots shown now, one per marker in MinimapMarkers order.
  size_t DotCount() const { return dots_.size(); }

  void OnStart() override;
  void OnFrame() override;
  void OnDestroyed() override;
  static void Describe(eng::TypeBuilder<Minimap>& t);

private:
  void Bake();
  void MakeArrow();
  void Place(eng::SceneObject& o, eng::Vec3 world) const;
  void SyncDots();

  MapFrame frame_;
  std::unique_ptr<eng::Texture> roadTexture_, arrowTexture_;
  eng::Ref<eng::SceneObject> arrow_, car_;
  std::vector<eng::Ref<eng::SceneObject>> dots_;
  uint64_t dotsVersion_ = ~uint64_t{0};
};
