// The locked-car check of a level's spawn.
#include "flow/DrivableCar.h"

#include "core/PlayerInfo.h"
#include "engine/log.h"

namespace session {

// The result is never null and points at `wanted` itself or into `catalogue.cars`, not at a copy,
// so both must outlive its use.
const ContentSettings::CarState* DrivableCar(const ContentSettings& catalogue, const ContentSettings::CarState& wanted) {
  if (wanted.Available() || PlayerInfo::IsAdmin()) return &wanted;
  // Catalogue order decides: with cars locked, free, free, the second is returned.
  for (const ContentSettings::CarState& car : catalogue.cars)
    if (car.Available()) {
      eng::log::Warning("GameController3: the car " + wanted.id + " is locked; the free car " + car.id +
                        " is driven instead");
      return &car;
    }
  eng::log::Error("GameController3: the car " + wanted.id + " is locked and no catalogue car is free");
  return &wanted;
}

}  // namespace session
