// Rust source text to token trees with spans, for the tool, the tests and the
// builder's template text.
#pragma once

#include <cstdint>
#include <string_view>

#include "errors/error.hpp"
#include "lexer/rules.hpp"
#include "tokens/function_ref.hpp"
#include "tokens/token.hpp"

namespace zelk {

// Makes a span handle for the byte range [begin, end) of the source. Called
// only while `lex` runs (see FunctionRef on binding it to a lambda).
using SpanMaker = FunctionRef<Span(std::uint32_t begin, std::uint32_t end)>;

// Lexes `source` by the rules of `edition` and appends its trees to `out`.
// Doc comments become `#[doc = r"..."]` / `#![doc = ...]` as rustc hands them
// to macros; a lifetime is a joint `'` and an identifier (a raw one for
// `'r#name`). Errors (unterminated literal or comment, mismatched delimiter,
// invalid character, reserved syntax) carry spans from `make_span`.
Status lex(std::string_view source, SpanMaker make_span, TokenBuffer& out,
           Edition edition = Edition::Rust2021);

}  // namespace zelk
