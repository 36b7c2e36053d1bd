// Entry point of the game program: the game, its automation console and the store command line.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <iostream>
#include <string>

#include "bench_run.h"
#include "console.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "game_host.h"
#include "headless_run.h"
#include "prefs_commands.h"
#include "windowed_run.h"
#include "engine/state_hash.h"
#include "engine/window.h"
#include "replay/ReplayDrive.h"

namespace {
void Usage(std::ostream& out) {
  out << "usage: zevdrive [--version] [--headless] [--console] [--store PATH | --memory-store] [--content DIR] [--scene NAME]\n"
         "                [--config FILE] [--seconds N] [--seed N] [--replay FILE] [--bench SECONDS [--cap FPS]]\n"
         "       zevdrive prefs dump|get|set|delete|clear ... [--store PATH]\n";
}
}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "prefs") == 0) return RunPrefsCli(argc - 2, argv + 2, std::cout, std::cerr);

  HostOptions host;
  HeadlessOptions headless;
  bool console = false;
  bool wantHeadless = false;
  std::string startScene;  // a scene to open right after start (test scenes), by name
  std::optional<uint64_t> seed;  // the runtime's random seed; none: a device seed
  std::string replayPath;        // a saved drive to play back instead of the menu
  std::optional<BenchOptions> bench;  // measure --scene (else Level1) in the window, then quit
  double benchCap = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "zevdrive: " << name << " needs a value\n";
        Usage(std::cerr);
        std::exit(2);
      }
      // An empty value would mean the default (for --store, the player's own profile), and one
      // like "--memory-store" is the next option, not a file to create: both are usage errors.
      const std::string v = argv[++i];
      if (v.empty() || v.rfind("--", 0) == 0) {
        std::cerr << "zevdrive: " << name << " needs a value, got \"" << v << "\"\n";
        Usage(std::cerr);
        std::exit(2);
      }
      return v;
    };
    if (a == "--headless") wantHeadless = true;
    else if (a == "--console") console = true;
    else if (a == "--store") host.storePath = value("--store");
    else if (a == "--memory-store") host.memoryStore = true;
    else if (a == "--content") host.contentDir = value("--content");
    else if (a == "--config") host.configPath = value("--config");
    else if (a == "--scene") startScene = value("--scene");
    else if (a == "--replay") replayPath = value("--replay");
    else if (a == "--seconds") {
      // Checked rather than read with atof: a word that is not a number would silently run the
      // tour, and one too large would overflow the frame count.
      const std::string text = value("--seconds");
      double s = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), s);
      if (ec != std::errc() || end != text.data() + text.size() || !(s > 0 && s <= 1e7)) {
        std::cerr << "zevdrive: --seconds needs a number of seconds above 0 and at most 10000000, got " << text << '\n';
        return 2;
      }
      headless.seconds = s;
    }
    else if (a == "--bench" || a == "--cap") {
      const std::string text = value(a.c_str());
      double v = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec != std::errc() || end != text.data() + text.size() || !(v >= (a == "--cap" ? 0 : 1) && v <= 3600)) {
        std::cerr << "zevdrive: " << a << (a == "--cap" ? " needs frames a second from 0 (none) to 3600, got "
                                                         : " needs a number of seconds from 1 to 3600, got ")
                  << text << '\n';
        return 2;
      }
      if (a == "--cap") benchCap = v;
      else bench = BenchOptions{.seconds = v};
    }
    else if (a == "--seed") {
      // The same seed gives the same random choices (advert fills, the siren's spots, broken lamps).
      const std::string text = value("--seed");
      uint64_t parsed = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
      if (ec != std::errc() || end != text.data() + text.size()) {
        std::cerr << "zevdrive: --seed needs a whole number from 0 to 18446744073709551615, got " << text << '\n';
        return 2;
      }
      seed = parsed;
    }
    else if (a == "--version") {
      std::cout << "zevdrive " << ZEV_VERSION << '\n';
      return 0;
    }
    else if (a == "--help" || a == "-h") {
      Usage(std::cout);
      return 0;
    } else {
      std::cerr << "zevdrive: unknown option " << a << '\n';
      Usage(std::cerr);
      return 2;
    }
  }
  // A window when there is a display and none of the headless modes was asked for.
  const bool haveDisplay = (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) ||
                           (std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY"));
  std::unique_ptr<eng::Window> window;
  if (!console && !wantHeadless && haveDisplay && headless.seconds <= 0) {
    std::string error;
    window = OpenGameWindow(error, StoredMsaaSamples(host));
    if (!window) std::cerr << "zevdrive: no window (" << error << "); running headless\n";
  }

  if (console) {
    eng::log::SetEcho(false);  // standard output carries only the console's answers
  } else {
    eng::log::SetEchoLevel(eng::LogLevel::Warning);
  }
  if (!window) {
    // Headless runs never start a browser; the address is only logged.
    eng::platform::SetAddressOpener([](const std::string& url) {
      eng::log::Info("Would open " + url);
      return true;
    });
  }

  GameHost game(host);
  std::string error;
  if (!game.Boot(error, window ? WindowPlatform(*window) : GameHost::PlatformSetUp{})) {
    std::cerr << "zevdrive: " << error << '\n';
    return 1;
  }
  // Set once the start-up scene is up, which draws nothing random: setting the seed restarts the
  // streams, so every scene after it makes the same choices on every run with this seed.
  if (seed) game.World().SetSeed(*seed);
  if (bench) {
    if (!window) {
      std::cerr << "zevdrive: --bench draws in a window and needs a display\n";
      return 2;
    }
    if (!startScene.empty()) bench->scene = startScene;
    bench->frameCap = benchCap;
    return RunWindowedBench(game, *window, *bench, std::cout);
  }
  if (!startScene.empty() && !game.World().LoadScene(startScene)) {
    std::cerr << "zevdrive: no scene named " << startScene << '\n';
    return 2;
  }
  if (!replayPath.empty()) {
    std::string replayError;
    std::optional<replay::Replay> saved = replay::LoadFile(replayPath, replayError);
    replay::ReplayPlayback& player = game.World().Single<replay::ReplayPlayback>();
    if (!saved || !player.Start(game.World(), std::move(*saved), replayError)) {
      std::cerr << "zevdrive: " << replayError << '\n';
      return 1;
    }
    if (!window && !console) {
      // Without a window the drive is played to its end and its outcome told.
      while (player.Active() && !player.Finished() && player.Problem().empty()) game.Step(1, 60.0);
      if (!player.Problem().empty()) {
        std::cerr << "zevdrive: " << player.Problem() << '\n';
        return 1;
      }
      std::printf("replay: %.2f s of %s played; state %016llx\n", player.Seconds(), game.World().ActiveScene().Name().c_str(),
                  static_cast<unsigned long long>(eng::HashSimulationState(game.World())));
      return 0;
    }
  }
  if (console) {
    // The echo is off in console mode; start-up trouble still belongs on standard error.
    for (const eng::LogLine& l : game.StartUpLines()) std::cerr << "zevdrive: " << eng::LogLevelName(l.level) << ": " << l.message << '\n';
    return RunConsole(game);
  }
  if (window) {
    const int code = RunWindowedGame(game, *window);
    return code;
  }
  return RunHeadless(game, headless, std::cout);
}
