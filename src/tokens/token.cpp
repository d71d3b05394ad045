#include "tokens/token.hpp"

#include <cstring>

namespace zelk {

namespace {

// The text first: when it cannot be stored, no record points past it.
// Inlined into the four appenders below, which the lexer and the builder
// call for every record they make.
ZELK_ALWAYS_INLINE std::uint32_t push_record(TokenBuffer& buf, TokenKind kind, Delimiter delim,
                                             Spacing spacing, std::uint8_t raw,
                                             std::string_view text, Span span) {
  const auto offset = static_cast<std::uint32_t>(buf.text.size());
  if (text.size() == 1) {
    buf.text.push_back(text[0]);
  } else if (!text.empty()) {
    buf.text.append(text.data(), text.size());
  }
  const auto index = buf.size();
  Token& t = *buf.tokens.extend(1);
  t.kind = kind;
  t.delim = delim;
  t.spacing = spacing;
  t.raw = raw;
  t.span = span;
  t.close_span = span;
  t.text_offset = offset;
  t.text_length = static_cast<std::uint32_t>(text.size());
  t.end = index + 1;
  return index;
}

}  // namespace

char open_char(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return '(';
    case Delimiter::Brace:
      return '{';
    case Delimiter::Bracket:
      return '[';
    case Delimiter::None:
      break;
  }
  return 0;
}

char close_char(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return ')';
    case Delimiter::Brace:
      return '}';
    case Delimiter::Bracket:
      return ']';
    case Delimiter::None:
      break;
  }
  return 0;
}

std::uint32_t TokenBuffer::push_ident(std::string_view name, bool raw, Span span) {
  return push_record(*this, TokenKind::Ident, Delimiter::None, Spacing::Alone, raw ? 1 : 0, name,
                     span);
}

std::uint32_t TokenBuffer::push_punct(char ch, Spacing spacing, Span span) {
  return push_record(*this, TokenKind::Punct, Delimiter::None, spacing, 0, std::string_view(&ch, 1),
                     span);
}

std::uint32_t TokenBuffer::push_literal(std::string_view source_text, Span span) {
  return push_record(*this, TokenKind::Literal, Delimiter::None, Spacing::Alone, 0, source_text,
                     span);
}

std::uint32_t TokenBuffer::open_group(Delimiter delim, Span span) {
  return push_record(*this, TokenKind::Group, delim, Spacing::Alone, 0, {}, span);
}

void TokenBuffer::close_group(std::uint32_t group_index, Span close_span) {
  if (group_index >= tokens.size()) return;
  tokens[group_index].end = size();
  tokens[group_index].close_span = close_span;
}

void TokenBuffer::rename_ident(std::uint32_t index, std::string_view name, bool raw) {
  Token& t = tokens[index];
  t.delim = Delimiter::None;  // the template's name is gone
  t.close_span = t.span;
  t.raw = raw ? 1 : 0;
  t.text_offset = static_cast<std::uint32_t>(text.size());
  t.text_length = static_cast<std::uint32_t>(name.size());
  text.append(name);
}

namespace {

// Both forms of TokenBuffer::append_range; `respan` sets every span to `at`.
void splice(TokenBuffer& to, const TokenBuffer& from, std::uint32_t begin, std::uint32_t end,
            bool respan, Span at) {
  TokenText& text = to.text;
  if (end > from.size()) end = from.size();
  if (begin >= end) return;
  const std::uint32_t base = to.size();
  const std::uint32_t count = end - begin;
  // Records of the buffer itself are copied by index: the array may move.
  Token* const dst = to.tokens.extend(count);
  const Token* const src = (&from == &to ? to.tokens.data() : from.tokens.data()) + begin;
  std::memcpy(static_cast<void*>(dst), src, std::size_t{count} * sizeof(Token));
  // Records appended in order have their texts back to back; such a range
  // (nearly every one) has its text copied in one piece, the records moved
  // by one shift.
  const std::uint32_t first = dst[0].text_offset;
  const std::uint32_t shift = static_cast<std::uint32_t>(text.size()) - first;  // mod 2^32
  std::uint32_t text_end = first;
  bool contiguous = true;
  for (std::uint32_t i = 0; i < count; ++i) {
    Token& t = dst[i];
    contiguous = contiguous && t.text_offset == text_end;
    text_end += t.text_length;
    t.text_offset += shift;
    // Clamp so that a range cut through a group still yields a well-formed buffer.
    t.end = (t.end > end ? end : t.end) - begin + base;
    if (respan) {
      t.span = at;
      t.close_span = t.delim == kTemplateName ? t.close_span : at;
    }
  }
  if (contiguous) {
    text.append(from.text.data() + first, text_end - first);
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    Token& t = dst[i];
    const std::string_view s =
        std::string_view(from.text).substr(t.text_offset - shift, t.text_length);
    t.text_offset = static_cast<std::uint32_t>(text.size());
    text.append(s);
  }
}

}  // namespace

void TokenBuffer::append_range(const TokenBuffer& from, std::uint32_t begin, std::uint32_t end) {
  splice(*this, from, begin, end, false, 0);
}

void TokenBuffer::append_range(const TokenBuffer& from, std::uint32_t begin, std::uint32_t end,
                               Span at) {
  splice(*this, from, begin, end, true, at);
}

bool tokens_equal(const TokenBuffer& a, std::uint32_t a_begin, std::uint32_t a_end,
                  const TokenBuffer& b, std::uint32_t b_begin, std::uint32_t b_end) {
  if (a_end > a.size() || b_end > b.size() || a_begin > a_end || b_begin > b_end) return false;
  if (a_end - a_begin != b_end - b_begin) return false;
  for (std::uint32_t i = 0; i < a_end - a_begin; ++i) {
    const Token& x = a.tokens[a_begin + i];
    const Token& y = b.tokens[b_begin + i];
    if (x.kind != y.kind) return false;
    if (x.kind == TokenKind::Group) {
      if (x.delim != y.delim || x.end - a_begin != y.end - b_begin) return false;
    } else if (x.kind == TokenKind::Ident && x.raw != y.raw) {
      return false;
    }
    if (a.text_of(x) != b.text_of(y)) return false;
  }
  return true;
}

}  // namespace zelk
