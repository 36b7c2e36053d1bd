// The game booted once for a fuzz program whose inputs need the game's types and content: a
// memory store, the game's own content folder, silent logs. It lives as long as the process, so
// prefabs stay loaded between inputs.
#pragma once

#include <string>

#include "engine/log.h"
#include "game_host.h"

/// The booted game, or null (the reason logged) when it cannot boot.
inline GameHost* BootFuzzHost(const char* program) {
  eng::log::SetEcho(false);
  HostOptions options;
  options.memoryStore = true;
  options.contentDir = ZEV_CONTENT_DIR;
  auto* host = new GameHost(options);
  std::string error;
  if (host->Boot(error)) return host;
  eng::log::SetEcho(true);
  eng::log::Error(std::string(program) + ": the game does not boot: " + error);
  return nullptr;
}
