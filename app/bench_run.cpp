// The windowed benchmark run: the loading screen, then the chosen scene, each measured in turn.
#include "bench_run.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <sstream>
#include <vector>

#include "console.h"
#include "engine/log.h"
#include "engine/path_follower.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/window.h"
#include "flow/GameController3.h"
#include "vehicle/AIDriver.h"
#include "windowed_run.h"

double SecondsSinceProcessStart() {
  // /proc/self/stat's 22nd field is the start in clock ticks after boot; /proc/uptime is now.
  std::ifstream stat("/proc/self/stat"), uptime("/proc/uptime");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');  // the program's name may hold spaces
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int i = 3; i < 22 && fields >> field; ++i) {}
  double startTicks = 0, now = 0;
  if (!(fields >> startTicks) || !(uptime >> now)) return -1;
  const long hz = sysconf(_SC_CLK_TCK);
  return hz > 0 ? now - startTicks / static_cast<double>(hz) : -1;
}

std::string DrivePlayerAlongTrafficRoute(eng::Runtime& rt, float maxSpeedKmh) {
  GameController3* session = rt.FindFirst<GameController3>();
  eng::SceneObject* car = session ? session->GetPlayerCar() : nullptr;
  eng::WaypointPath* route = rt.FindFirst<eng::WaypointPath>();
  if (!car || !route) return rt.ActiveScene().Name() + " has no player car or no traffic route";
  const std::vector<eng::Vec3> points = route->Waypoints();
  if (points.size() < 2) return rt.ActiveScene().Name() + "'s traffic route has fewer than two waypoints";
  // Where the traffic is farthest away, so the drive does not begin in a queue.
  size_t best = 0;
  float bestGap = -1;
  for (size_t i = 0; i < points.size(); ++i) {
    float gap = std::numeric_limits<float>::max();
    for (eng::PathFollower* f : rt.FindAll<eng::PathFollower>()) gap = std::min(gap, (f->Owner().Position() - points[i]).Length());
    if (gap > bestGap) bestGap = gap, best = i;
  }
  const size_t next = (best + 1) % points.size();
  const eng::Vec3 along = points[next] - points[best];
  car->SetPosition(points[best] + eng::Vec3{0, 0.6f, 0});
  car->SetEuler({0, std::atan2(along.x, along.z) * eng::kRadToDeg, 0});
  AIDriver& ai = car->Add<AIDriver>();
  ai.waypointsContainer = &route->Owner();
  ai.currentWaypoint = static_cast<int32_t>(next);
  ai.maxSpeed = maxSpeedKmh;
  return {};
}

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

/// CPU seconds the process has used on all its threads (the software renderer's included).
double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

/// The process's peak resident memory so far (VmHWM) in MB; 0 where /proc does not tell.
double PeakMemoryMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) {
      std::istringstream in(line.substr(6));
      double kb = 0;
      in >> kb;
      return kb / 1024.0;
    }
  return 0;
}

/// One scene's figures over its measured frames.
struct Figures {
  std::string scene;
  int frames = 0;
  double wallSeconds = 0, cpuSeconds = 0;
  double engineMs = 0, glMs = 0;  // summed over the frames
  double peakMb = 0;
  double draws = 0, triangles = 0, casters = 0;  // summed over the frames, every view and the 2-D pass
  double Fps() const { return wallSeconds > 0 ? frames / wallSeconds : 0; }
  double CpuMsPerFrame() const { return frames > 0 ? cpuSeconds * 1000 / frames : 0; }
};

void Print(std::ostream& out, const Figures& f) {
  char line[400];
  const double n = std::max(1, f.frames);
  std::snprintf(line, sizeof line,
                "bench %s: %d frames in %.2f s, %.1f fps, CPU %.1f ms a frame over all threads (%.0f%% of a core), "
                "engine %.2f ms, GL %.2f ms, peak memory %.1f MB\n",
                f.scene.c_str(), f.frames, f.wallSeconds, f.Fps(), f.CpuMsPerFrame(),
                f.wallSeconds > 0 ? 100 * f.cpuSeconds / f.wallSeconds : 0.0, f.engineMs / n, f.glMs / n, f.peakMb);
  out << line;
  std::snprintf(line, sizeof line, "bench %s: %.0f draws, %.1fk triangles, %.0f shadow casters a frame\n", f.scene.c_str(),
                f.draws / n, f.triangles / n / 1000, f.casters / n);
  out << line << std::flush;
}

/// The run's steps: each scene loads, settles for a second, then is measured.
class BenchRun {
public:
  BenchRun(GameHost& game, const BenchOptions& options, std::ostream& out) : game_(game), options_(options), out_(out) {}

  int Code() const { return code_; }

  void BeforeFrame() { frameStart_ = Clock::now(); }

  /// After the runtime's frame, before the picture is shown.
  void AfterRuntimeFrame() {
    const double frameMs = Since(frameStart_) * 1000;
    const eng::RenderStats stats = eng::LastFrameStats(game_.World());
    engineMs_ = std::max(0.0, frameMs - stats.driverMilliseconds);
    driverMs_ = stats.driverMilliseconds;
    last_ = stats;
    swapStart_ = Clock::now();
  }

  /// Just before the picture is shown, after any wait for the frame cap.
  void BeforeSwap() { swapStart_ = Clock::now(); }

  /// After the picture is shown; false ends the run.
  bool AfterFrame() {
    const double swapMs = Since(swapStart_) * 1000;
    eng::Runtime& rt = game_.World();
    switch (step_) {
      case Step::LoadBaseline: return Load(kBaseline, Step::SettleBaseline);
      case Step::SettleBaseline: return Settle(Step::MeasureBaseline);
      case Step::MeasureBaseline: return Measure(swapMs, Step::LoadTarget);
      case Step::LoadTarget: return Load(options_.scene, Step::PrepareTarget);
      case Step::PrepareTarget:
        if (rt.SceneChangePending() || rt.ActiveScene().Name() != options_.scene) return true;
        if (GameController3* session = rt.FindFirst<GameController3>()) {
          // A level: past the control dialog, and once the car is there (a few frames, at most
          // five seconds), the computer at the wheel along the town's roads.
          // The dialog's button takes a click only once the dialog is up and interactable, which
          // may be a few frames in; a click refused before that would leave the dialog over the
          // measured frames, so it is tried each frame until it is taken.
          ++prepareFrames_;
          if (!controlsClosed_ && prepareFrames_ < 300) {
            Console console(game_);
            controlsClosed_ = console.Handle("click /Canvas/SelectControls/Box/BtnOk").rfind("{\"ok\":true", 0) == 0;
            return true;
          }
          if (!session->GetPlayerCar() && prepareFrames_ < 300) return true;
          if (const std::string problem = DrivePlayerAlongTrafficRoute(rt, 50); !problem.empty()) {
            eng::log::Error("Bench: " + problem);
            code_ = 2;
            return false;
          }
        }
        step_ = Step::SettleTarget;
        settleUntil_ = Clock::now() + std::chrono::seconds(1);
        return true;
      case Step::SettleTarget: return Settle(Step::MeasureTarget);
      case Step::MeasureTarget: return Measure(swapMs, Step::Done);
      case Step::Done: break;
    }
    return false;
  }

  void Report() const {
    for (const Figures& f : results_) Print(out_, f);
    if (results_.size() == 2 && results_[0].frames > 0 && results_[1].frames > 0) {
      char line[200];
      std::snprintf(line, sizeof line, "bench %s beside %s: %.3fx the frame rate, %.3fx the CPU time a frame\n",
                    results_[1].scene.c_str(), results_[0].scene.c_str(), results_[1].Fps() / results_[0].Fps(),
                    results_[1].CpuMsPerFrame() / std::max(1e-9, results_[0].CpuMsPerFrame()));
      out_ << line << std::flush;
    }
  }

private:
  // The loading screen with nothing to load: one still 2-D screen, the window's own cost.
  static constexpr const char* kBaseline = "Preloader";
  enum class Step { LoadBaseline, SettleBaseline, MeasureBaseline, LoadTarget, PrepareTarget, SettleTarget, MeasureTarget, Done };

  bool Load(const std::string& scene, Step next) {
    if (!game_.World().LoadScene(scene)) {
      code_ = 2;
      return false;
    }
    step_ = next;
    settleUntil_ = Clock::now() + std::chrono::seconds(1);
    return true;
  }
  bool Settle(Step next) {
    eng::Runtime& rt = game_.World();
    if (rt.SceneChangePending() || Clock::now() < settleUntil_) return true;
    step_ = next;
    current_ = Figures{rt.ActiveScene().Name()};
    measureStart_ = Clock::now();
    cpuStart_ = ProcessCpuSeconds();
    return true;
  }
  bool Measure(double swapMs, Step next) {
    ++current_.frames;
    current_.engineMs += engineMs_;
    current_.glMs += driverMs_ + swapMs;  // the software renderer finishes drawing in the swap
    current_.draws += last_.drawCalls;
    current_.triangles += last_.triangles;
    current_.casters += last_.shadowCasters;
    if (Since(measureStart_) < options_.seconds) return true;
    current_.wallSeconds = Since(measureStart_);
    current_.cpuSeconds = ProcessCpuSeconds() - cpuStart_;
    current_.peakMb = PeakMemoryMb();
    results_.push_back(current_);
    step_ = next;
    return next != Step::Done;
  }

  GameHost& game_;
  const BenchOptions& options_;
  std::ostream& out_;
  Step step_ = Step::LoadBaseline;
  int code_ = 0;
  int prepareFrames_ = 0;
  bool controlsClosed_ = false;
  Clock::time_point frameStart_, swapStart_, settleUntil_, measureStart_;
  double engineMs_ = 0, driverMs_ = 0, cpuStart_ = 0;
  eng::RenderStats last_;  // the frame just drawn
  Figures current_;
  std::vector<Figures> results_;
};

}  // namespace

int RunWindowedBench(GameHost& game, eng::Window& window, const BenchOptions& options, std::ostream& out) {
  eng::Runtime& rt = game.World();
  if (rt.SceneIndexOf(options.scene) < 0) {
    out << "bench: no scene named " << options.scene << '\n';
    return 2;
  }
  window.SetVsync(false);
  window.SetFrameCap(options.frameCap);
  BenchRun run(game, options, out);
  eng::WindowLoopHooks hooks;
  hooks.beforeFrame = [&](double seconds) {
    game.Clock().Advance(seconds);
    run.BeforeFrame();
  };
  hooks.render = [&](eng::Window&) { run.AfterRuntimeFrame(); };
  hooks.afterFrame = [&] { return run.AfterFrame(); };
  // Held to a cap it runs as the game does, leaving out frames that would show the same picture
  // (the idle menu); uncapped every frame is drawn, as the drawing is what is measured.
  if (options.frameCap > 0) ShowOnlyChangedFrames(rt, hooks);
  hooks.pictureChanged = [&run, changed = hooks.pictureChanged] {
    run.BeforeSwap();  // the wait for the cap is no GL time
    return !changed || changed();
  };
  eng::RunWindowed(rt, window, hooks);
  run.Report();
  ReleaseWindowRenderer(rt);
  return run.Code();
}
