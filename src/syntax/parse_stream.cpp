/*
 * Implements a cursor over a flat array of token records, in which `end` gives the index just past
 * a record's tree: jumping to it skips a group, and index plus one enters it. Most lookups first
 * pass through invisible groups to the next visible token, while `peek_token`, `peek_index` and
 * `skip_tree` take such a group as one tree. Parsing calls test first and move `pos_` only on
 * success, so a failed call leaves the stream in place. Streams opened on groups share their
 * parent's context, which points into the token buffer without owning it. Lookahead gathers the
 * alternatives that did not match and words one error from them.
 */
#include "syntax/parse_stream.hpp"

#include "lexer/lexer.hpp"

namespace zelk {

namespace {

bool is_invisible(const Token& t) {
  return t.kind == TokenKind::Group && t.delim == Delimiter::None;
}

}  // namespace

// The data pointers are kept for direct access, so the buffer must outlive the context and its
// vectors must not reallocate meanwhile.
ParseContext::ParseContext(const TokenBuffer& buf)
    : buf_(&buf),
      tokens_(buf.tokens.data()),
      text_(buf.text.data()),
      stack_base_(stack_position()) {}

std::uint32_t ParseStream::skip_invisible(std::uint32_t i) const {
  // An invisible group's contents follow its record, so stepping into a
  // group with contents and over an empty one are both the next record.
  const Token* tokens = ctx_->tokens();
  while (i < end_ && is_invisible(tokens[i])) ++i;
  return i;
}

// Index of the n-th visible tree from here, or `end_` when there are fewer. After the last tree of
// an invisible group, `end` is also that group's end, so the walk leaves the group without further
// bookkeeping.
std::uint32_t ParseStream::token_index(std::uint32_t n) const {
  std::uint32_t i = effective_from(pos_);
  const Token* tokens = ctx_->tokens();
  while (n > 0 && i < end_) {
    i = effective_from(tokens[i].end);
    --n;
  }
  return i < end_ ? i : end_;
}

const Token* ParseStream::token(std::uint32_t n) const {
  const std::uint32_t i = n == 0 ? effective_from(pos_) : token_index(n);
  return i < end_ ? ctx_->tokens() + i : nullptr;
}

// Unlike `token_index`, this does not look into invisible groups: each one counts as a single
// tree.
std::uint32_t ParseStream::peek_index(std::uint32_t n) const {
  std::uint32_t i = pos_;
  while (n > 0 && i < end_) {
    i = ctx_->tokens()[i].end;
    --n;
  }
  return i < end_ ? i : end_;
}

const Token* ParseStream::peek_token(std::uint32_t n) const {
  if (n == 0) return pos_ < end_ ? ctx_->tokens() + pos_ : nullptr;
  std::uint32_t i = peek_index(n);
  return i < end_ ? ctx_->tokens() + i : nullptr;
}

// At the end of input there is no token to point at, so the end span is used; for a group's
// contents that is the closing delimiter.
Span ParseStream::span() const {
  const Token* t = next();
  return t ? t->span : end_span_;
}

bool ParseStream::peek_ident(std::string_view text, std::uint32_t n) const {
  return ident_is(n == 0 ? next() : token(n), text);
}

bool ParseStream::ident_is(const Token* t, std::string_view text) const {
  // A raw identifier never matches, so `r#struct` is not mistaken for the keyword. Equal lengths
  // are established here, which is what lets the loop below read `text.size()` characters.
  if (!t || t->kind != TokenKind::Ident || t->raw || t->text_length != text.size()) return false;
  // Keywords are short: a loop beats a call to memcmp.
  const char* s = ctx_->text() + t->text_offset;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (s[k] != text[k]) return false;
  }
  return true;
}

bool ParseStream::peek_any_ident(std::uint32_t n) const {
  const Token* t = n == 0 ? next() : token(n);
  return t && t->kind == TokenKind::Ident;
}

// Spacing is ignored, so `>` also matches the first half of `>>`. Callers that must tell `:` from
// `::` need a further test.
bool ParseStream::peek_punct(char c) const {
  const std::uint32_t i = effective_from(pos_);
  if (i >= end_) return false;
  const Token& t = ctx_->tokens()[i];
  return t.kind == TokenKind::Punct && ctx_->text()[t.text_offset] == c;
}

// The first character must be joint, so `: :` with a space is not `::`. The spacing of the second
// is not looked at, so more punctuation may follow.
bool ParseStream::peek_punct(char first, char second) const {
  const std::uint32_t i = effective_from(pos_);
  if (i >= end_) return false;
  const Token* tokens = ctx_->tokens();
  const Token& a = tokens[i];
  if (a.kind != TokenKind::Punct || a.spacing != Spacing::Joint ||
      ctx_->text()[a.text_offset] != first)
    return false;
  const std::uint32_t j = effective_from(i + 1);
  if (j >= end_) return false;
  const Token& b = tokens[j];
  return b.kind == TokenKind::Punct && ctx_->text()[b.text_offset] == second;
}

bool ParseStream::peek_punct(std::string_view punct) const {
  if (punct.empty()) return false;
  const Token* tokens = ctx_->tokens();
  std::uint32_t i = effective_from(pos_);
  for (std::size_t k = 0; k < punct.size(); ++k) {
    if (k > 0) i = effective_from(i + 1);  // a punct record is one tree
    if (i >= end_) return false;
    const Token& t = tokens[i];
    if (t.kind != TokenKind::Punct || ctx_->text()[t.text_offset] != punct[k]) return false;
    // Every character but the last must be joined to the next one.
    if (k + 1 < punct.size() && t.spacing != Spacing::Joint) return false;
  }
  return true;
}

bool ParseStream::peek_group(Delimiter delim) const {
  // An invisible group can be found only with `peek_token`, since `token(0)` would look straight
  // through it.
  const Token* t = delim == Delimiter::None ? peek_token() : token(0);
  return t && t->kind == TokenKind::Group && t->delim == delim;
}

bool ParseStream::peek_literal() const {
  const Token* t = token(0);
  return t && t->kind == TokenKind::Literal;
}

// Judges by the opening characters alone: `"`, `r"` or `r#`. Byte strings start with `b` and do
// not match. Whether the literal decodes is settled in `parse_lit_str`.
bool ParseStream::peek_lit_str() const {
  const Token* t = token(0);
  if (!t || t->kind != TokenKind::Literal) return false;
  std::string_view s = buf().text_of(*t);
  return !s.empty() &&
         (s[0] == '"' || (s[0] == 'r' && s.size() > 1 && (s[1] == '"' || s[1] == '#')));
}

bool ParseStream::peek_lifetime() const {
  const std::uint32_t i = effective_from(pos_);
  if (i >= end_) return false;
  const Token& t = ctx_->tokens()[i];
  if (t.kind != TokenKind::Punct || t.spacing != Spacing::Joint ||
      ctx_->text()[t.text_offset] != '\'')
    return false;
  const std::uint32_t j = effective_from(i + 1);
  return j < end_ && ctx_->tokens()[j].kind == TokenKind::Ident;
}

// Consumes one visible tree. With an invisible group holding `a b` ahead, this passes only `a`,
// while `skip_tree` passes the whole group. At the end of input it does nothing more than stay
// there.
void ParseStream::advance() {
  const std::uint32_t i = effective_from(pos_);
  pos_ = i < end_ ? ctx_->tokens()[i].end : end_;
}

void ParseStream::skip_tree() {
  if (pos_ < end_) pos_ = ctx_->tokens()[pos_].end;
}

// Keywords are accepted as names, since only the token kind is tested. `$crate` is refused here
// and must go through `parse_segment_ident`.
Status ParseStream::parse_ident(Ident& out) {
  const Token* t = next();
  if (!t || t->kind != TokenKind::Ident) return error("expected identifier");
  const char* s = ctx_->text() + t->text_offset;
  if (t->text_length == 6 && s[0] == '$' && std::string_view(s, 6) == "$crate")
    return error("expected identifier");
  out.name.clear();
  out.name.append(s, t->text_length);  // into the short-string buffer: no replace logic
  out.raw = t->raw != 0;
  out.span = t->span;
  pos_ = t->end;
  return {};
}

Result<Ident> ParseStream::parse_ident() {
  Ident id;
  ZELK_TRY(parse_ident(id));
  return id;
}

Status ParseStream::expect_ident(std::string_view text) {
  if (!peek_ident(text)) return error("expected `" + std::string(text) + "`");
  advance();
  return {};
}

Status ParseStream::expect_punct(char c) {
  if (!peek_punct(c)) {
    char message[] = "expected `?`";
    // Index 10 is the `?` between the backquotes: `expected` takes 0 to 7, the space 8 and the
    // first backquote 9.
    message[10] = c;
    return error(message);
  }
  advance();
  return {};
}

Status ParseStream::expect_punct(std::string_view punct) {
  if (!peek_punct(punct)) return error("expected `" + std::string(punct) + "`");
  // Each character is a token of its own, so `..=` takes three steps.
  for (std::size_t k = 0; k < punct.size(); ++k) advance();
  return {};
}

// Returns a stream over the group's contents and moves this one past the group at once. Whatever
// the caller leaves unread in the inner stream is therefore not seen again by the outer one.
Result<ParseStream> ParseStream::parse_group(Delimiter delim) {
  if (!peek_group(delim)) {
    switch (delim) {
      case Delimiter::Parenthesis:
        return error("expected parentheses");
      case Delimiter::Brace:
        return error("expected curly braces");
      case Delimiter::Bracket:
        return error("expected square brackets");
      case Delimiter::None:
        return error("expected invisible group");
    }
  }
  // Must find the same token as the `peek_group` test above, which looks through invisible groups
  // unless one was asked for.
  const std::uint32_t i = delim == Delimiter::None ? pos_ : effective_from(pos_);
  const Token& g = buf().tokens[i];
  ParseStream inner(*ctx_, i + 1, g.end, g.close_span);
  pos_ = g.end;
  return inner;
}

Result<LitStr> ParseStream::parse_lit_str() {
  std::string value;
  const std::uint32_t i = token_index(0);
  const Token* t = i < end_ ? &buf().tokens[i] : nullptr;
  // Decoding is part of the test, so a literal that is not a valid string gives the same error as
  // a different token and is not consumed.
  if (!t || t->kind != TokenKind::Literal || !decode_string_literal(buf().text_of(*t), value))
    return error("expected string literal");
  LitStr lit;
  lit.range = TokenRange{&buf(), i, t->end};
  lit.value = std::move(value);
  lit.span = t->span;
  pos_ = t->end;
  return lit;
}

// At the end of input the message gets a prefix: "expected `;`" becomes "unexpected end of input,
// expected `;`".
Error ParseStream::error(std::string_view message) const {
  if (is_empty()) return Error::at(end_span_, "unexpected end of input, " + std::string(message));
  return Error::at(span(), std::string(message));
}

Status ParseStream::expect_empty() const {
  if (is_empty()) return {};
  return Error::at(span(), "unexpected token");
}

// A `begin` at or past the current position gives an empty range at `begin`, never a reversed one.
TokenRange ParseStream::range_from(std::uint32_t begin) const {
  return TokenRange{&buf(), begin, begin < pos_ ? pos_ : begin};
}

// Passes on the position of the first unread token; a stream read to its end reports nothing.
void ParseStream::note_leftover() {
  if (!is_empty()) ctx_->note_leftover(span());
}

Error nesting_too_deep(const ParseStream& in) {
  return Error::at(in.span(), "nesting too deep");
}

// Lookahead

bool Lookahead::peek_ident(std::string_view text, std::string_view display) {
  if (input_.peek_ident(text)) return true;
  // Recorded only on a miss, so `expected_` lists the failed alternatives in the order they were
  // tried.
  expected_.push_back(display);
  return false;
}

bool Lookahead::peek_punct(std::string_view punct, std::string_view display) {
  if (input_.peek_punct(punct)) return true;
  expected_.push_back(display);
  return false;
}

bool Lookahead::peek_lit_str() {
  if (input_.peek_lit_str()) return true;
  expected_.push_back("string literal");
  return false;
}

// The wording follows the number of misses: "expected A", "expected A or B", or "expected one of:
// A, B, C".
Error Lookahead::error() const {
  std::string message;
  switch (expected_.size()) {
    case 0:
      // With nothing recorded there is no expectation to append, so the end of input is reported
      // directly. The other cases leave that prefix to `ParseStream::error`.
      if (input_.is_empty()) return Error::at(input_.end_span(), "unexpected end of input");
      return Error::at(input_.span(), "unexpected token");
    case 1:
      message = "expected ";
      message += expected_[0];
      break;
    case 2:
      message = "expected ";
      message += expected_[0];
      message += " or ";
      message += expected_[1];
      break;
    default:
      message = "expected one of: ";
      for (std::size_t i = 0; i < expected_.size(); ++i) {
        if (i > 0) message += ", ";
        message += expected_[i];
      }
  }
  return input_.error(message);
}

}  // namespace zelk
