// Diagnostics of the tool: the compile-error invocations found in a derive's
// output, and their rendering in rustc's human, short and JSON forms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "errors/error.hpp"
#include "tokens/token.hpp"
#include "zelk-expand/source_file.hpp"

namespace zelk::expand_tool {

struct Diagnostic {
  std::string message;
  std::uint32_t byte_start = 0;
  std::uint32_t byte_end = 0;  // exclusive
};

enum class ErrorFormat { Human, Short, Json };

// One diagnostic per `::core::compile_error! { "..." }` in `tokens`, at any
// depth, in order; the range runs from the start of the path's span to the
// end of the literal's span.
std::vector<Diagnostic> find_compile_errors(const TokenBuffer& tokens, const SourceFile& file);

// The messages of an error (a lexing error, say) as diagnostics.
std::vector<Diagnostic> diagnostics_of(const Error& error, const SourceFile& file);

// "line:col-line:col", columns 1-based in characters, end exclusive.
std::string line_col_range(const Diagnostic& d, const SourceFile& file);

std::string render_human(const Diagnostic& d, const SourceFile& file);
std::string render_short(const Diagnostic& d, const SourceFile& file);
std::string render_json(const Diagnostic& d, const SourceFile& file);  // one line, no newline
// In the chosen format, with the line break(s) that separate diagnostics.
std::string render(const Diagnostic& d, const SourceFile& file, ErrorFormat format);

}  // namespace zelk::expand_tool
