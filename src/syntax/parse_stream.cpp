#include "syntax/parse_stream.hpp"

#include "lexer/lexer.hpp"

namespace zelk {

ParseStream::ParseStream(std::shared_ptr<const TokenBuffer> buf, std::uint32_t begin,
                         std::uint32_t end, Span end_span, int depth)
    : buf_(std::move(buf)),
      pos_(begin),
      end_(end),
      end_span_(end_span),
      depth_(depth),
      leftover_(std::make_shared<std::optional<Span>>()) {}

std::uint32_t ParseStream::peek_index(std::uint32_t n) const {
  std::uint32_t i = pos_;
  while (n > 0 && i < end_) {
    i = buf_->tokens[i].end;
    --n;
  }
  return i < end_ ? i : end_;
}

const Token* ParseStream::peek_token(std::uint32_t n) const {
  std::uint32_t i = peek_index(n);
  return i < end_ ? &buf_->tokens[i] : nullptr;
}

Span ParseStream::span() const {
  const Token* t = peek_token();
  return t ? t->span : end_span_;
}

bool ParseStream::peek_ident(std::string_view text, std::uint32_t n) const {
  const Token* t = peek_token(n);
  return t && t->kind == TokenKind::Ident && !t->raw && buf_->text_of(*t) == text;
}

bool ParseStream::peek_any_ident(std::uint32_t n) const {
  const Token* t = peek_token(n);
  return t && t->kind == TokenKind::Ident;
}

bool ParseStream::peek_punct(std::string_view punct) const {
  if (punct.empty()) return false;
  std::uint32_t i = pos_;
  for (std::size_t k = 0; k < punct.size(); ++k) {
    if (i >= end_) return false;
    const Token& t = buf_->tokens[i];
    if (t.kind != TokenKind::Punct || buf_->text_of(t) != punct.substr(k, 1)) return false;
    if (k + 1 < punct.size() && t.spacing != Spacing::Joint) return false;
    i = t.end;
  }
  return true;
}

bool ParseStream::peek_group(Delimiter delim) const {
  const Token* t = peek_token();
  return t && t->kind == TokenKind::Group && t->delim == delim;
}

bool ParseStream::peek_literal() const {
  const Token* t = peek_token();
  return t && t->kind == TokenKind::Literal;
}

bool ParseStream::peek_lit_str() const {
  const Token* t = peek_token();
  if (!t || t->kind != TokenKind::Literal) return false;
  std::string_view s = buf_->text_of(*t);
  return !s.empty() &&
         (s[0] == '"' || (s[0] == 'r' && s.size() > 1 && (s[1] == '"' || s[1] == '#')));
}

bool ParseStream::peek_lifetime() const {
  const Token* t = peek_token();
  if (!t || t->kind != TokenKind::Punct || buf_->text_of(*t) != "'" || t->spacing != Spacing::Joint)
    return false;
  return peek_any_ident(1);
}

void ParseStream::advance() {
  if (pos_ < end_) pos_ = buf_->tokens[pos_].end;
}

Result<Ident> ParseStream::parse_ident() {
  const Token* t = peek_token();
  if (!t || t->kind != TokenKind::Ident) return error("expected identifier");
  Ident id{std::string(buf_->text_of(*t)), t->raw != 0, t->span};
  advance();
  return id;
}

Status ParseStream::expect_ident(std::string_view text) {
  if (!peek_ident(text)) return error("expected `" + std::string(text) + "`");
  advance();
  return {};
}

Status ParseStream::expect_punct(std::string_view punct) {
  if (!peek_punct(punct)) return error("expected `" + std::string(punct) + "`");
  for (std::size_t k = 0; k < punct.size(); ++k) advance();
  return {};
}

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
  const Token& g = buf_->tokens[pos_];
  auto inner = nested(pos_ + 1, g.end, g.close_span);
  if (!inner.ok()) return std::move(inner).error();
  advance();
  return inner;
}

Result<LitStr> ParseStream::parse_lit_str() {
  std::string value;
  const Token* t = peek_token();
  if (!t || t->kind != TokenKind::Literal || !decode_string_literal(buf_->text_of(*t), value))
    return error("expected string literal");
  LitStr lit;
  lit.range = TokenRange{buf_, pos_, t->end};
  lit.value = std::move(value);
  lit.span = t->span;
  advance();
  return lit;
}

Error ParseStream::error(std::string_view message) const {
  if (is_empty()) return Error::at(end_span_, "unexpected end of input, " + std::string(message));
  return Error::at(span(), std::string(message));
}

Status ParseStream::expect_empty() const {
  if (is_empty()) return {};
  return Error::at(span(), "unexpected token");
}

TokenRange ParseStream::range_from(std::uint32_t begin) const {
  return TokenRange{buf_, begin, begin < pos_ ? pos_ : begin};
}

Result<ParseStream> ParseStream::nested(std::uint32_t begin, std::uint32_t end,
                                        Span end_span) const {
  if (depth_ + 1 > kMaxParseDepth) return Error::at(span(), "nesting too deep");
  ParseStream s(buf_, begin, end, end_span, depth_ + 1);
  s.leftover_ = leftover_;
  return s;
}

void ParseStream::note_leftover() const {
  if (!is_empty() && !leftover_->has_value()) *leftover_ = span();
}

std::optional<Span> ParseStream::first_leftover() const {
  return *leftover_;
}

// Lookahead

bool Lookahead::peek_ident(std::string_view text, std::string_view display) {
  if (input_.peek_ident(text)) return true;
  expected_.emplace_back(display);
  return false;
}

bool Lookahead::peek_punct(std::string_view punct, std::string_view display) {
  if (input_.peek_punct(punct)) return true;
  expected_.emplace_back(display);
  return false;
}

bool Lookahead::peek_lit_str() {
  if (input_.peek_lit_str()) return true;
  expected_.emplace_back("string literal");
  return false;
}

Error Lookahead::error() const {
  std::string message;
  switch (expected_.size()) {
    case 0:
      if (input_.is_empty()) return Error::at(input_.end_span(), "unexpected end of input");
      return Error::at(input_.span(), "unexpected token");
    case 1:
      message = "expected " + expected_[0];
      break;
    case 2:
      message = "expected " + expected_[0] + " or " + expected_[1];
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
