// Where the player's own files go and how a new one is written (see PlayerFiles.h).
#include "core/PlayerFiles.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "engine/platform.h"

std::filesystem::path PlayerFilesFolder() {
  std::string pictures = eng::platform::PicturesFolder();
  if (pictures.empty()) {
    const char* home = std::getenv("HOME");
    // An unset and an empty HOME are treated alike; an empty one would otherwise give "/Pictures"
    // at the file system's root.
    if (!home || !*home) return {};
    pictures = std::string(home) + "/Pictures";
  }
  return std::filesystem::path(pictures) / "ZevDrive";
}

namespace {
NewPlayerFile Failed(std::string path, std::string error) {
  NewPlayerFile r;
  r.path = std::move(path);
  r.error = std::move(error);
  return r;
}
}  // namespace

NewPlayerFile WriteNewPlayerFile(std::string_view stem, std::string_view extension, std::span<const uint8_t> bytes) {
  const std::filesystem::path folder = PlayerFilesFolder();
  if (folder.empty()) return Failed("", "there is no pictures folder to write to");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return Failed(folder.string(), "cannot make the folder " + folder.string() + ": " + ec.message());
  // The extension comes without its dot: "png" becomes ".png".
  const std::string prefix(stem), suffix = "." + std::string(extension);
  // The temporary name is this call's own (the address of a local is unique while it runs).
  const std::filesystem::path part =
      folder / ("." + prefix + "-" + std::to_string(reinterpret_cast<uintptr_t>(&bytes)) + ".part");
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, because buffered bytes may reach the disk only now, and a failure of
    // that last flush shows in the stream state only afterwards.
    out.close();
    if (!out) {
      std::filesystem::remove(part, ec);
      return Failed(part.string(), "could not write " + part.string());
    }
  }
  for (int n = 1; n < 100000; ++n) {
    const std::filesystem::path name = folder / (prefix + "-" + std::to_string(n) + suffix);
    // This check only skips names known to be taken; the link below decides. If another process
    // takes the name in between, the link reports file_exists and the next number is tried. With
    // paint-1.png and paint-2.png present, the result is paint-3.png.
    if (std::filesystem::exists(name, ec)) continue;
    std::filesystem::create_hard_link(part, name, ec);
    if (ec == std::errc::file_exists) continue;
    // The link is a second name for the same data, so dropping the temporary name leaves the new
    // file whole. Called without ec, which still holds the link's result for the next line.
    std::filesystem::remove(part);
    if (ec) return Failed(name.string(), "could not write " + name.string() + ": " + ec.message());
    NewPlayerFile r;
    r.ok = true;
    r.path = name.string();
    return r;
  }
  std::filesystem::remove(part, ec);
  return Failed(folder.string(), "no free file name in " + folder.string());
}
