// The core's tokens as C ABI records and back, for the targets that drive
// the ABI entry.
#pragma once

#include <cstddef>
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

inline TokenBuffer from_output(const zelk_output& out) {
  TokenBuffer b;
  b.tokens.reserve(out.token_count);
  for (std::size_t i = 0; i < out.token_count; ++i) b.tokens.push_back(from_record(out.tokens[i]));
  if (out.text_length > 0) b.text.assign(out.text, out.text_length);
  return b;
}

}  // namespace zelk::fuzz
