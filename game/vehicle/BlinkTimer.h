// The one blink timer of the game's lamps: a car's indicators, the beacons and the roadside blinkers.
#pragma once

/// Equal lit and dark phases counted down by frame time. The phase length is passed on each call
/// so a lamp whose authored length changes follows at its next phase.
struct BlinkTimer {
  float left = 0;    // s left of the current phase
  bool lit = false;  // the current phase
  /// How a phase ends. True: on the beat, what the last frame ran past the end counts towards the
  /// next phase, so the rhythm is exact at any frame rate (a car's indicators). False: the next
  /// phase starts whole from the frame the last one ran out in (the beacons and roadside lamps).
  bool keepBeat = false;

  /// Starts a fresh phase of `phase` seconds, lit or dark.
  void Restart(float phase, bool litFirst) {
    left = phase;
    lit = litFirst;
  }
  /// Counts `dt` seconds off; when the phase runs out the other one starts, `phase` seconds long.
  /// Returns whether the phase changed.
  bool Tick(float dt, float phase) {
    left -= dt;
    if (left > 0) return false;
    left = keepBeat ? left + phase : phase;
    if (!(left > 0)) left = phase;  // a frame longer than a phase (or no phase) starts afresh
    lit = !lit;
    return true;
  }
};
