// Formatting the output with rustfmt, run as a child process over temporary
// files (no pipes to deadlock on, whatever the size of the text).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lexer/rules.hpp"

namespace zelk::expand_tool {

struct Formatted {
  bool ok = false;
  std::string text;     // the formatted code when ok
  std::string problem;  // otherwise: why not, in a few words
};

// The first executable file `name` in the directories of `path_list` (the
// value of PATH: entries separated by `:`, an empty one meaning the current
// directory).
std::optional<std::string> find_program(std::string_view name, std::string_view path_list);

// `program --edition YEAR --emit stdout` with `code` on its standard input:
// the code is in the crate's edition, whose keywords rustfmt must know.
Formatted run_rustfmt(const std::string& program, const std::string& code,
                      Edition edition = Edition::Rust2021);

}  // namespace zelk::expand_tool
