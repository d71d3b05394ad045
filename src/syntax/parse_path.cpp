// Paths in type syntax, with their generic arguments: `a::b<T, 'a, N = u8>`,
// `Fn(A) -> B`, `<T as Trait>::` tails and constant arguments.
#include <utility>

#include "syntax/parse.hpp"
#include "syntax/parse_detail.hpp"

namespace zelk {
namespace detail {
namespace {

// Looks ahead without consuming. A named constant yields false, because a lone name cannot be told
// from a type by its tokens.
bool starts_const_arg(const ParseStream& in) {
  const Token* t = in.next();
  if (!t) return false;
  switch (t->kind) {
    case TokenKind::Literal:
      return true;
    case TokenKind::Group:
      return t->delim == Delimiter::Brace;
    case TokenKind::Ident:
      return in.ident_is(t, "true") || in.ident_is(t, "false");  // bool literals
    case TokenKind::Punct:
      // A `-` counts only with a literal directly after it, as in `-1`.
      if (in.punct_char(t) != '-') return false;
      t = in.next_after(t);
      return t && t->kind == TokenKind::Literal;
  }
  return false;
}

// After `Name` in `<Name = ...>` or `<Name: ...>`.
ZELK_NOINLINE Status parse_binding(ParseStream& in, GenericArgument& arg) {
  // The caller has already seen a single `=` or `:` here, so the else branch consumes the `:`
  // without testing it.
  if (peek_single_eq(in)) {
    in.advance();
    if (starts_const_arg(in)) {
      ZELK_TRY(parse_const_arg(in));
      arg.kind = GenericArgKind::AssocConst;
    } else {
      // A named constant lands here too: `N = MAX` is recorded as AssocType, since `MAX` reads as
      // a type path.
      ZELK_TRY(skip_type(in, true));
      arg.kind = GenericArgKind::AssocType;
    }
  } else {
    in.advance();
    ZELK_TRY(parse_bounds(in, true, false));
    arg.kind = GenericArgKind::Constraint;
  }
  return {};
}

// Must be called at the `<`. The test for `>` at the top of each turn accepts `<>` and a trailing
// comma. In `A<B<u8>>` the inner list takes the first `>` and the outer list the second.
Status parse_angle_args(ParseStream& in, PathSegment& seg) {
  in.advance();  // `<`
  seg.args_kind = PathArgsKind::AngleBracketed;
  for (;;) {
    // One `>` of a joint `>>` or `>=` closes this list; the rest stays.
    const Token* t = in.next();
    if (in.punct_char(t) == '>') {
      in.advance_past(t);
      return {};
    }
    const std::uint32_t begin = in.position();
    seg.args.emplace_back();
    GenericArgument& arg = seg.args.back();
    const char first = in.punct_char(t);
    if (first == '\'' && in.peek_lifetime()) {
      // `peek_lifetime` has confirmed that an identifier follows the quote, so stepping past the
      // token after `t` consumes the whole lifetime.
      in.advance_past(in.next_after(t));
      arg.kind = GenericArgKind::Lifetime;
    } else if (t && (t->kind == TokenKind::Ident  // of names, only `true` and `false`
                         ? in.ident_is(t, "true") || in.ident_is(t, "false")
                         : starts_const_arg(in))) {
      ZELK_TRY(parse_const_arg(in));
      arg.kind = GenericArgKind::Const;
    } else {
      // Everything else is read as a type first, because `Item = u8` and `Item: Tr` start like a
      // type and show what they are only at the token after the name. A constant passed by name,
      // as in `A<N>`, stays recorded as a type.
      arg.kind = GenericArgKind::Type;
      arg.type.emplace_back();
      ZELK_TRY(parse_type(in, true, arg.type.front()));
      const Type& ty = arg.type.front();
      // Only a single plain segment can be the name of a binding. Angle arguments on it are
      // allowed, as in `Item<'a> = &'a u8`; parenthesized ones are not.
      const bool named = ty.kind == TypeKind::Path && !ty.has_qself && !ty.path.leading_colon &&
                         ty.path.segments.size() == 1 &&
                         ty.path.segments[0].args_kind != PathArgsKind::Parenthesized;
      const char after = in.punct_char(in.next());
      // The single-character tests rule out `==`, `=>` and `::`, which begin with the same
      // characters.
      if (named && (after == '=' || after == ':') &&
          (peek_single_eq(in) || peek_single_colon(in))) {
        // What was parsed was the binding's name and not a type argument, so the node is dropped.
        // The name stays reachable through `arg.range`, which starts at it.
        arg.type.clear();
        ZELK_TRY(parse_binding(in, arg));
      }
    }
    set_range(arg.range, in, begin);
    t = in.next();
    const char c = in.punct_char(t);
    if (c == '>') {
      in.advance_past(t);
      return {};
    }
    if (c != ',') return in.error("expected `,`");
    in.advance_past(t);
  }
}

// `Fn(A, B) -> C`.
ZELK_NOINLINE Status parse_paren_args(ParseStream& in) {
  ZELK_ENTER_LEVEL(in);  // a large frame: a level of its own
  ZELK_TRY_ASSIGN(ParseStream content, in.parse_group(Delimiter::Parenthesis));
  while (!content.is_empty()) {
    ZELK_TRY(skip_type(content, true));
    if (content.is_empty()) break;
    ZELK_TRY(content.expect_punct(','));
  }
  if (in.peek_punct('-', '>')) {
    in.advance();
    in.advance();
    // With `allow_plus` false the return type stops before a `+`, so in `Fn() -> A + Send` the `+
    // Send` is left for the enclosing list of bounds.
    ZELK_TRY(skip_type(in, false));
  }
  return {};
}

}  // namespace

Status parse_path_rest(ParseStream& in, std::uint32_t begin, Path& path) {
  ZELK_ENTER_LEVEL(in);
  // After a leading `::` no segment counts as first, so `::$crate` falls through to `parse_ident`,
  // which rejects it.
  bool first = !path.leading_colon;
  for (;;) {
    const std::uint32_t seg_begin = in.position();
    path.segments.emplace_back();
    PathSegment& seg = path.segments.back();
    ZELK_TRY(parse_segment_ident(in, first, seg.ident));
    first = false;
    const Token* t = in.next();
    if (const char c = in.punct_char(t)) {
      if (c == '<') {
        ZELK_TRY(parse_angle_args(in, seg));
      } else if (const Token* sep = path_sep_at(in, t)) {
        // A `::` is consumed here only when `<` follows. Before a name it is left for the end of
        // the loop, which decides whether the path goes on.
        if (in.punct_char(in.next_after(sep)) == '<') {  // `::<`
          in.advance_past(sep);
          ZELK_TRY(parse_angle_args(in, seg));
        }
      }
    } else if (is_group(t, Delimiter::Parenthesis)) {
      seg.args_kind = PathArgsKind::Parenthesized;
      ZELK_TRY(parse_paren_args(in));
    }
    set_range(seg.range, in, seg_begin);
    const Token* sep = path_sep_at(in, in.next());
    if (!sep) break;
    const Token* name = in.next_after(sep);
    // A `::` without an identifier after it is not consumed, so in `a::{b}` or `a::*` the path
    // ends at `a` and the caller still sees the separator.
    if (!name || name->kind != TokenKind::Ident) break;
    in.advance_past(sep);
  }
  set_range(path.range, in, begin);
  return {};
}

// `$crate` arrives as one identifier token of six characters. `parse_ident` refuses it, so this is
// where a path lets it through, and only as the first segment.
ZELK_NOINLINE Status parse_segment_ident(ParseStream& in, bool first, Ident& out) {
  const Token* t = in.next();
  if (first && t && t->text_length == 6 && in.ident_is(t, "$crate")) {
    out = Ident{"$crate", false, t->span};
    in.advance_past(t);
    return {};
  }
  return in.parse_ident(out);
}

Status parse_const_arg(ParseStream& in) {
  if (in.peek_group(Delimiter::Brace) || in.peek_literal() || in.peek_ident("true") ||
      in.peek_ident("false")) {
    // A brace group is one tree, so a single step passes the whole block as well as a lone
    // literal.
    in.advance();
    return {};
  }
  if (in.peek_punct('-')) {
    in.advance();
    if (!in.peek_literal()) return in.error("expected literal");
    in.advance();
    return {};
  }
  if (in.peek_any_ident() || in.peek_punct(':', ':')) {
    // The path is parsed only to move the stream past it, and the node is then discarded.
    Path constant;
    return parse_type_path(in, constant);
  }
  return in.error("expected const argument");
}

// `begin` is taken before the optional `::` so that the path's range includes it.
Status parse_type_path(ParseStream& in, Path& path) {
  const std::uint32_t begin = in.position();
  if (in.peek_punct(':', ':')) {
    in.advance();
    in.advance();
    path.leading_colon = true;
  }
  return parse_path_rest(in, begin, path);
}

}  // namespace detail

Result<Path> parse_type_path(ParseStream& in) {
  Path path;
  ZELK_TRY(detail::parse_type_path(in, path));
  return path;
}

// Takes over the buffer so that the returned path depends on nothing of the caller's. The ranges
// inside the path point into the buffer held by `owner`, which has to end up in the path itself.
Result<Path> parse_owned_type_path(TokenBuffer tokens, Span call_site) {
  TokenRange owner = TokenRange::owning(std::move(tokens));
  ParseContext ctx(*owner.buf);
  ParseStream in = ctx.stream(call_site);
  ZELK_TRY_ASSIGN(Path path, parse_type_path(in));
  // Must come before the move below: it ensures that the path used up the buffer, so that a range
  // over the whole buffer is also the path's range.
  ZELK_TRY(in.expect_empty());
  path.range = std::move(owner);  // the whole buffer, as the path was read
  return path;
}

}  // namespace zelk
