// The characters that are punctuation tokens of their own in Rust source, one
// character a token: the set the lexer splits source text by and the output
// checks hold tokens to. `'` is one of them; joint, it starts a lifetime.
#pragma once

#include <string_view>

namespace zelk {

inline constexpr std::string_view kPunctChars = "=<>!~+-*/%^&|@.,;:#$?'";

namespace detail {

// kPunctChars as a table by byte, for the lexer's inner loop.
struct PunctTable {
  bool of[256] = {};
  constexpr PunctTable() {
    for (const char c : kPunctChars) of[static_cast<unsigned char>(c)] = true;
  }
};
inline constexpr PunctTable kPunctTable{};

}  // namespace detail

constexpr bool is_punct_char(char c) {
  return detail::kPunctTable.of[static_cast<unsigned char>(c)];
}

}  // namespace zelk
