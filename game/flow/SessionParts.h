// The few calls the driving session makes into the car's own systems (fuel tank, horn, siren),
// kept in one place so the session and the vehicle folder meet through these alone.
#pragma once

#include <string>

#include "engine/scene_object.h"

namespace eng::ui {
class Image;
}

namespace session {

/// The car's fuel tank shows its level on the HUD's bar and level image and its empty-tank help
/// there (any may be null); nothing when it has no tank.
void ShowFuelOn(eng::SceneObject& car, eng::SceneObject* bar, eng::ui::Image* levelImage, eng::SceneObject* help);
/// The read-out beside the fuel bar, "87%": the tank's level (0..100) to the nearest unit; empty when the
/// car has no tank or its tank is off (fuel does not count in the level).
std::string FuelText(eng::SceneObject& car);
/// Enables or disables the car's fuel tank (on its root object); nothing when it has none.
void EnableFuelTank(eng::SceneObject& car, bool enabled);
/// reward: +20 clamped to 100 (a watched advert); else a full tank (a mission's prize). Then the
/// tank's refuel step. Nothing when the car has no tank.
void FillTank(eng::SceneObject& car, bool reward);
/// The car's horn (on it or a child) starts looping, or stops.
void PlayHorn(eng::SceneObject& car, bool on);
/// The horn sounds `clip` until the siren ends.
void SetHornClip(eng::SceneObject& car, const std::string& clip);
/// The siren beacon appears on the roof, dark and silent.
void SpawnSiren(eng::SceneObject& car);
/// The siren button: the beacon's light and sound on or off. Nothing without a siren.
void ToggleSiren(eng::SceneObject& car);
/// The power-up is over: beacon hidden, horn back to its own sound.
void EndSiren(eng::SceneObject& car);

}  // namespace session
