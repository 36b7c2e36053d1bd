// The handling presets of the behaviour types.
#include "vehicle/DrivingPreset.h"

#include "engine/reflect_codec.h"

using BehaviorKind = VehicleSettings::BehaviorType;

// Starts from the struct's defaults, and each case writes only what it changes. A field missing
// from a case therefore keeps its default: Racing never sets uprightAssist, so it stays 0.
// Changing a default in the header changes every preset that leaves that field out.
DrivingPreset DrivingPreset::For(BehaviorKind type) {
  DrivingPreset p;
  switch (type) {
    case BehaviorKind::Simulator:
      // The car as authored: no aids, real grip, a tyre that lets go when it is overdriven.
      p.slidingGrip = 0.8f;
      // Downforce grows with the square of speed: at 50 m/s this gives 0.3 * 2500 = 750 N, where
      // Racing's 1.2 gives 3000 N.
      p.downforce = 0.3f;
      break;
    case BehaviorKind::Racing:
      p.frontGrip = 1.15f;
      p.rearGrip = 1.2f;
      p.slidingGrip = 0.85f;
      p.tractionControl = 0.95f;
      p.antiLock = 0.95f;
      p.steerHelp = 0.3f;
      p.counterSteer = 0.1f;
      p.power = 1.1f;
      p.downforce = 1.2f;
      p.airControl = 1;
      break;
    case BehaviorKind::SemiArcade:
      p.frontGrip = 1.1f;
      p.rearGrip = 1.2f;
      p.slidingGrip = 0.9f;
      p.tractionControl = 0.9f;
      p.antiLock = 0.9f;
      p.steerHelp = 0.6f;
      p.counterSteer = 0.25f;
      p.downforce = 0.8f;
      p.airControl = 2;
      p.uprightAssist = 3;
      break;
    // The rear grips less than the front (0.85 against 1.05), so the tail lets go first. Traction
    // control stays at its default 0, which leaves the driven wheels free to spin.
    case BehaviorKind::Drift:
      p.frontGrip = 1.05f;
      p.rearGrip = 0.85f;
      p.slidingGrip = 0.75f;
      p.antiLock = 0.9f;
      p.steerHelp = 0.2f;
      p.counterSteer = 0.7f;
      p.driftAssist = 1;
      p.power = 1.2f;
      p.downforce = 0.3f;
      p.airControl = 2;
      p.uprightAssist = 3;
      break;
    case BehaviorKind::Fun:
      p.frontGrip = 1.4f;
      p.rearGrip = 1.5f;
      p.slidingGrip = 0.95f;
      p.tractionControl = 0.9f;
      p.antiLock = 0.9f;
      p.steerHelp = 0.8f;
      p.counterSteer = 0.3f;
      p.power = 1.5f;
      p.downforce = 1.5f;
      p.airControl = 4;
      p.uprightAssist = 6;
      break;
    // Nothing is written, so the defaults go out: grip and power multiply by 1 and the aids are 0.
    case BehaviorKind::Custom:
      break;
  }
  // A value outside the enum matches no case and also returns the defaults.
  return p;
}

void DrivingPreset::Describe(eng::TypeBuilder<DrivingPreset>& t) {
  t.Field("frontGrip", &DrivingPreset::frontGrip).Field("rearGrip", &DrivingPreset::rearGrip);
  t.Field("slidingGrip", &DrivingPreset::slidingGrip).Field("tractionControl", &DrivingPreset::tractionControl);
  t.Field("antiLock", &DrivingPreset::antiLock).Field("steerHelp", &DrivingPreset::steerHelp);
  t.Field("counterSteer", &DrivingPreset::counterSteer).Field("driftAssist", &DrivingPreset::driftAssist);
  t.Field("power", &DrivingPreset::power).Field("downforce", &DrivingPreset::downforce);
  t.Field("airControl", &DrivingPreset::airControl).Field("uprightAssist", &DrivingPreset::uprightAssist);
}
