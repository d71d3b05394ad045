// A cursor over one level of token trees, with peek, lookahead and
// syn-shaped errors.
//
// One top-level parse has one ParseContext: the buffer, the recursion depth
// and the deferred leftover of attribute arguments. Streams refer to it, so a
// stream is a context pointer and three integers, copying one costs
// nothing, and stepping into a group allocates nothing.
//
// Invisible (None-delimited) groups, which macro fragments such as `$t:ty`
// arrive in, are transparent to the token peeks and reads: `peek_ident`,
// `parse_ident`, `peek_punct`, `peek_lit_str`, `advance` and the like step
// into them. `peek_token`, `peek_group(Delimiter::None)` and `skip_tree` see
// them as one tree, for parsers that keep a fragment whole (types, `$vis`,
// `$meta`, skipped expressions).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "errors/error.hpp"
#include "lib/compiler.hpp"
#include "syntax/ast.hpp"
#include "tokens/optional.hpp"
#include "tokens/token.hpp"
#include "tokens/vec.hpp"

namespace zelk {

// Recursion limit of the parser, in levels. Each type, path and trait bound
// the parser descends into is one level, and so is each of the larger frames
// (groups, `Fn(...)` arguments, bare functions, qualified paths), so that a
// level costs at most about 300 bytes of stack in an optimised build. The
// limit admits 2,048 levels of the costliest nesting, `Box<dyn Fn(...)>` (six
// levels each), and keeps the deepest accepted input under 4 MiB of the host
// thread's stack; deeper input is a syntax error, never an overflow.
inline constexpr int kMaxParseDepth = 12800;
// A second bound, on the stack the parse itself has used: it holds in builds
// whose frames are far larger than optimised ones (sanitizers, no
// optimisation), where the level limit alone would not keep the parse within
// an 8 MiB thread. Optimised builds reach the level limit first.
inline constexpr std::uintptr_t kMaxParseStackBytes = std::uintptr_t{6} << 20;

class ParseStream;

class ParseContext {
 public:
  // The nodes parsed here point into `buf`, which must outlive them.
  explicit ParseContext(const TokenBuffer& buf);
  ParseContext(const ParseContext&) = delete;
  ParseContext& operator=(const ParseContext&) = delete;

  // A stream over trees [begin, end), ending at `end_span`.
  ParseStream stream(std::uint32_t begin, std::uint32_t end, Span end_span);
  // The whole buffer.
  ParseStream stream(Span end_span);

  const TokenBuffer& buf() const { return *buf_; }
  // The buffer's arrays, read by the streams' peeks without going through
  // the vector and the string each time.
  const Token* tokens() const { return tokens_; }
  const char* text() const { return text_; }

  // syn's deferred leftover check: a sub-parser that leaves tokens inside a
  // group records the first of them; the attribute reader reports it as
  // "unexpected token, expected `)`" once its record parser has succeeded.
  void note_leftover(Span span) {
    if (!leftover_) leftover_ = span;
  }
  Optional<Span> first_leftover() const { return leftover_; }

  // Recursion levels entered and not yet left (see ParseLevel).
  int depth() const { return depth_; }

 private:
  friend class ParseLevel;
  // Whether the limit is passed: too many levels, or too much stack used
  // since the context was made. Inline: it runs at every level.
  ZELK_ALWAYS_INLINE bool too_deep() const {
    if (depth_ > kMaxParseDepth) return true;
    const std::uintptr_t here = stack_position();
    return here < stack_base_ && stack_base_ - here > kMaxParseStackBytes;
  }

  const TokenBuffer* buf_;
  const Token* tokens_;
  const char* text_;
  Optional<Span> leftover_;
  int depth_ = 0;
  std::uintptr_t stack_base_;  // the stack position where the parse began
};

class ParseStream {
 public:
  ParseStream(ParseContext& ctx, std::uint32_t begin, std::uint32_t end, Span end_span)
      : ctx_(&ctx), pos_(begin), end_(end), end_span_(end_span) {}

  // No tokens left; empty invisible groups count as nothing.
  ZELK_ALWAYS_INLINE bool is_empty() const { return effective_from(pos_) >= end_; }
  // The next token (inside invisible groups), or nullptr at the end. With
  // next_after, punct_char and ident_is, parsers that look at a token more
  // than once fetch it once.
  ZELK_ALWAYS_INLINE const Token* next() const {
    const std::uint32_t i = effective_from(pos_);
    return i < end_ ? ctx_->tokens() + i : nullptr;
  }
  // The token after `t` (a token of this stream from next() or next_after()),
  // seen as next() sees it, or nullptr at the end.
  ZELK_ALWAYS_INLINE const Token* next_after(const Token* t) const {
    const std::uint32_t i = effective_from(t->end);
    return i < end_ ? ctx_->tokens() + i : nullptr;
  }
  // Consumes every tree up to and including `t` (from next() or next_after()).
  void advance_past(const Token* t) { pos_ = t->end; }
  // Whether `t` is an identifier, not raw, with this text.
  bool ident_is(const Token* t, std::string_view text) const;
  std::uint32_t position() const { return pos_; }
  std::uint32_t end_position() const { return end_; }
  const TokenBuffer& buf() const { return ctx_->buf(); }
  Span end_span() const { return end_span_; }
  int depth() const { return ctx_->depth(); }
  ParseContext& context() const { return *ctx_; }

  // The n-th tree ahead (0 = next), or nullptr past the end. Raw: an
  // invisible group is one tree here.
  const Token* peek_token(std::uint32_t n = 0) const;
  std::uint32_t peek_index(std::uint32_t n = 0) const;  // end_position() past the end
  // Span of the next token (inside invisible groups), or the end span.
  Span span() const;

  // An identifier (not raw) with this text. Keywords are identifiers too.
  bool peek_ident(std::string_view text, std::uint32_t n = 0) const;
  bool peek_any_ident(std::uint32_t n = 0) const;
  // A punctuation sequence such as "::" or "->": every character but the
  // last must be joint to the next.
  bool peek_punct(std::string_view punct) const;
  // One punctuation character; two, the first joint to the second.
  bool peek_punct(char c) const;
  bool peek_punct(char first, char second) const;
  // The character of `t` (a token of this stream's buffer) when it is
  // punctuation, else 0.
  char punct_char(const Token* t) const {
    return t && t->kind == TokenKind::Punct ? ctx_->text()[t->text_offset] : '\0';
  }
  // A group with this delimiter; for Delimiter::None the raw next tree.
  bool peek_group(Delimiter delim) const;
  bool peek_literal() const;
  bool peek_lit_str() const;   // "..." or r#"..."#, not byte strings
  bool peek_lifetime() const;  // `'` joint + ident

  // Consume one token tree, stepping into invisible groups first.
  void advance();
  // Consume the next tree as it stands, an invisible group whole.
  void skip_tree();
  // Consume the rest.
  void skip_to_end() { pos_ = end_; }

  // Any identifier, raw ones too; `$crate` is not one.
  Result<Ident> parse_ident();
  Status parse_ident(Ident& out);               // the same, into `out`
  Status expect_ident(std::string_view text);   // "expected `text`"
  Status expect_punct(std::string_view punct);  // "expected `punct`"
  Status expect_punct(char c);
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

  // Records the next token as the context's leftover (see ParseContext).
  void note_leftover();
  Optional<Span> first_leftover() const { return ctx_->first_leftover(); }

 private:
  // Position `i` moved past invisible-group openings and empty invisible
  // groups. Most input has none: the test of the first record is inline.
  ZELK_ALWAYS_INLINE std::uint32_t effective_from(std::uint32_t i) const {
    if (i >= end_) return i;
    const Token& t = ctx_->tokens()[i];
    if (t.kind != TokenKind::Group || t.delim != Delimiter::None) return i;
    return skip_invisible(i);
  }
  std::uint32_t skip_invisible(std::uint32_t i) const;
  // Index of the n-th token ahead as the transparent peeks see it.
  std::uint32_t token_index(std::uint32_t n) const;
  const Token* token(std::uint32_t n) const;

  ParseContext* ctx_;
  std::uint32_t pos_;
  std::uint32_t end_;
  Span end_span_;
};

inline ParseStream ParseContext::stream(std::uint32_t begin, std::uint32_t end, Span end_span) {
  return ParseStream(*this, begin, end, end_span);
}
inline ParseStream ParseContext::stream(Span end_span) {
  return ParseStream(*this, 0, buf_->size(), end_span);
}

// One level of the parser's recursion: counts itself into the context while
// it lives. `too_deep()` says the limit is passed; the caller then fails with
// `nesting_too_deep`.
class ParseLevel {
 public:
  ZELK_ALWAYS_INLINE explicit ParseLevel(const ParseStream& in) : ctx_(in.context()) {
    ++ctx_.depth_;
  }
  ZELK_ALWAYS_INLINE ~ParseLevel() { --ctx_.depth_; }
  ParseLevel(const ParseLevel&) = delete;
  ParseLevel& operator=(const ParseLevel&) = delete;
  ZELK_ALWAYS_INLINE bool too_deep() const { return ctx_.too_deep(); }

 private:
  ParseContext& ctx_;
};

// "nesting too deep" at the next token.
Error nesting_too_deep(const ParseStream& in);

// Records the display name of each test so that error() can say what was
// expected: "expected X", "expected X or Y", "expected one of: X, Y, Z".
// Display names are viewed, not copied: pass literals or constants.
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
  Vec<std::string_view> expected_;
};

}  // namespace zelk
