// What every fuzz target asserts about the core's answers. A failed check
// prints what went wrong and aborts, so libFuzzer keeps the input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/rules.hpp"
#include "tokens/token.hpp"

namespace zelk::fuzz {

// Prints `what` (and up to 2000 bytes of `detail`) to stderr and aborts.
[[noreturn]] void fail(std::string_view what, std::string_view detail = {});

// Empty when every record of `b` is one the host could rebuild: group ends
// nested inside their parent and the buffer, texts inside the arena, and
// (with `texts`) identifiers, punctuation and literals valid Rust tokens.
// `$crate` counts as an identifier: macro input carries it as one.
std::string malformation(const TokenBuffer& b, bool texts = true);

// A failed derive hands back `::core::compile_error! { "..." }` invocations
// only, at least one, each with a non-empty message.
bool only_compile_errors(const TokenBuffer& b);

// The first span or close span (of a group) of `b` that is neither `call_site` nor one of
// `known` (sorted), as a description; empty when there is none.
std::string foreign_span(const TokenBuffer& b, const std::vector<Span>& known, Span call_site);

// Sorted, deduplicated spans and close spans of `b`.
std::vector<Span> spans_of(const TokenBuffer& b);

// Lexes `printed` and compares it with `original`: the same identifiers (raw
// flags too), punctuation and literal texts, the same visible groups, with
// invisible groups dissolved and `$crate` read as `$` `crate`. Spacing is
// compared where it decides what is read, between two puncts that join into
// one of Rust's operators (`::`, `->`, `>=`, ...): joint ones must come back
// joint unless an invisible group stood between them, alone ones alone
// (but `<` `<` and `>` `>`, which the parser splits as generics need).
// Empty when they agree. `printed` is lexed by `edition`'s rules.
std::string round_trip_difference(const TokenBuffer& original, const std::string& printed,
                                  Edition edition = Edition::Rust2021);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or
// truncated sequences), as the lexer requires of a source.
bool is_utf8(std::string_view text);

// Whether byte offset `pos` of well-formed UTF-8 `text` starts a character
// or is its end.
bool on_char_boundary(std::string_view text, std::size_t pos);

// Exact equality of two buffers: every record field, texts by value.
bool identical(const TokenBuffer& a, const TokenBuffer& b);

}  // namespace zelk::fuzz
