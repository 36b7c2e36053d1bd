// A panel that slides down into place and back up out of it.
#pragma once

#include "engine/math.h"
#include "engine/routine.h"
#include "engine/scene_object.h"

/// On a UI box. Show(true) slides it from 60 canvas units above its place down into it; Show(false)
/// waits `delayBeforeHide` seconds and slides it back up (the object stays active, as a banner that
/// leaves the screen). Places are offsets from the box's anchored position when it was enabled;
/// times are game seconds. A Show(true) cancels a hide still waiting out its delay, so the newest
/// call always wins.
class TranslatingPanel : public eng::Component {
  ENG_TYPE(TranslatingPanel, eng::Component)
public:
  bool movingImmediatly = false;  // slide in as soon as it is enabled
  float delayBeforeHide = 0;      // seconds
  float speed = 100;              // canvas units per second

  static constexpr float kJourney = 60;  // canvas units between shown and hidden

  void Show(bool show);
  bool IsMoving() const { return isMoving_; }
  /// The box's offset from its place now (0, 0 when shown, 0, 60 when hidden).
  eng::Vec2 Offset() const { return offset_; }
  /// Whether a hide is waiting out its delay.
  bool HidePending() const { return hideRoutine_ != 0; }

  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<TranslatingPanel>& t);

private:
  eng::Routine HudRaceSetInactive();
  void Begin(eng::Vec2 from, eng::Vec2 to);
  void Place();
  eng::Vec2 home_;                 // the box's anchored position when enabled
  eng::Vec2 offset_;               // where it is now, from home
  eng::Vec2 start_, end_;
  double startTime_ = 0;
  float journeyLength_ = kJourney;
  bool isMoving_ = false;
  eng::RoutineId hideRoutine_ = 0;
};
