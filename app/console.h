// The automation console: one command per line in, one line of JSON out. See docs/CONSOLE.md.
#pragma once

#include <span>
#include <string>
#include <string_view>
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
  /// An argument as JSON: a quoted word is always a text; an unquoted word is JSON when it parses
  /// (and nests no deeper than eng::kMaxJsonDepth), else a text, so enumeration names and plain
  /// words need no quotes.
  static eng::Json ArgumentJson(const Word& w);

  /// What a command's handler works on: the game and the console's own state (console.cpp).
  struct Context;
  /// Runs one command; `words` start with the command's name. Returns the answer's value, or
  /// throws the command's error (see console.cpp) for an error answer.
  using Handler = eng::Json (*)(Context& context, const std::vector<Word>& words);
  /// One row of the command table: `help` prints name, usage and description; the line's first
  /// word picks the row whose name it is.
  struct Command {
    std::string_view name;
    std::string_view usage;        // every form of the command on one line, e.g. "step <frames> [fps]"
    std::string_view description;  // one line
    Handler run;
  };
  /// Every command, in the order `help` lists them.
  static std::span<const Command> Commands();

private:
  eng::Json Run(const std::vector<Word>& words);

  GameHost& host_;
  eng::LogCapture log_;
  bool quit_ = false;
};

/// Reads commands from standard input until end of input or `quit`; returns the exit code.
int RunConsole(GameHost& host);
