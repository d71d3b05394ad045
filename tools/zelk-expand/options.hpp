// The command line of zelk-expand.
#pragma once

#include <optional>
#include <string>

#include "lexer/rules.hpp"
#include "zelk-expand/diagnostics.hpp"

namespace zelk::expand_tool {

enum class ColorChoice { Auto, Always, Never };

struct Options {
  enum class Action { Expand, Help, Version };
  // Run as `cargo zelk-expand`: without PATH, the package around the current
  // directory is expanded.
  bool cargo_subcommand = false;
  Action action = Action::Expand;
  ErrorFormat format = ErrorFormat::Human;
  ColorChoice color = ColorChoice::Auto;
  bool rustfmt = true;
  bool handler_checks = false;               // `--features checks`
  std::optional<std::string> item;           // `--item PATH`, as written
  std::optional<Edition> edition;            // `--edition`, over the package's own
  std::optional<std::string> manifest_path;  // `--manifest-path`
  std::optional<std::string> package;        // `-p`/`--package`
  std::optional<std::string> input;          // a file, a crate directory or `-`

  // Whether the crate is a package that cargo's way of finding one names.
  bool package_mode() const { return !input && (cargo_subcommand || manifest_path || package); }
};

// The arguments after the program's name (and after cargo's `zelk-expand`
// for the subcommand). On a usage error, returns false with the message in
// `error`.
bool parse_options(int argc, const char* const* argv, Options& options, std::string& error);

// `--color=auto` colors a terminal, unless NO_COLOR is set to something; an
// explicit `always` or `never` wins over both.
bool use_color(ColorChoice choice, bool stderr_is_terminal, const char* no_color);

// The text of `--help`, for the tool or for the cargo subcommand.
std::string help_text(bool cargo_subcommand);

}  // namespace zelk::expand_tool
