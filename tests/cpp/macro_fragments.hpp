// Test input as it arrives from `macro_rules!` expansions. Source text cannot
// hold invisible groups or `$crate`, so tests write them in a notation of
// their own, read after lexing:
//   `$( ... )`  an invisible (None-delimited) group, as a `$t:ty`, `$p:path`
//               or `$e:expr` fragment arrives;
//   `$crate`    the identifier `$crate`.
#pragma once

#include <string_view>

#include "lexer/lexer.hpp"
#include "tokens/token.hpp"

namespace zelk::testing {

// Lexes `source` and rewrites the notation above; false if it does not lex.
bool lex_with_fragments(std::string_view source, const SpanMaker& make_span, TokenBuffer& out);

}  // namespace zelk::testing
