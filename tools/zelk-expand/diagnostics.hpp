// Diagnostics of the tool: the compile-error invocations found in a derive's
// output, the crate walk's findings, and their rendering in rustc's human,
// short and JSON forms, the first two colored as rustc colors them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "errors/error.hpp"
#include "tokens/token.hpp"
#include "zelk-expand/source_file.hpp"

namespace zelk::expand_tool {

enum class Level { Error, Warning };

struct Diagnostic {
  std::string message;
  std::uint32_t byte_start = 0;
  std::uint32_t byte_end = 0;  // exclusive
  Level level = Level::Error;
  std::vector<std::string> help;  // `= help: ...` lines under the snippet
};

enum class ErrorFormat { Human, Short, Json };

// ANSI colors of rustc's terminal output; `color = false` gives plain text.
struct Style {
  bool color = false;
};

// One diagnostic per `::core::compile_error! { "..." }` in `tokens`, at any
// depth, in order; the range runs from the start of the path's span to the
// end of the literal's span.
std::vector<Diagnostic> find_compile_errors(const TokenBuffer& tokens, const SourceFile& file);

// The messages of an error (a lexing error, say) as diagnostics.
std::vector<Diagnostic> diagnostics_of(const Error& error, const SourceFile& file);

// "line:col-line:col", columns 1-based in characters, end exclusive.
std::string line_col_range(const Diagnostic& d, const SourceFile& file);

std::string render_human(const Diagnostic& d, const SourceFile& file, Style style = {});
std::string render_short(const Diagnostic& d, const SourceFile& file, Style style = {});
std::string render_json(const Diagnostic& d, const SourceFile& file);  // one line, no newline
// In the chosen format, with the line break(s) that separate diagnostics.
// JSON is never colored.
std::string render(const Diagnostic& d, const SourceFile& file, ErrorFormat format,
                   Style style = {});

// A message of the tool itself, not tied to a place in a file: "error: ..."
// or "warning: ..." with the help lines, in the chosen format.
std::string render_message(Level level, const std::string& message,
                           const std::vector<std::string>& help, ErrorFormat format,
                           Style style = {});

}  // namespace zelk::expand_tool
