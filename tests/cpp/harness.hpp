// Tests speak Rust: run a derive on Rust source text through the same path
// the zelk-expand tool uses, and look at the output and its diagnostics.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tokens/token.hpp"
#include "zelk-expand/token_text.hpp"

namespace zelk::testing {

struct Diagnostic {
  std::string message;
  // "line:col-line:col", 1-based, columns in characters, end exclusive (as
  // rustc reports them); the range runs from the start of the message's start
  // span to the end of its end span.
  std::string at;
};

struct Expanded {
  bool ok = false;                 // the derive succeeded
  std::string code;                // zelk::to_string of the output tokens
  std::vector<Diagnostic> errors;  // one per compile-error invocation in the output
  TokenBuffer tokens;              // the output itself
  std::vector<std::pair<std::uint32_t, std::uint32_t>> span_ranges;  // span handle -> byte range
  std::string source;

  // Source text under a span handle (the call site is the derive's name).
  std::string source_of(Span span) const;
  // Each top-level-and-nested token of the output in preorder as
  // "text@source-text-of-its-span"; groups appear as their open delimiter.
  std::vector<std::string> token_spans() const;
};

// Rust text in the printed form of its tokens (zelk::to_string), to compare
// whole outputs; text that does not lex fails the running test.
std::string canon(std::string_view rust);

// `source` holds one item carrying `#[derive(X)]` with X one of FromRequest,
// FromRequestParts, TypedPath, FromRef (possibly more items; the first derive
// found is expanded). The call-site span is X inside `#[derive(...)]`.
Expanded expand_derive(std::string_view source);

// `source` holds a `#[debug_handler]` item: its check items, as with the
// crate's `checks` feature. The call-site span is `debug_handler`.
Expanded expand_handler_checks(std::string_view source);

}  // namespace zelk::testing
