// Desktop services: the web-address opener and the screen-sleep preference.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <thread>

#include "engine/log.h"
#include "engine/platform.h"

extern char** environ;

namespace eng::platform {
namespace {
std::function<bool(const std::string&)>& Opener() {
  static std::function<bool(const std::string&)> opener;
  return opener;
}
bool gScreenSleepAllowed = true;

/// Whether a graphical desktop is there to show a browser on.
bool HaveDesktop() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

/// How long the opener may take to fail before it counts as started: it hands the address to a
/// browser and returns at once, or fails at once (no handler, no browser) with a non-zero status.
constexpr int kOpenerVerdictMs = 300;

bool DesktopOpen(const std::string& url) {
  if (!HaveDesktop()) {
    log::Warning("OpenAddress: no desktop to open " + url + " on");
    return false;
  }
  // Started directly, never through a shell, so nothing in the address is interpreted.
  char prog[] = "xdg-open";
  std::string arg = url;
  char* argv[] = {prog, arg.data(), nullptr};
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", 0, 0);
  const int rc = posix_spawnp(&pid, prog, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    log::Error("OpenAddress: could not start xdg-open");
    return false;
  }
  for (int waited = 0; waited < kOpenerVerdictMs; waited += 10) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
      log::Error("OpenAddress: xdg-open could not open " + url);
      return false;
    }
    if (done < 0) return true;  // reaped elsewhere: nothing more to learn
    usleep(10 * 1000);
  }
  // Still running (a browser that stays in the foreground): reap it off the main thread so no
  // zombie stays.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}
}  // namespace

bool IsWebAddress(std::string_view url) {
  auto starts = [&](std::string_view p) {
    if (url.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    return true;
  };
  size_t rest = 0;
  if (starts("https://")) rest = 8;
  else if (starts("http://")) rest = 7;
  else return false;
  if (url.size() <= rest || url[rest] == '/') return false;  // a host is needed
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  return true;
}

bool OpenAddress(std::string_view url) {
  if (!IsWebAddress(url)) {
    log::Error("OpenAddress: refused \"" + std::string(url) + "\": only http and https addresses open");
    return false;
  }
  const std::string address(url);
  if (Opener()) return Opener()(address);
  return DesktopOpen(address);
}

void SetAddressOpener(std::function<bool(const std::string&)> opener) { Opener() = std::move(opener); }

void SetScreenSleepAllowed(bool allowed) { gScreenSleepAllowed = allowed; }
bool ScreenSleepAllowed() { return gScreenSleepAllowed; }

}  // namespace eng::platform
