// The windowed main loop and its frame pacing.
#include <chrono>
#include <thread>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/window.h"

namespace eng {

void FramePacer::SetFps(double fps) {
  period_ = fps > 0 ? 1.0 / fps : 0.0;
  started_ = false;
}

double FramePacer::DelayAt(double now) {
  if (period_ <= 0) return 0;
  if (!started_) {  // the first frame shows at once and sets the schedule
    started_ = true;
    next_ = now + period_;
    return 0;
  }
  const double delay = next_ - now;
  if (delay > 0) {
    next_ += period_;  // on the schedule, not on when the wait really ended: overshoots even out
    return delay;
  }
  // Late. A little: keep the schedule. More than a frame: start it again from now.
  next_ = now - next_ > period_ ? now + period_ : next_ + period_;
  return 0;
}

namespace {

using Clock = std::chrono::steady_clock;

/// Sleeps most of the wait and yields through the last moment, which a sleep tends to overshoot.
/// The yielding spins a core, so the margin is kept short: the pacer evens out a late wake.
void WaitFor(double seconds) {
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const auto margin = std::chrono::microseconds(300);
  if (seconds > 0.002) std::this_thread::sleep_until(until - margin);
  while (Clock::now() < until) std::this_thread::yield();
}

/// Frames this much shorter than any real display's refresh mean vsync is not waiting.
constexpr double kFasterThanAnyDisplay = 1.0 / 300.0;
constexpr int kFastFramesToNotice = 30;

}  // namespace

int RunWindowed(Runtime& runtime, Window& window, const WindowLoopHooks& hooks) {
  Input& input = runtime.Single<Input>();
  double cap = window.FrameCap();
  FramePacer pacer(cap);
  bool pace = !window.VsyncActive();
  bool vsyncWas = window.VsyncActive();
  int fastFrames = 0;
  PixelSize size{-1, -1};
  const auto start = Clock::now();
  auto now = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  double frameStart = -1;
  while (true) {
    input.BeginFrame();
    window.PollEvents(input);
    if (window.CloseRequested()) break;
    if (const PixelSize s = window.DrawableSize(); !(s == size)) {
      size = s;
      if (hooks.resized) hooks.resized(size);
    }
    const double t = now();
    const double seconds = frameStart < 0 ? 1.0 / 60.0 : t - frameStart;  // the first frame gets a nominal step
    frameStart = t;
    if (window.VsyncActive() != vsyncWas) {  // the settings turned vsync on or off
      vsyncWas = window.VsyncActive();
      pace = !vsyncWas;
      fastFrames = 0;
    }
    if (!pace && window.FrameCap() > 0) {
      fastFrames = seconds < kFasterThanAnyDisplay ? fastFrames + 1 : 0;
      if (fastFrames >= kFastFramesToNotice) {
        pace = true;
        log::Info("Window: vsync does not hold the frame rate; the loop keeps to " + std::to_string(window.FrameCap()) + " fps");
      }
    }
    if (hooks.beforeFrame) hooks.beforeFrame(seconds);
    runtime.Frame(seconds);
    window.PlayRumbles(input.TakeRumbles());
    if (hooks.render) hooks.render(window);
    if (pace) {
      if (window.FrameCap() != cap) pacer.SetFps(cap = window.FrameCap());
      if (const double wait = pacer.DelayAt(now()); wait > 0) WaitFor(wait);
    }
    if (!hooks.pictureChanged || hooks.pictureChanged()) window.SwapBuffers();
    if (runtime.QuitRequested()) break;
    if (hooks.afterFrame && !hooks.afterFrame()) break;
  }
  return 0;
}

}  // namespace eng
