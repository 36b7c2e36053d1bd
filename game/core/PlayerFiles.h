// Files the player keeps outside the profile (exported paint, saved replays): the folder they go
// to and how a new one is written without ever replacing another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

/// The game's folder in the player's pictures folder (where screenshots go), else
/// ~/Pictures/ZevDrive; empty when there is no home folder either. Not made here.
std::filesystem::path PlayerFilesFolder();

/// What writing a new file gave: its path, or why not (the path then names what failed, if any).
struct NewPlayerFile {
  bool ok = false;
  std::string path;
  std::string error;
};

/// Writes `bytes` as "<stem>-<n>.<extension>" in PlayerFilesFolder() (made when missing), n the
/// first free number from 1. The file is written whole under a temporary name and then linked to
/// its name: a link never replaces an existing file, so no earlier file is overwritten, even by a
/// second game writing at the same moment, and a reader never sees half a file.
NewPlayerFile WriteNewPlayerFile(std::string_view stem, std::string_view extension, std::span<const uint8_t> bytes);
