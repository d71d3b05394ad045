// The core's tokens as C ABI records and back, for the targets that drive
// the ABI entry.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "lib/c_abi.h"
#include "tokens/token.hpp"

namespace zelk::fuzz {

inline zelk_token to_record(const Token& t) {
  return {static_cast<std::uint8_t>(t.kind),
          static_cast<std::uint8_t>(t.delim),
          static_cast<std::uint8_t>(t.spacing),
          t.raw,
          t.span,
          t.close_span,
          t.text_offset,
          t.text_length,
          t.end};
}

inline Token from_record(const zelk_token& t) {
  return {static_cast<TokenKind>(t.kind),
          static_cast<Delimiter>(t.delim),
          static_cast<Spacing>(t.spacing),
          t.raw,
          t.span,
          t.close_span,
          t.text_offset,
          t.text_length,
          t.end};
}

inline std::vector<zelk_token> to_records(const TokenBuffer& b) {
  std::vector<zelk_token> out;
  out.reserve(b.tokens.size());
  for (const Token& t : b.tokens) out.push_back(to_record(t));
  return out;
}

// The output as the host sees it: each copy of an input leaf (a record of
// kind ZELK_KIND_INPUT) given the kind and text of that leaf of `input`,
// whose text is `input_text`. A copy that names no leaf is kept as it
// stands, a record of a kind no token has.
inline TokenBuffer from_output(const zelk_output& out, const std::vector<zelk_token>& input,
                               std::string_view input_text) {
  TokenBuffer b;
  b.tokens.reserve(out.token_count);
  if (out.text_length > 0) b.text.assign(out.text, out.text_length);
  for (std::size_t i = 0; i < out.token_count; ++i) {
    Token t = from_record(out.tokens[i]);
    const std::size_t from = t.text_offset;
    if (out.tokens[i].kind == ZELK_KIND_INPUT && from < input.size() && input[from].kind < 3 &&
        std::size_t{input[from].text_offset} + input[from].text_length <= input_text.size()) {
      t.kind = static_cast<TokenKind>(input[from].kind);
      t.text_offset = static_cast<std::uint32_t>(b.text.size());
      t.text_length = input[from].text_length;
      b.text.append(input_text.substr(input[from].text_offset, input[from].text_length));
    }
    b.tokens.push_back(t);
  }
  return b;
}

}  // namespace zelk::fuzz
