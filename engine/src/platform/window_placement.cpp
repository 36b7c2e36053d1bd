// The window's placement file (the size and full-screen state kept from one run to the next) and
// the choice of the video path the window opens on.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/log.h"
#include "engine/window.h"

namespace eng {

namespace {

// Smaller than this the game's screens do not fit; larger is no display there is.
constexpr int kMinSide = 160, kMaxSide = 16384;

// Accepts the text only when all of it is one integer: "640" passes, while "640px", an empty text
// or a number too large for int fails. A failed call may still have changed out ("640px" leaves
// 640 there), so use it only after true.
bool ReadInt(const std::string& text, int& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Gives nullopt only when the file does not open. Any file that opens yields a placement: a bad
// line is logged and leaves its field as it was, unknown keys are passed over silently, and a
// repeated key takes its last usable value.
std::optional<WindowPlacement> ReadWindowPlacement(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;  // the first run: nothing kept yet
  WindowPlacement p;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string key, value, extra;
    if (!(words >> key) || key[0] == '#') continue;
    // A missing value stays empty and fails ReadInt; a third word lands in extra and spoils the
    // line too.
    words >> value >> extra;
    int v = 0;
    const bool isInt = extra.empty() && ReadInt(value, v);
    auto bad = [&] {
      log::Warning("Window: " + path + " line " + std::to_string(number) + ": unusable " + key + " '" + value +
                   "'; using the default");
    };
    if (key == "width" || key == "height") {
      if (!isInt || v < kMinSide || v > kMaxSide) {
        bad();
        continue;
      }
      (key == "width" ? p.width : p.height) = v;
    } else if (key == "fullscreen") {
      if (!isInt || (v != 0 && v != 1)) {
        bad();
        continue;
      }
      p.fullscreen = v == 1;
    }
  }
  return p;
}

// Writes a temporary file beside the target and renames it over the old one, so a failed write
// leaves the previous placement intact.
bool WriteWindowPlacement(const std::string& path, const WindowPlacement& p) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The error code is not checked here: if the folder could not be made, opening the temporary
  // file fails and is reported below.
  if (const fs::path folder = fs::path(path).parent_path(); !folder.empty()) fs::create_directories(folder, ec);
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << "# The game window, written when the game ends\n"
        << "width " << p.width << "\nheight " << p.height << "\nfullscreen " << (p.fullscreen ? 1 : 0) << '\n';
    // Closing flushes the buffer, so a full disk shows in the stream's state before the check; the
    // destructor would hide it.
    out.close();
    if (!out) {
      log::Warning("Window: cannot write " + temporary + "; the window's size is not kept");
      std::remove(temporary.c_str());
      return false;
    }
  }
  fs::rename(temporary, path, ec);
  if (ec) {
    log::Warning("Window: cannot replace " + path + ": " + ec.message() + "; the window's size is not kept");
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// An explicit request wins, then X11, then Wayland, so a session offering both displays gets
// "x11". Null and empty both count as unset, and an empty result means no choice was made.
std::string ChooseVideoDriver(const char* requested, const char* display, const char* waylandDisplay) {
  auto set = [](const char* v) { return v && *v; };
  if (set(requested)) return requested;
  if (set(display)) return "x11";
  if (set(waylandDisplay)) return "wayland";
  return {};
}

}  // namespace eng
