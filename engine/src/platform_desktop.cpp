// Desktop services: the web-address and folder opener, the pictures folder and picture sharing,
// the screen-sleep preference.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/log.h"
#include "engine/platform.h"
#include "engine/settings_store.h"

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

/// `who` names the caller in the log ("OpenAddress", "OpenFolder").
bool DesktopOpen(const std::string& url, const std::string& who = "OpenAddress") {
  if (!HaveDesktop()) {
    log::Warning(who + ": no desktop to open " + url + " on");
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
    log::Error(who + ": could not start xdg-open");
    return false;
  }
  for (int waited = 0; waited < kOpenerVerdictMs; waited += 10) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
      log::Error(who + ": xdg-open could not open " + url);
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

// ---- pictures ------------------------------------------------------------------------------------

namespace {
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string Home() {
  std::string h = Env("HOME");
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  return h;
}

/// The XDG_PICTURES_DIR line of the user-dirs file: "$HOME/…" or an absolute path, in quotes.
std::string UserDirsEntry(const std::string& home) {
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') {
    if (home.empty()) return {};
    config = home + "/.config";
  }
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_PICTURES_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME", 0) == 0) {
      if (home.empty()) return {};
      v = home + v.substr(5);
    }
    return v.empty() || v[0] != '/' ? std::string() : v;
  }
  return {};
}

class DesktopSharing final : public PictureSharing {
public:
  std::string CaptureFolder() override {
    std::string folder = PicturesFolder();
    if (!folder.empty()) folder += "/ZevDrive";
    else {
      // No pictures folder: beside the player's profile, where the game already keeps its files.
      const std::string store = DefaultSettingsStorePath();
      if (store.empty()) return {};
      folder = std::filesystem::path(store).parent_path().string() + "/screenshots";
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
      log::Error("PictureSharing: cannot make the folder " + folder);
      return {};
    }
    return folder;
  }
  bool Share(const SharedPicture& picture) override {
    // On a desktop the picture is taken from its folder, so sharing shows the folder.
    return OpenFolder(std::filesystem::path(picture.path).parent_path().string());
  }
};

std::unique_ptr<PictureSharing>& InstalledSharing() {
  static std::unique_ptr<PictureSharing> sharing;
  return sharing;
}
}  // namespace

std::string PicturesFolder() {
  const std::string home = Home();
  std::string folder = Env("XDG_PICTURES_DIR");
  if (folder.empty() || folder[0] != '/') folder = UserDirsEntry(home);
  std::error_code ec;
  if (folder.empty() && !home.empty() && std::filesystem::is_directory(home + "/Pictures", ec)) folder = home + "/Pictures";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // The user-dirs rules: a folder set to the home folder itself is switched off.
  if (folder == home || folder == "/") return {};
  return folder;
}

bool OpenFolder(std::string_view path) {
  const std::string folder(path);
  std::error_code ec;
  if (folder.empty() || folder[0] != '/' || !std::filesystem::is_directory(folder, ec)) {
    log::Error("OpenFolder: refused \"" + folder + "\": not a folder of this machine");
    return false;
  }
  for (char c : folder)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      log::Error("OpenFolder: refused a folder name with control characters");
      return false;
    }
  if (Opener()) return Opener()(folder);
  return DesktopOpen(folder, "OpenFolder");
}

PictureSharing& Sharing() {
  std::unique_ptr<PictureSharing>& s = InstalledSharing();
  if (!s) s = std::make_unique<DesktopSharing>();
  return *s;
}

void SetSharing(std::unique_ptr<PictureSharing> sharing) { InstalledSharing() = std::move(sharing); }

void SetScreenSleepAllowed(bool allowed) { gScreenSleepAllowed = allowed; }
bool ScreenSleepAllowed() { return gScreenSleepAllowed; }

}  // namespace eng::platform
