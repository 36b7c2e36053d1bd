// The scheduler that resumes routines at their waits; private to the engine.
#pragma once

#include <memory>
#include <vector>

#include "engine/routine.h"
#include "engine/runtime.h"

namespace eng {

class RoutineScheduler {
public:
  explicit RoutineScheduler(const FrameTime& time) : time_(time) {}
  ~RoutineScheduler();

  RoutineId Start(Component& owner, Routine routine);
  void Stop(RoutineId id);
  void StopOwnedBy(const Component& owner);
  /// Resumes the routines whose waits of the given phase are over.
  void ResumeAfterFrame();
  void ResumeAfterFixedStep();
  void ResumeEndOfFrame();
  size_t Count() const;
  void Arm(RoutineState& state, const Wait::Awaiter& wait);
  void StopAll();

private:
  struct Entry {
    RoutineId id = 0;
    const Component* owner = nullptr;
    Routine routine;
    RoutineState state;
    bool running = false;
    bool stopped = false;
  };
  enum class Phase { Frame, Fixed, EndOfFrame };
  void Resume(Phase phase);
  bool Due(const Entry& e, Phase phase) const;
  void Run(Entry& e);
  void Sweep();

  const FrameTime& time_;
  std::vector<std::unique_ptr<Entry>> entries_;
  RoutineId nextId_ = 1;
  bool inEndOfFrame_ = false;
  int resumeDepth_ = 0;
};

}  // namespace eng
