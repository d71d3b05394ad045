// Rust source text to token trees with spans, for the tool, the tests and the
// builder's template text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "errors/error.hpp"
#include "tokens/token.hpp"

namespace zelk {

// Makes a span handle for the byte range [begin, end) of the source.
using SpanMaker = std::function<Span(std::uint32_t begin, std::uint32_t end)>;

// Lexes `source` and appends its trees to `out`. Doc comments become
// `#[doc = r"..."]` / `#![doc = ...]` as rustc hands them to macros; a
// lifetime is a joint `'` and an identifier. Errors (unterminated literal or
// comment, mismatched delimiter, invalid character) carry spans from `make_span`.
Status lex(std::string_view source, const SpanMaker& make_span, TokenBuffer& out);

// Identifier rules (XID_Start/XID_Continue, `_`), for text that becomes an
// identifier. `r#name` forms are checked by the caller.
bool is_ident_start(char32_t c);
bool is_ident_continue(char32_t c);
bool is_valid_ident(std::string_view text);    // `name`, not a lone `_`
bool is_keyword(std::string_view text);        // strict and reserved keywords
bool can_be_raw_ident(std::string_view text);  // not `crate`, `self`, `super`, `Self`, `_`

// Value of a string literal token (`"..."` or `r#"..."#`), escapes decoded;
// false if the text is not such a literal (byte strings and suffixes too).
bool decode_string_literal(std::string_view source_text, std::string& value);

}  // namespace zelk
