// Routines: their waits and the scheduler that resumes them in the frame order.
#include <algorithm>

#include "engine/log.h"
#include "routine_scheduler.h"

namespace eng {

// Logging here keeps the exception from leaving the resume call in Run. The depth count and the
// running flag are restored there by plain statements, which an escaping exception would skip.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    log::Error(std::string("Routine failed: ") + e.what());
  } catch (...) {
    log::Error("Routine failed with an unknown exception");
  }
}

void Wait::Awaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  RoutineState* state = h.promise().state;
  if (!state || !state->scheduler) return;  // a routine run outside the scheduler never resumes
  // The leaf is the coroutine that is waiting now, so the next Run resumes exactly this handle.
  state->leaf = h;
  state->scheduler->Arm(*state, *this);
}

RoutineScheduler::~RoutineScheduler() { StopAll(); }

void RoutineScheduler::StopAll() {
  for (auto& e : entries_) e->stopped = true;
  Sweep();
}

void RoutineScheduler::Arm(RoutineState& state, const Wait::Awaiter& wait) {
  state.kind = wait.kind;
  state.frame = time_.frameCount;
  state.predicate = wait.predicate;
  switch (wait.kind) {
    // The wait becomes an absolute time: 0.5 seconds armed at time 2.0 is over once the clock
    // reaches 2.5.
    case WaitKind::Seconds: state.until = time_.time + wait.seconds; break;
    case WaitKind::RealSeconds: state.until = time_.unscaledTime + wait.seconds; break;
    default: state.until = 0; break;
  }
  state.fixedStep = time_.fixedStepCount;
  state.armedAtEndOfFrame = inEndOfFrame_;
}

RoutineId RoutineScheduler::Start(Component& owner, Routine routine) {
  if (!routine.Valid()) return 0;
  auto e = std::make_unique<Entry>();
  e->id = nextId_++;
  e->owner = &owner;
  e->routine = std::move(routine);
  e->state.scheduler = this;
  e->state.leaf = e->routine.Handle();
  // The state must be linked before Run, because await_suspend reads it at the first wait. Entries
  // live on the heap, so this address and ref survive growth of entries_.
  e->routine.Handle().promise().state = &e->state;
  Entry& ref = *e;
  entries_.push_back(std::move(e));
  // A routine that finishes without waiting is freed by the Sweep below, so its id is copied
  // first.
  const RoutineId id = ref.id;
  Run(ref);  // up to its first wait
  if (resumeDepth_ == 0) Sweep();
  return id;
}

void RoutineScheduler::Run(Entry& e) {
  e.running = true;
  ++resumeDepth_;
  // Due refuses None, so a routine that suspends without arming a wait is not resumed by the
  // passes.
  e.state.kind = WaitKind::None;
  e.state.leaf.resume();
  --resumeDepth_;
  e.running = false;
  if (e.routine.Done()) e.stopped = true;
}

// Stopping only marks the entry. While a routine is being resumed the freeing is left to a later
// Sweep, so a routine can stop itself without losing the frame it runs in.
void RoutineScheduler::Stop(RoutineId id) {
  for (auto& e : entries_)
    if (e->id == id) e->stopped = true;
  if (resumeDepth_ == 0) Sweep();
}

void RoutineScheduler::StopOwnedBy(const Component& owner) {
  for (auto& e : entries_)
    if (e->owner == &owner) e->stopped = true;
  if (resumeDepth_ == 0) Sweep();
}

size_t RoutineScheduler::Count() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->stopped; }));
}

bool RoutineScheduler::Due(const Entry& e, Phase phase) const {
  const RoutineState& s = e.state;
  switch (s.kind) {
    case WaitKind::Seconds: return phase == Phase::Frame && time_.frameCount > s.frame && time_.time >= s.until;
    case WaitKind::RealSeconds: return phase == Phase::Frame && time_.frameCount > s.frame && time_.unscaledTime >= s.until;
    case WaitKind::NextFrame: return phase == Phase::Frame && time_.frameCount > s.frame;
    case WaitKind::Until: return phase == Phase::Frame && time_.frameCount > s.frame && (!s.predicate || s.predicate());
    case WaitKind::FixedStep: return phase == Phase::Fixed && time_.fixedStepCount > s.fixedStep;
    case WaitKind::EndOfFrame:
      // A wait armed in frame 10 before the end-of-frame pass ends in frame 10; one armed during
      // that pass ends in frame 11. Without the flag, a loop of such waits could not tell the two
      // apart.
      return phase == Phase::EndOfFrame && (!s.armedAtEndOfFrame || time_.frameCount > s.frame);
    case WaitKind::None: return false;
  }
  return false;
}

void RoutineScheduler::Resume(Phase phase) {
  // Routines started while this pass runs wait for a later pass.
  const size_t n = entries_.size();
  for (size_t i = 0; i < n && i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    if (e.stopped || e.running || !Due(e, phase)) continue;
    Run(e);
  }
  Sweep();
}

void RoutineScheduler::ResumeAfterFrame() { Resume(Phase::Frame); }
void RoutineScheduler::ResumeAfterFixedStep() { Resume(Phase::Fixed); }
void RoutineScheduler::ResumeEndOfFrame() {
  inEndOfFrame_ = true;
  Resume(Phase::EndOfFrame);
  inEndOfFrame_ = false;
}

void RoutineScheduler::Sweep() {
  if (resumeDepth_ > 0) return;
  // Freeing a frame can run destructors that stop other routines; collect first, then free.
  std::vector<std::unique_ptr<Entry>> dead;
  auto it = std::stable_partition(entries_.begin(), entries_.end(), [](const auto& e) { return !e->stopped || e->running; });
  for (auto j = it; j != entries_.end(); ++j) dead.push_back(std::move(*j));
  entries_.erase(it, entries_.end());
  // The raised depth makes a nested Sweep return at once, so entries stopped by these destructors
  // stay marked until a later sweep.
  ++resumeDepth_;
  dead.clear();
  --resumeDepth_;
}

}  // namespace eng
