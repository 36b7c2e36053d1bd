// The engine and tyre sounds of a car.
#include "vehicle/CarSounds.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime.h"
#include "vehicle/CarController.h"

namespace carsounds {

void Make(CarController& car) {
  eng::SceneObject& self = car.Owner();
  auto makeSource = [&](eng::Ref<eng::AudioSource>& slot, const char* name, const char* clip) {
    // A source the car already has keeps its own clip and settings, and a second call adds
    // nothing.
    if (slot) return;
    eng::SceneObject& o = car.World().CreateObject(name, &self);
    eng::AudioSource& s = o.Add<eng::AudioSource>();
    s.clip = clip;
    s.loop = true;
    s.playOnAwake = false;
    s.spatialBlend = 1;
    s.minDistance = 4;
    // The slot refers to the car's own field, which is where Update and Stop look.
    slot = &s;
  };
  makeSource(car.engineSound, "EngineSound", "Sounds/engine");
  makeSource(car.tyreSound, "TyreSound", "Sounds/tyre");
}

void Update(CarController& car) {
  if (eng::AudioSource* s = car.engineSound.get()) {
    if (car.EngineRunning() || car.EngineStarting()) {
      if (!s->IsPlaying()) s->Play();
      // At 3000 of 6000 rpm the pitch is 0.4 + 1.6 * 0.5 = 1.2. The floor of 1 avoids dividing by
      // zero when no maximum is set.
      s->pitch = 0.4f + 1.6f * eng::Clamp01(car.EngineRpm() / std::max(1.0f, car.maxEngineRpm));
      s->volume = 0.35f + 0.65f * car.Throttle();
    } else if (s->IsPlaying()) {
      s->Stop();
    }
  }
  if (eng::AudioSource* s = car.tyreSound.get()) {
    // Stays 0 with no vehicle or no wheel on the ground, which stops the sound below.
    float loud = 0;
    if (const eng::RaycastVehicle* v = car.Vehicle())
      for (int i = 0; i < v->WheelCount(); ++i) {
        const eng::WheelContact& c = v->Contact(i);
        if (!c.grounded) continue;
        // The loudest wheel counts. A slip of 0.35 or a side speed of 4 each gives 0.5; below 0.1
        // and 1.5 the terms are negative and add nothing.
        loud = std::max(loud, std::max((c.slip - 0.1f) * 2.0f, (std::fabs(c.sideSpeed) - 1.5f) / 5.0f));
      }
    loud = eng::Clamp01(loud);
    if (loud > 0.05f && car.Speed() > 4) {
      if (!s->IsPlaying()) s->Play();
      s->volume = loud;
      s->pitch = 0.9f + 0.2f * loud;
    } else if (s->IsPlaying()) {
      s->Stop();
    }
  }
}

// Update starts the sounds again if it is still called and its conditions hold.
void Stop(CarController& car) {
  if (car.engineSound) car.engineSound->Stop();
  if (car.tyreSound) car.tyreSound->Stop();
}

}  // namespace carsounds
