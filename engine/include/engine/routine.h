/// Timed routines: C++ coroutines owned by a component and resumed by the frame loop.
///
///   eng::Routine Blink() {
///     while (true) { Toggle(); co_await eng::Wait::Seconds(0.5f); }
///   }
///   StartRoutine(Blink());
///
/// A routine runs at once up to its first wait. Where each wait resumes in the frame order:
///   Wait::Seconds(s)      scaled game time; checked after the per-frame updates (s <= 0: next frame)
///   Wait::RealSeconds(s)  unscaled time; checked after the per-frame updates
///   Wait::NextFrame()     after the per-frame updates of the next frame
///   Wait::FixedStep()     after the next fixed physics step
///   Wait::EndOfFrame()    in the end-of-frame phase of this frame (after rendering and the GUI pass)
///   Wait::Until(pred)     after the per-frame updates of the first frame where pred() is true
///   co_await Other()      runs another routine to its end, then goes on
/// A routine stops when it returns, when its owner calls StopRoutine / StopAllRoutines, when its
/// owner component is destroyed, and when the owner's scene object stops being active in the
/// hierarchy (disabling only the component does not stop its routines). A stopped routine's frame,
/// and the locals in it, are freed at once, or right after it yields if it stopped itself.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace eng {

class RoutineScheduler;

enum class WaitKind : uint8_t { None, Seconds, RealSeconds, NextFrame, FixedStep, EndOfFrame, Until };

/// What the innermost suspended coroutine of one routine waits for. Shared by a routine and the
/// routines it awaits.
struct RoutineState {
  RoutineScheduler* scheduler = nullptr;
  std::coroutine_handle<> leaf;  // the coroutine to resume
  WaitKind kind = WaitKind::None;
  double until = 0;              // Seconds / RealSeconds: the time to resume at
  int64_t frame = 0;             // the frame it was armed in; frame waits resume in a later one
  int64_t fixedStep = 0;         // FixedStep: resume after a later fixed step than this
  bool armedAtEndOfFrame = false;  // EndOfFrame armed inside the end-of-frame phase: next frame's
  std::function<bool()> predicate;
};

class Routine {
public:
  struct promise_type {
    RoutineState* state = nullptr;
    std::coroutine_handle<> continuation;  // the routine that awaits this one
    bool finished = false;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        promise_type& p = h.promise();
        p.finished = true;
        if (p.continuation) {
          if (p.state) p.state->leaf = p.continuation;
          return p.continuation;
        }
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  bool Done() const { return !handle_ || handle_.promise().finished; }

  // Awaiting a routine from another runs it to its end first.
  bool await_ready() const noexcept { return Done(); }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
    handle_.promise().state = parent.promise().state;
    handle_.promise().continuation = parent;
    if (handle_.promise().state) handle_.promise().state->leaf = handle_;
    return handle_;
  }
  void await_resume() const noexcept {}

  std::coroutine_handle<promise_type> Handle() const { return handle_; }

private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  std::coroutine_handle<promise_type> handle_;
};

/// The waits a routine can await.
struct Wait {
  struct Awaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h);
    void await_resume() const noexcept {}
  };
  static Awaiter Seconds(float seconds) { return {WaitKind::Seconds, seconds, {}}; }
  static Awaiter RealSeconds(float seconds) { return {WaitKind::RealSeconds, seconds, {}}; }
  static Awaiter NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
  static Awaiter FixedStep() { return {WaitKind::FixedStep, 0, {}}; }
  static Awaiter EndOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
  static Awaiter Until(std::function<bool()> predicate) { return {WaitKind::Until, 0, std::move(predicate)}; }
};

/// Identifies one started routine to its owner; 0 is "none".
using RoutineId = uint64_t;

}  // namespace eng
