// The headless run and its summary.
#include "headless_run.h"

#include <chrono>
#include <cmath>
#include <ostream>

#include "console.h"

int RunHeadless(GameHost& host, const HeadlessOptions& options, std::ostream& out) {
  eng::LogCapture capture;
  for (const eng::LogLine& l : host.StartUpLines()) capture.Keep(l);  // booting counts too
  const auto started = std::chrono::steady_clock::now();
  bool toured = true;
  if (options.seconds > 0 || !options.tour) {
    host.Step(std::max(1, static_cast<int>(std::ceil(options.seconds * 60.0))));
  } else {
    // The same path a player takes, pressed through the console so it exercises the real buttons.
    Console console(host);
    const char* script[] = {
        "wait 6",                                            // logo fade, then the menu
        "click /Canvas/MenuPanel/BtnGarage",  "wait 1",
        "click /Canvas/BtnNext",              "wait 0.2",    // page to the next car (locked: no drive)
        "click /Canvas/BtnPrev",              "wait 0.2",    // and back to the free one
        "click /Canvas/CarButtons/BtnPlay",   "wait 1",
        "click /Canvas/SelectPanel/BtnFreeRide",
        "click /Canvas/SelectPanel/StartPoints/BtnStart1",
        "click /Canvas/SelectPanel/Levels/BtnLevel1", "wait 1",
        "click /Canvas/SelectControls/Box/BtnOk",            // the control dialog the level opens on
        "wait 2",                                            // drive about
        "click /Canvas/BtnPause",
        "click /Canvas/PauseMenu/Box/BtnMenu", "wait 1",
    };
    for (const char* line : script) {
      const std::string answer = console.Handle(line);
      if (answer.rfind("{\"ok\":false", 0) == 0) {
        out << "tour step failed: " << line << " -> " << answer << '\n';
        toured = false;
        break;
      }
    }
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const size_t errors = capture.Count(eng::LogLevel::Error);
  const size_t warnings = capture.Count(eng::LogLevel::Warning);
  out << "zevdrive headless run\n";
  out << "  scenes:    ";
  for (size_t i = 0; i < host.ScenesVisited().size(); ++i) out << (i ? " -> " : "") << host.ScenesVisited()[i];
  out << '\n';
  out << "  frames:    " << host.Frames() << " (" << host.World().Time().unscaledTime << " s simulated in " << wall << " s)\n";
  out << "  log:       " << errors << " errors, " << warnings << " warnings\n";
  for (const eng::LogLine& l : capture.Lines())
    if (l.level == eng::LogLevel::Error) out << "    error: " << l.message << '\n';
  out << "  result:    " << (toured && errors == 0 ? "ok" : "problems found") << '\n';
  return toured && errors == 0 ? 0 : 1;
}
