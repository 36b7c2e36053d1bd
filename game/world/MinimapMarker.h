// A point of interest any object can carry so the level's map shows it (gas stations, mission and race starts).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "engine/reflect.h"
#include "engine/scene_object.h"

/// Put one on an object and the map shows a dot of `color` at the object's (x, z) while the
/// object is active and the marker enabled. A mission or race puts one on its start point (in its
/// scene data or with Add<MinimapMarker>() in code) and nothing else is needed.
class MinimapMarker : public eng::Component {
  ENG_TYPE(MinimapMarker, eng::Component)
public:
  enum class Kind : int32_t { GasStation = 0, Mission = 1, Race = 2, Other = 3 };

  Kind kind = Kind::Other;
  eng::Color color = eng::Color::White();

  void OnEnable() override;
  void OnDisable() override;
  static void Describe(eng::TypeBuilder<MinimapMarker>& t);
};

/// The markers shown now, in the order they came (`World().Single<MinimapMarkers>()`). Markers
/// join and leave it themselves as they are enabled and disabled; the map reads it each frame and
/// rebuilds its dots only when `Version()` moves.
class MinimapMarkers {
public:
  const std::vector<eng::Ref<MinimapMarker>>& All() const { return markers_; }
  /// Grows by one on every join and leave.
  uint64_t Version() const { return version_; }

  void Add(MinimapMarker& marker);
  void Remove(MinimapMarker& marker);

private:
  std::vector<eng::Ref<MinimapMarker>> markers_;
  uint64_t version_ = 0;
};
