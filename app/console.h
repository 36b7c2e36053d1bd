// The automation console: one command per line in, one line of JSON out. See docs/CONSOLE.md.
#pragma once

#include <string>
#include <vector>

#include "engine/log.h"
#include "game_host.h"

class Console {
public:
  explicit Console(GameHost& host);

  /// Runs one command line; the answer is one line of JSON ({"ok":true,"value":…} or
  /// {"ok":false,"error":"…"}) without the line break.
  std::string Handle(const std::string& line);
  bool QuitRequested() const { return quit_; }

  /// Splits a command line into words: spaces separate, a word in double quotes may hold spaces
  /// and JSON escapes. False (with `error`) for an unterminated or malformed quoted word.
  struct Word {
    std::string text;
    bool quoted = false;
  };
  static bool Split(const std::string& line, std::vector<Word>& words, std::string& error);

private:
  eng::Json Run(const std::vector<Word>& words);

  GameHost& host_;
  eng::LogCapture log_;
  bool quit_ = false;
};

/// Reads commands from standard input until end of input or `quit`; returns the exit code.
int RunConsole(GameHost& host);
