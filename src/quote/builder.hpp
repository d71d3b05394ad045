// Quasi-quote builder: appends tokens to a flat buffer so that generator code
// reads like the template it writes.
//
//   Builder out(call_site);
//   out.code("#[automatically_derived] impl ::zelk_extra::routing::TypedPath for ")
//      .tokens(name)
//      .braces([&](Builder& b) { b.code("const PATH: &'static str = ").tokens(path).code(";"); });
//
// Template text is lexed by our own lexer; its tokens take the current span.
// Interpolated pieces (tokens of parsed nodes, idents with spans) keep theirs.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/ast.hpp"
#include "tokens/token.hpp"

namespace zelk {

class Builder {
 public:
  explicit Builder(Span span) : span_(span) {}

  Span current_span() const { return span_; }
  Builder& span(Span s) {
    span_ = s;
    return *this;
  }

  // Template text with balanced delimiters. Must lex (a programming error
  // otherwise: it is our own text).
  Builder& code(std::string_view text);

  Builder& ident(const Ident& id);        // keeps id.span
  Builder& ident(std::string_view name);  // current span; `name` is a known-valid identifier
  Builder& punct(char ch, Spacing spacing = Spacing::Alone);
  Builder& lit_str(std::string_view value);          // escaped string literal, current span
  Builder& lit_unsuffixed(std::uint64_t n, Span s);  // `0`, `1`, ...
  Builder& literal_token(std::string_view source_text, Span s);

  // Tokens of parsed nodes, with their own spans.
  Builder& tokens(const TokenRange& r);
  Builder& tokens(const TokenBuffer& b);
  Builder& tokens(const Type& t);  // see append_type_tokens
  Builder& tokens(const Path& p) { return tokens(p.range); }
  Builder& tokens(const LitStr& l) { return tokens(l.range); }

  // A group with the current span (taken when it opens) around `body(*this)`.
  template <class F>
  Builder& group(Delimiter d, F&& body) {
    open(d);
    body(*this);
    return close();
  }
  template <class F>
  Builder& parens(F&& body) {
    return group(Delimiter::Parenthesis, std::forward<F>(body));
  }
  template <class F>
  Builder& braces(F&& body) {
    return group(Delimiter::Brace, std::forward<F>(body));
  }
  template <class F>
  Builder& brackets(F&& body) {
    return group(Delimiter::Bracket, std::forward<F>(body));
  }
  Builder& open(Delimiter d);
  Builder& close();

  // items joined by `sep` (template text), no trailing separator; `f(*this, item)`.
  template <class Seq, class F>
  Builder& separated(const Seq& items, std::string_view sep, F&& f) {
    bool first = true;
    for (const auto& item : items) {
      if (!first) code(sep);
      first = false;
      f(*this, item);
    }
    return *this;
  }

  const TokenBuffer& buffer() const { return out_; }
  // Closes groups still open, then hands over the tokens.
  TokenBuffer finish() &&;

 private:
  TokenBuffer out_;
  std::vector<std::uint32_t> open_;
  Span span_;
};

}  // namespace zelk
