// A cursor over one level of token trees, with peek, lookahead and
// syn-shaped errors. Copying a stream is free (it is an index).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.hpp"
#include "syntax/ast.hpp"
#include "tokens/token.hpp"

namespace zelk {

// Recursion limit for nested types, groups and expressions: deeper input is a
// syntax error, never a stack overflow.
inline constexpr int kMaxParseDepth = 256;

class ParseStream {
 public:
  // Reads trees [begin, end) of `buf`; running out of tokens reports at
  // `end_span` (the closing delimiter of the group, or the call site).
  ParseStream(std::shared_ptr<const TokenBuffer> buf, std::uint32_t begin, std::uint32_t end,
              Span end_span, int depth = 0);

  bool is_empty() const { return pos_ >= end_; }
  std::uint32_t position() const { return pos_; }
  std::uint32_t end_position() const { return end_; }
  const std::shared_ptr<const TokenBuffer>& buffer() const { return buf_; }
  const TokenBuffer& buf() const { return *buf_; }
  Span end_span() const { return end_span_; }
  int depth() const { return depth_; }

  // The n-th tree ahead (0 = next), or nullptr past the end.
  const Token* peek_token(std::uint32_t n = 0) const;
  std::uint32_t peek_index(std::uint32_t n = 0) const;  // end_position() past the end
  // Span of the next token, or the end span.
  Span span() const;

  // An identifier (not raw) with this text. Keywords are identifiers too.
  bool peek_ident(std::string_view text, std::uint32_t n = 0) const;
  bool peek_any_ident(std::uint32_t n = 0) const;
  // A punctuation sequence such as "::" or "->": every character but the
  // last must be joint to the next.
  bool peek_punct(std::string_view punct) const;
  bool peek_group(Delimiter delim) const;
  bool peek_literal() const;
  bool peek_lit_str() const;   // "..." or r#"..."#, not byte strings
  bool peek_lifetime() const;  // `'` joint + ident

  // Consume one tree.
  void advance();
  // Consume the rest.
  void skip_to_end() { pos_ = end_; }

  Result<Ident> parse_ident();                  // any identifier, raw ones too
  Status expect_ident(std::string_view text);   // "expected `text`"
  Status expect_punct(std::string_view punct);  // "expected `punct`"
  // Consumes a group with this delimiter and returns a stream over its
  // contents whose end span is the group's closing delimiter.
  Result<ParseStream> parse_group(Delimiter delim);
  Result<LitStr> parse_lit_str();  // "expected string literal"

  // "msg" at the next token, or "unexpected end of input, msg" at the end span.
  Error error(std::string_view message) const;
  // "unexpected token" at the first leftover token; ok when empty.
  Status expect_empty() const;

  // The trees consumed since `begin` (a position of this stream).
  TokenRange range_from(std::uint32_t begin) const;

  // A stream one level deeper, for recursion; fails past kMaxParseDepth.
  Result<ParseStream> nested(std::uint32_t begin, std::uint32_t end, Span end_span) const;

  // syn's deferred leftover check: a sub-parser that leaves tokens inside a
  // group records the first of them; the attribute reader reports it as
  // "unexpected token, expected `)`" once its record parser has succeeded.
  // Streams made by parse_group/nested share the cell of their parent.
  void note_leftover() const;
  std::optional<Span> first_leftover() const;

 private:
  std::shared_ptr<const TokenBuffer> buf_;
  std::uint32_t pos_;
  std::uint32_t end_;
  Span end_span_;
  int depth_;
  std::shared_ptr<std::optional<Span>> leftover_;
};

// Records the display name of each test so that error() can say what was
// expected: "expected X", "expected X or Y", "expected one of: X, Y, Z".
class Lookahead {
 public:
  explicit Lookahead(const ParseStream& input) : input_(input) {}
  bool peek_ident(std::string_view text, std::string_view display);
  bool peek_punct(std::string_view punct, std::string_view display);
  bool peek_lit_str();  // displays as "string literal"
  // For custom keywords: K has `static constexpr std::string_view text`.
  template <class K>
  bool peek() {
    return peek_ident(K::text, K::display);
  }
  Error error() const;

 private:
  const ParseStream& input_;
  std::vector<std::string> expected_;
};

}  // namespace zelk
