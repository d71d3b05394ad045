/*
 * Lexes into a private buffer, then copies its flat token list to the output in one pass, turning
 * the `$` notation into None-delimited groups and `$crate` identifiers. Groups are rebuilt rather
 * than copied, because dropping a `$` shifts the token indices that group ends are stored as. A
 * stack of open groups, keyed by their end in the old buffer, tells when to close each one.
 */
#include "macro_fragments.hpp"

#include <cstdint>
#include <vector>

namespace zelk::testing {

bool lex_with_fragments(std::string_view source, const SpanMaker& make_span, TokenBuffer& out) {
  TokenBuffer lexed;
  if (!lex(source, make_span, lexed).ok()) return false;
  struct Open {
    std::uint32_t old_end;
    std::uint32_t group;
    Span close;
  };
  std::vector<Open> open;
  const auto is_dollar = [&](std::uint32_t i) {
    const Token& t = lexed.tokens[i];
    return t.kind == TokenKind::Punct && lexed.text_of(t) == "$";
  };
  // Runs one step past the last token, so groups that end with the input are closed too.
  for (std::uint32_t i = 0; i <= lexed.size(); ++i) {
    while (!open.empty() && open.back().old_end == i) {
      out.close_group(open.back().group, open.back().close);
      open.pop_back();
    }
    if (i == lexed.size()) break;
    const Token& t = lexed.tokens[i];
    if (is_dollar(i) && i + 1 < lexed.size()) {
      const Token& next = lexed.tokens[i + 1];
      if (next.kind == TokenKind::Group && next.delim == Delimiter::Parenthesis) {
        open.push_back({next.end, out.open_group(Delimiter::None, next.span), next.close_span});
        ++i;
        continue;
      }
      if (next.kind == TokenKind::Ident && !next.raw && lexed.text_of(next) == "crate") {
        out.push_ident("$crate", false, t.span);
        ++i;
        continue;
      }
    }
    switch (t.kind) {
      case TokenKind::Group:
        open.push_back({t.end, out.open_group(t.delim, t.span), t.close_span});
        break;
      case TokenKind::Ident:
        out.push_ident(lexed.text_of(t), t.raw != 0, t.span);
        break;
      case TokenKind::Punct:
        out.push_punct(lexed.text_of(t)[0], t.spacing, t.span);
        break;
      case TokenKind::Literal:
        out.push_literal(lexed.text_of(t), t.span);
        break;
    }
  }
  return true;
}

}  // namespace zelk::testing
