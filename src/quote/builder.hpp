// Quasi-quote builder: appends tokens to a flat buffer so that generator code
// reads like the template it writes.
//
//   Builder out(call_site);
//   out.code("#[automatically_derived] impl ::zelk_extra::routing::TypedPath for ")
//      .tokens(name)
//      .braces([&](Builder& b) { b.code("const PATH: &'static str = ").tokens(path).code(";"); });
//
// Template text is lexed by our own lexer (once per text and thread, see
// template_cache.hpp); its tokens take the current span.
// Interpolated pieces (tokens of parsed nodes, idents with spans) keep theirs.
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/compiler.hpp"
#include "syntax/ast.hpp"
#include "tokens/function_ref.hpp"
#include "tokens/token.hpp"
#include "tokens/vec.hpp"

namespace zelk {

namespace quote_detail {
struct TemplateStore;
}

// Template text written in the source: a string constant, whose bytes no
// one can change, so that its replays are found by its address alone.
class CodeText {
 public:
  template <std::size_t N>
  ZELK_CONSTEVAL CodeText(const char (&text)[N]) : data_(text), size_(N - 1) {}
  std::string_view view() const { return {data_, size_}; }

 private:
  const char* data_;
  std::size_t size_;
};

class Builder {
 public:
  // Writes into a buffer of its own, handed over by finish().
  explicit Builder(Span span);
  // Appends to `into`, which must outlive the builder: a generator writing
  // straight into its caller's output saves copying its tokens there.
  Builder(TokenBuffer& into, Span span);
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;
  ~Builder();

  Span current_span() const { return span_; }
  Builder& span(Span s) {
    span_ = s;
    return *this;
  }

  // Template text. Must lex: it is our own text, so a failure is an internal
  // error (thrown, see internal_error), not a diagnostic of the user's code.
  Builder& code(CodeText text);
  // The same for text made at run time, which its replays compare with the
  // stored copy first: the same address may hold another text by then.
  Builder& code_text(std::string_view text);

  Builder& ident(const Ident& id);        // keeps id.span
  Builder& ident(std::string_view name);  // current span; `name` is a known-valid identifier
  Builder& ident(std::string_view name, Span s);  // likewise, at `s`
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
  Builder& group(Delimiter d, FunctionRef<void(Builder&)> body);
  Builder& parens(FunctionRef<void(Builder&)> body) { return group(Delimiter::Parenthesis, body); }
  Builder& braces(FunctionRef<void(Builder&)> body) { return group(Delimiter::Brace, body); }
  Builder& brackets(FunctionRef<void(Builder&)> body) { return group(Delimiter::Bracket, body); }
  Builder& open(Delimiter d);
  Builder& close();

  // items joined by `sep` (template text), no trailing separator; `f(*this, item)`.
  template <class Seq, class F>
  Builder& separated(const Seq& items, CodeText sep, F&& f) {
    bool first = true;
    for (const auto& item : items) {
      if (!first) code(sep);
      first = false;
      f(*this, item);
    }
    return *this;
  }

  const TokenBuffer& buffer() const { return *out_; }
  // For appending whole trees directly (they land inside the groups open).
  TokenBuffer& buffer() { return *out_; }
  // Hands over the tokens (for a builder appending to a caller's buffer,
  // that buffer's whole content). A group still open is a template of ours
  // that does not close what it opens: an internal error.
  TokenBuffer finish() &&;

 private:
  TokenBuffer own_;
  TokenBuffer* out_;
  Vec<std::uint32_t> open_;
  Span span_;
  // The thread's template store, looked up on the first template.
  quote_detail::TemplateStore* templates_ = nullptr;
};

}  // namespace zelk
