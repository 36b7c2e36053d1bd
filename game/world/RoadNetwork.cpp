// The road data's description and its bounds.
#include "world/RoadNetwork.h"

#include <algorithm>
#include <limits>

#include "engine/reflect_codec.h"

void RoadLine::Describe(eng::TypeBuilder<RoadLine>& t) {
  t.Field("width", &RoadLine::width).Field("points", &RoadLine::points);
}

eng::Rect RoadNetwork::Bounds() const {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float x0 = kInf, z0 = kInf, x1 = -kInf, z1 = -kInf;
  for (const RoadLine& road : roads) {
    const float half = std::max(0.0f, road.width) * 0.5f;
    for (const eng::Vec2 p : road.points) {
      x0 = std::min(x0, p.x - half);
      x1 = std::max(x1, p.x + half);
      z0 = std::min(z0, p.y - half);
      z1 = std::max(z1, p.y + half);
    }
  }
  if (x0 > x1) return {};
  return {x0, z0, x1 - x0, z1 - z0};
}

void RoadNetwork::Describe(eng::TypeBuilder<RoadNetwork>& t) { t.Field("roads", &RoadNetwork::roads); }
