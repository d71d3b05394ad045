/*
 * Prints a range of a flat token buffer as source text. One pass writes the tokens, while a stack
 * of open groups remembers where each closing delimiter is due, and `prev` carries the spacing
 * decision from one token to the next.
 */
#include "zelk-expand/token_text.hpp"

#include <vector>

namespace zelk {

std::string to_string(const TokenBuffer& buf, std::uint32_t begin, std::uint32_t end) {
  std::string out;
  if (end > buf.size()) end = buf.size();
  struct Open {
    std::uint32_t end;
    Delimiter delim;
  };
  std::vector<Open> open;
  // What came last decides the separator: nothing at the start, after `(`/`[`
  // and after a joint punct; a space otherwise. Braces read better padded.
  enum class Prev { Nothing, OpenTight, OpenBrace, Glue, Token } prev = Prev::Nothing;
  auto close_until = [&](std::uint32_t i) {
    // Several groups may end at the same index; popping from the back closes the inner ones first.
    // An empty brace group prints as `{}`, a filled one as `{ a }`.
    while (!open.empty() && open.back().end <= i) {
      const Delimiter d = open.back().delim;
      open.pop_back();
      if (d == Delimiter::Brace && prev != Prev::OpenBrace) out += ' ';
      if (char c = close_char(d)) out += c;
      if (d != Delimiter::None) prev = Prev::Token;
    }
  };
  for (std::uint32_t i = begin; i < end; ++i) {
    close_until(i);
    const Token& t = buf.tokens[i];
    if (t.kind == TokenKind::Group && t.delim == Delimiter::None) {
      // Invisible delimiters print nothing and leave the separator as it was.
      open.push_back({t.end > end ? end : t.end, t.delim});
      continue;
    }
    if (prev == Prev::Token || prev == Prev::OpenBrace) out += ' ';
    prev = Prev::Token;
    switch (t.kind) {
      case TokenKind::Ident:
        if (t.raw) out += "r#";
        out += buf.text_of(t);
        break;
      case TokenKind::Literal:
        out += buf.text_of(t);
        break;
      case TokenKind::Punct: {
        const std::string_view s = buf.text_of(t);
        out += s;
        // A joint `+` before `=` gives `+=`, and a joint `'` also sticks to an identifier, as in
        // `'a`.
        if (t.spacing == Spacing::Joint && i + 1 < end &&
            (buf.tokens[i + 1].kind == TokenKind::Punct || s == "'"))
          prev = Prev::Glue;
        break;
      }
      case TokenKind::Group:
        out += open_char(t.delim);
        prev = t.delim == Delimiter::Brace ? Prev::OpenBrace : Prev::OpenTight;
        open.push_back({t.end > end ? end : t.end, t.delim});
        break;
    }
  }
  while (!open.empty()) close_until(open.back().end);
  return out;
}

}  // namespace zelk
