// What the driving session adds to the simulation digest: its own state, and its player car's
// controller and fuel tank, read through their public faces.
#include "engine/state_hash.h"
#include "flow/GameController3.h"
#include "vehicle/CarController.h"
#include "vehicle/Gasoline.h"

void GameController3::HashState(eng::StateHasher& out) const {
  out.Add(isPause).Add(sirenRoutine_ != 0).Add(helpWasShown_).Add(lastResetTime);
  // The car's bodies and wheels are the physics world's; here is what drives them.
  if (const CarController* c = carController()) {
    out.Add(c->Speed()).Add(c->EngineRpm()).Add(int32_t{c->CurrentGear()}).Add(c->Shifting()).Add(c->SteerAngle());
    out.Add(c->EngineRunning()).Add(c->EngineStarting()).Add(c->canControl).Add(c->externalInput);
    out.Add(c->gasInput).Add(c->brakeInput).Add(c->steerInput).Add(c->handbrakeInput);
    out.Add(static_cast<int32_t>(c->indicatorMode)).Add(c->highBeam);
  }
  if (const eng::SceneObject* c = GetPlayerCar()) {
    if (const Gasoline* tank = c->Get<Gasoline>()) {
      out.Add(tank->Enabled()).Add(tank->gasoline).Add(tank->spend).Add(tank->refueling);
      out.Add(tank->lowerThanThreshold).Add(tank->timeToEnableGasStationPlace);
    }
  }
}
