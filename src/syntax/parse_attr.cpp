// Attributes, visibility and mod-style paths.
#include <utility>

#include "syntax/parse.hpp"
#include "syntax/parse_detail.hpp"
#include "tokens/vec.hpp"

namespace zelk {
namespace {

// Only looks, consuming nothing. With `Outer`, the tree after `#` must be the bracket group
// itself, so `#![...]` is not taken for an outer attribute.
bool peek_attribute(const ParseStream& in, AttrStyle style) {
  if (!in.peek_punct('#')) return false;
  std::uint32_t n = 1;
  if (style == AttrStyle::Inner) {
    const Token* bang = in.peek_token(1);
    if (!bang || !detail::is_punct(in.buf(), *bang, '!')) return false;
    n = 2;
  }
  const Token* g = in.peek_token(n);
  return g && g->kind == TokenKind::Group && g->delim == Delimiter::Bracket;
}

// The meta inside `#[...]`: a path, then nothing, a delimited group, or `= value`.
Status parse_meta(ParseStream& outer, Attribute& attr) {
  // `#[$meta]` from a macro arrives as one invisible group (or several, one
  // per macro it went through).
  ParseStream content = outer;
  // A group is entered only when it is the entire content; one with tokens after it is left for
  // the path parser.
  while (content.peek_group(Delimiter::None) && content.peek_index(1) == content.end_position()) {
    ZELK_TRY_ASSIGN(content, content.parse_group(Delimiter::None));
  }
  ZELK_TRY(detail::parse_mod_style_path(content, attr.path));
  if (content.is_empty()) {
    attr.meta = MetaKind::Path;
    return {};
  }
  const Token* t = content.peek_token();
  // The stream is not empty here, so `t` can be read. An invisible group is not an argument list
  // and falls through to the `=` check.
  if (t->kind == TokenKind::Group && t->delim != Delimiter::None) {
    attr.meta = MetaKind::List;
    attr.group = content.position();
    content.advance();
    return content.expect_empty();
  }
  if (detail::peek_single_eq(content)) {
    attr.meta = MetaKind::NameValue;
    attr.eq = content.position();
    content.advance();
    // At least one token must follow `=`. The value is not parsed as an expression, just skipped
    // to the end of the content.
    if (content.is_empty()) return content.error("expected expression");
    content.skip_to_end();
    return {};
  }
  return content.error("expected `=`");
}

// Needs a successful `peek_attribute` with the same style, because `#` and `!` are skipped
// unchecked.
Status parse_attribute(ParseStream& in, AttrStyle style, Attribute& attr) {
  const std::uint32_t begin = in.position();
  attr.style = style;
  in.advance();                                 // `#`
  if (style == AttrStyle::Inner) in.advance();  // `!`
  ZELK_TRY_ASSIGN(ParseStream content, in.parse_group(Delimiter::Bracket));
  ZELK_TRY(parse_meta(content, attr));
  attr.range = in.range_from(begin);
  return {};
}

// `crate`, `self` or `super` alone, or `in path`: the contents of `pub(...)`.
bool is_restriction(const ParseStream& content) {
  if (content.peek_ident("in")) return true;
  // The keyword must stand alone: in `pub (crate::A)` the parentheses hold a tuple field's type,
  // not a restriction.
  const bool keyword =
      content.peek_ident("crate") || content.peek_ident("self") || content.peek_ident("super");
  return keyword && content.peek_index(1) == content.end_position();
}

}  // namespace

namespace detail {

// Each attribute is filled in place, so on an error the last element may be incomplete. With no
// attribute ahead, nothing is added and the result is still a success.
Status parse_attributes(ParseStream& in, AttrStyle style, Vec<Attribute>& attrs) {
  while (peek_attribute(in, style)) {
    attrs.emplace_back();
    ZELK_TRY(parse_attribute(in, style, attrs.back()));
  }
  return {};
}

}  // namespace detail

Result<Vec<Attribute>> parse_outer_attributes(ParseStream& in) {
  Vec<Attribute> attrs;
  ZELK_TRY(detail::parse_attributes(in, AttrStyle::Outer, attrs));
  return attrs;
}

Result<Vec<Attribute>> parse_inner_attributes(ParseStream& in) {
  Vec<Attribute> attrs;
  ZELK_TRY(detail::parse_attributes(in, AttrStyle::Inner, attrs));
  return attrs;
}

namespace detail {

// Settles the cheap cases without the full parser: `pub name` takes one token, `name` takes none.
// `pub` before any group, `crate` and an invisible group go to the full version.
Status parse_visibility(ParseStream& in, TokenRange& out) {
  // Inherited visibility, the common case, is settled by the first token.
  const Token* t = in.peek_token();
  const std::uint32_t begin = in.position();
  if (t && in.ident_is(t, "pub")) {
    // The bound keeps the lookup from reading a token that lies beyond this stream.
    const Token* after = t->end < in.end_position() ? &in.buf().tokens[t->end] : nullptr;
    if (!after || after->kind != TokenKind::Group) {  // plain `pub`
      in.advance_past(t);
      set_range(out, in, begin);
      return {};
    }
  } else if (!t || (!is_group(t, Delimiter::None) && !in.ident_is(t, "crate"))) {
    set_range(out, in, begin);
    return {};
  }
  ZELK_TRY_ASSIGN(out, zelk::parse_visibility(in));
  return {};
}

}  // namespace detail

Result<TokenRange> parse_visibility(ParseStream& in) {
  const std::uint32_t begin = in.position();
  if (in.peek_ident("pub")) {
    in.advance();
    if (in.peek_group(Delimiter::Parenthesis)) {
      // Works on a copy, because the parentheses may be a tuple field's type: for `pub (A, B)` the
      // stream must stay just after `pub`. Only a confirmed restriction moves `in` past the group.
      ParseStream look = in;
      ZELK_TRY_ASSIGN(ParseStream content, look.parse_group(Delimiter::Parenthesis));
      if (is_restriction(content)) {
        if (content.peek_ident("in")) {
          content.advance();
          Path path;
          ZELK_TRY(detail::parse_mod_style_path(content, path));
          ZELK_TRY(content.expect_empty());
        }
        in = look;
      }
    }
    return in.range_from(begin);
  }
  // `crate` alone; `crate::x` starts a type.
  if (in.peek_ident("crate")) {
    ParseStream after = in;
    after.advance();
    if (!after.peek_punct(':', ':')) in.advance();
    return in.range_from(begin);
  }
  // `$vis` from a macro: an invisible group, empty for inherited visibility.
  if (in.peek_group(Delimiter::None)) {
    // The group may instead hold the field's type, so `in` moves past it only if it is empty or
    // entirely a visibility. A group holding `crate::X` stays unread.
    ParseStream look = in;
    ZELK_TRY_ASSIGN(ParseStream content, look.parse_group(Delimiter::None));
    if (content.is_empty()) {
      in = look;
      return in.range_from(begin);
    }
    if (content.peek_ident("pub") || content.peek_ident("crate")) {
      ParseStream copy = content;
      ZELK_TRY(parse_visibility(copy));
      if (copy.is_empty()) {
        in = look;
        return in.range_from(begin);
      }
    }
  }
  // Nothing was consumed on this way out, so the range is empty, which means inherited visibility.
  return in.range_from(begin);
}

namespace detail {

// Expects a fresh `path`: segments are appended, and `leading_colon` is set but never cleared.
Status parse_mod_style_path(ParseStream& in, Path& path) {
  const std::uint32_t begin = in.position();
  if (in.peek_punct(':', ':')) {
    in.advance();
    in.advance();
    path.leading_colon = true;
  }
  for (;;) {
    const std::uint32_t seg_begin = in.position();
    const bool first = path.segments.empty() && !path.leading_colon;
    path.segments.emplace_back();
    PathSegment& seg = path.segments.back();
    ZELK_TRY(parse_segment_ident(in, first, seg.ident));
    seg.range = in.range_from(seg_begin);
    // Continues only if an identifier follows the `::`. For `a::b::<`, the path ends at `b` and
    // the last `::` stays in the stream for the caller.
    if (!in.peek_punct(':', ':') || !in.peek_any_ident(2)) break;
    in.advance();
    in.advance();
  }
  path.range = in.range_from(begin);
  return {};
}

}  // namespace detail

Result<Path> parse_mod_style_path(ParseStream& in) {
  Path path;
  ZELK_TRY(detail::parse_mod_style_path(in, path));
  return path;
}

}  // namespace zelk
