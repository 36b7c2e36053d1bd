// The level's drivable roads as centre lines with widths: what a reset puts a stranded car back on
// and what the HUD's map draws.
#pragma once

#include <optional>
#include <vector>

#include "engine/draw2d.h"
#include "engine/math.h"
#include "engine/reflect.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

/// One road: `points` are world positions in metres along its centre line, in the order the road
/// runs (an open polyline; a closed loop repeats its first point at the end); `width` is the whole
/// road from kerb to kerb, metres. A one-point line is a round junction plate of diameter `width`.
/// Traffic on a road keeps to the right.
struct RoadLine {
  ENG_STRUCT(RoadLine)
  float width = 9.2f;
  std::vector<eng::Vec3> points;
  static void Describe(eng::TypeBuilder<RoadLine>& t);
};

/// On the level's "Roads" object, written by the content generator from the road pieces, so game
/// code need not read meshes or colliders to know where the roads are. Data only: nothing in it
/// changes as the game runs. Metres and degrees, world space.
class RoadNetwork : public eng::Component {
  ENG_TYPE(RoadNetwork, eng::Component)
public:
  std::vector<RoadLine> roads;
  float laneOffset = 2;  // m from the centre line to the middle of a lane (to its right)

  /// The (x, z) box holding every road including its width, metres; empty (0 x 0 at the origin)
  /// when there are no points.
  eng::Rect Bounds() const;

  /// A place on a road: a point of its right-hand lane and the unit direction along the road there
  /// (level, y = 0), with `distance` the level distance from the asked point to the centre line.
  struct Spot {
    eng::Vec3 position;
    eng::Vec3 forward;
    float distance = 0;
  };
  /// The lane point beside the centre-line point nearest to `from` (measured flat, ignoring height),
  /// facing the way along the road nearer to `heading` (any length; zero picks the line's own
  /// order). The centre-line point keeps `keepFromEnds` metres from a road's open ends (a loop
  /// has none; a road shorter than twice that gives its middle). Junction plates have no direction
  /// and are passed over. Nothing when the network has no segment.
  std::optional<Spot> Nearest(eng::Vec3 from, eng::Vec3 heading, float keepFromEnds = 0) const;

  /// Where a stuck or overturned car is put back: upright and lifted `lift` metres above the
  /// ground found under the nearest lane point (5 m from any dead end) of the scene's first
  /// RoadNetwork, facing along the road the way nearer to the car's heading. A scene without roads
  /// gets the car upright `lift` above where it stands, facing its heading. The ground is found by
  /// a ray cast that passes over the player's car, its tuning parts and traffic (layers 8, 9 and
  /// 12) and triggers.
  struct Placement {
    eng::Vec3 position;
    eng::Quat rotation;
  };
  static Placement RescuePlacement(eng::Runtime& world, const eng::SceneObject& car, float lift = 0.5f);

  static void Describe(eng::TypeBuilder<RoadNetwork>& t);
};
