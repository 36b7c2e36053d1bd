// A car's engine and tyre sounds: made when the car has none, and following its revs and slip.
#pragma once

class CarController;

namespace carsounds {
/// Gives the car the looping sources it lacks, as children "EngineSound" and "TyreSound".
void Make(CarController& car);
/// The engine sound plays while the engine runs or starts, its pitch with the revs and its volume
/// with the throttle; the tyre sound plays while a grounded tyre slips or slides above 4 km/h.
void Update(CarController& car);
/// Silences both.
void Stop(CarController& car);
}  // namespace carsounds
