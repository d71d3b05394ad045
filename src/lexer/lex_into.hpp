// The lexer's core, shared by `lex` and the builder's template text.
#pragma once

#include <cstdint>
#include <string_view>

#include "lexer/lexer.hpp"
#include "tokens/vec.hpp"

namespace zelk::lexer_detail {

// Lexes `source` onto `out`. `open` holds the indices of the groups still open
// in `out`; groups opened by `source` are pushed on it and closers pop it. In
// fragment mode (template text) a fragment may close groups opened before it
// or leave groups open, and stray closers are dropped; otherwise both are
// errors.
Status lex_into(std::string_view source, SpanMaker make_span, TokenBuffer& out,
                Vec<std::uint32_t>& open, bool fragment, Edition edition = Edition::Rust2021);

}  // namespace zelk::lexer_detail
