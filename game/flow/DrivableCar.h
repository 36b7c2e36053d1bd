// Which catalogue car a level may spawn: a locked car is never driven, whatever the profile says.
#pragma once

#include "core/ContentSettings.h"

namespace session {

/// `wanted` when it may be driven now (available, or the admin window is open). Otherwise the
/// first catalogue car that may be, with a warning in the log; `wanted` itself (logged as an
/// error) when the catalogue has no such car at all, so a level always gets a car.
const ContentSettings::CarState* DrivableCar(const ContentSettings& catalogue, const ContentSettings::CarState& wanted);

}  // namespace session
