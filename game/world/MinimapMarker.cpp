// Markers join the map's list while enabled.
#include "world/MinimapMarker.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"

// Keeps a list of enabled markers that the map can poll cheaply. Enabling a marker adds it and
// disabling removes it, and each real change moves a version number, so a reader compares one
// number to learn whether its dots are stale.
void MinimapMarker::OnEnable() { World().Single<MinimapMarkers>().Add(*this); }

void MinimapMarker::OnDisable() { World().Single<MinimapMarkers>().Remove(*this); }

void MinimapMarker::Describe(eng::TypeBuilder<MinimapMarker>& t) {
  t.Field("kind", &MinimapMarker::kind).Field("color", &MinimapMarker::color);
}

void MinimapMarkers::Add(MinimapMarker& marker) {
  const bool known = std::any_of(markers_.begin(), markers_.end(), [&](const auto& m) { return m.get() == &marker; });
  if (known) {
    eng::log::Warning("MinimapMarkers: " + marker.Owner().Path() + " is on the map already");
    return;
  }
  markers_.emplace_back(&marker);
  ++version_;
}

void MinimapMarkers::Remove(MinimapMarker& marker) {
  // Markers deleted without leaving (a torn-down scene) read as null: they go too.
  const auto gone = [&](const eng::Ref<MinimapMarker>& m) { return !m || m.get() == &marker; };
  const size_t before = markers_.size();
  markers_.erase(std::remove_if(markers_.begin(), markers_.end(), gone), markers_.end());
  // Clearing out dead entries counts as a change too, but the number rises by one however many go.
  // Removing an unknown marker from a list without dead entries leaves it alone.
  if (markers_.size() != before) ++version_;
}
