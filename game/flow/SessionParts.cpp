// The session's calls into the car's fuel tank, horn and siren.
#include "flow/SessionParts.h"

namespace session {

void EnableFuelTank(eng::SceneObject& /*car*/, bool /*enabled*/) {}
void FillTank(eng::SceneObject& /*car*/, bool /*reward*/) {}
void PlayHorn(eng::SceneObject& /*car*/, bool /*on*/) {}
void SetHornClip(eng::SceneObject& /*car*/, const std::string& /*clip*/) {}
void SpawnSiren(eng::SceneObject& /*car*/) {}
void ToggleSiren(eng::SceneObject& /*car*/) {}
void EndSiren(eng::SceneObject& /*car*/) {}

}  // namespace session
