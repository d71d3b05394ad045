// The command line of zelk-expand.
#pragma once

#include <optional>
#include <string>

#include "zelk-expand/diagnostics.hpp"

namespace zelk::expand_tool {

enum class ColorChoice { Auto, Always, Never };

struct Options {
  enum class Action { Expand, Help, Version };
  Action action = Action::Expand;
  ErrorFormat format = ErrorFormat::Human;
  ColorChoice color = ColorChoice::Auto;
  bool rustfmt = true;
  bool handler_checks = false;      // `--features checks`
  std::optional<std::string> item;  // `--item PATH`, as written
  std::string input;                // a file, a crate directory or `-`
};

// The arguments after the program's name. On a usage error, returns false
// with the message in `error`.
bool parse_options(int argc, const char* const* argv, Options& options, std::string& error);

// `--color=auto` colors a terminal, unless NO_COLOR is set to something; an
// explicit `always` or `never` wins over both.
bool use_color(ColorChoice choice, bool stderr_is_terminal, const char* no_color);

// The text of `--help`.
std::string help_text();

}  // namespace zelk::expand_tool
