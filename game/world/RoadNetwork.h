// The level's roads as plain data: centre lines with widths, written by the level generator for the map.
#pragma once

#include <vector>

#include "engine/draw2d.h"
#include "engine/math.h"
#include "engine/reflect.h"
#include "engine/scene_object.h"

/// One road drawn as a polyline: `points` are (x, z) in world metres along its centre line, in
/// driving order; `width` is the whole road from kerb to kerb, metres. A junction plate is a
/// two-point line across it with the plate's width.
struct RoadLine {
  ENG_STRUCT(RoadLine)
  float width = 9.2f;
  std::vector<eng::Vec2> points;
  static void Describe(eng::TypeBuilder<RoadLine>& t);
};

/// Every road of a level, on one object of the scene ("/RoadMap" in the generated levels). Data
/// only: it changes nothing as the game runs.
class RoadNetwork : public eng::Component {
  ENG_TYPE(RoadNetwork, eng::Component)
public:
  std::vector<RoadLine> roads;

  /// The (x, z) box holding every road including its width, metres; empty (0 × 0 at the origin)
  /// when there are no points.
  eng::Rect Bounds() const;
  static void Describe(eng::TypeBuilder<RoadNetwork>& t);
};
