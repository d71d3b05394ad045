// Types, type paths with their generic arguments, and trait bounds.
#include <string>
#include <utility>

#include "syntax/parse.hpp"
#include "syntax/parse_detail.hpp"

namespace zelk {
namespace detail {
namespace {

constexpr std::string_view kExpectedType =
    "expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, identifier, `::`, `<`, "
    "`dyn`, square brackets, `*`, `&`, `!`, `impl`, `_`, lifetime";

// The stream advanced by `n` trees, for looking past a token.
ParseStream ahead(const ParseStream& in, std::uint32_t n) {
  ParseStream s = in;
  for (std::uint32_t i = 0; i < n; ++i) s.advance();
  return s;
}

bool peek_punct_char(const ParseStream& in, std::uint32_t n, char c) {
  const Token* t = in.peek_token(n);
  return t && is_punct(in.buf(), *t, c);
}

bool peek_underscore(const ParseStream& in) {
  const Token* t = in.peek_token();
  if (!t) return false;
  if (t->kind == TokenKind::Ident) return !t->raw && in.buf().text_of(*t) == "_";
  return is_punct(in.buf(), *t, '_');
}

bool can_begin_bound(const ParseStream& in) {
  const Token* t = in.peek_token();
  if (!t) return false;
  switch (t->kind) {
    case TokenKind::Ident:
      return true;
    case TokenKind::Group:
      return t->delim == Delimiter::Parenthesis || t->delim == Delimiter::Bracket;
    case TokenKind::Punct:
      return in.peek_lifetime() || in.peek_punct("?") || in.peek_punct("~") || in.peek_punct("::");
    case TokenKind::Literal:
      return false;
  }
  return false;
}

Status parse_angle_args(ParseStream& in, int depth, PathSegment& seg);
Status parse_paren_args(ParseStream& in, int depth, PathSegment& seg);

// Segments of a path after any leading `::`, appended to `path`.
Status parse_path_segments(ParseStream& in, int depth, Path& path) {
  for (;;) {
    const std::uint32_t begin = in.position();
    PathSegment seg;
    ZELK_TRY_ASSIGN(seg.ident, in.parse_ident());
    if (in.peek_punct("::") && peek_punct_char(in, 2, '<')) {
      in.advance();
      in.advance();
      ZELK_TRY(parse_angle_args(in, depth, seg));
    } else if (in.peek_punct("<")) {
      ZELK_TRY(parse_angle_args(in, depth, seg));
    } else if (in.peek_group(Delimiter::Parenthesis)) {
      ZELK_TRY(parse_paren_args(in, depth, seg));
    }
    seg.range = in.range_from(begin);
    path.segments.push_back(std::move(seg));
    if (!in.peek_punct("::")) return {};
    const Token* after = in.peek_token(2);
    if (!after || after->kind != TokenKind::Ident) return {};
    in.advance();
    in.advance();
  }
}

bool starts_const_arg(const ParseStream& in) {
  if (in.peek_literal() || in.peek_group(Delimiter::Brace)) return true;
  if (in.peek_ident("true") || in.peek_ident("false")) return true;  // bool literals
  if (in.peek_punct("-")) {
    const Token* t = in.peek_token(1);
    return t && t->kind == TokenKind::Literal;
  }
  return false;
}

Status parse_angle_args(ParseStream& in, int depth, PathSegment& seg) {
  ZELK_TRY(check_depth(in, depth));
  in.advance();  // `<`
  seg.args_kind = PathArgsKind::AngleBracketed;
  for (;;) {
    // One `>` of a joint `>>` or `>=` closes this list; the rest stays.
    if (in.peek_punct(">")) {
      in.advance();
      return {};
    }
    const std::uint32_t begin = in.position();
    GenericArgument arg;
    if (in.peek_lifetime()) {
      in.advance();
      in.advance();
      arg.kind = GenericArgKind::Lifetime;
    } else if (starts_const_arg(in)) {
      ZELK_TRY(parse_const_arg(in, depth + 1));
      arg.kind = GenericArgKind::Const;
    } else {
      ZELK_TRY_ASSIGN(Type ty, parse_type(in, depth + 1, true));
      const bool named = ty.kind == TypeKind::Path && !ty.has_qself && !ty.path.leading_colon &&
                         ty.path.segments.size() == 1 &&
                         ty.path.segments[0].args_kind != PathArgsKind::Parenthesized;
      if (named && peek_single_eq(in)) {
        in.advance();
        if (starts_const_arg(in)) {
          ZELK_TRY(parse_const_arg(in, depth + 1));
          arg.kind = GenericArgKind::AssocConst;
        } else {
          ZELK_TRY(parse_type(in, depth + 1, true));
          arg.kind = GenericArgKind::AssocType;
        }
      } else if (named && peek_single_colon(in)) {
        in.advance();
        ZELK_TRY(parse_bounds(in, depth + 1, true, false));
        arg.kind = GenericArgKind::Constraint;
      } else {
        arg.kind = GenericArgKind::Type;
        arg.type.push_back(std::move(ty));
      }
    }
    arg.range = in.range_from(begin);
    seg.args.push_back(std::move(arg));
    if (in.peek_punct(">")) {
      in.advance();
      return {};
    }
    ZELK_TRY(in.expect_punct(","));
  }
}

// `Fn(A, B) -> C`.
Status parse_paren_args(ParseStream& in, int depth, PathSegment& seg) {
  ZELK_TRY_ASSIGN(ParseStream content, in.parse_group(Delimiter::Parenthesis));
  seg.args_kind = PathArgsKind::Parenthesized;
  while (!content.is_empty()) {
    ZELK_TRY(parse_type(content, depth + 1, true));
    if (content.is_empty()) break;
    ZELK_TRY(content.expect_punct(","));
  }
  if (in.peek_punct("->")) {
    in.advance();
    in.advance();
    ZELK_TRY(parse_type(in, depth + 1, false));
  }
  return {};
}

Status parse_bound(ParseStream& in, int depth) {
  ZELK_TRY(check_depth(in, depth));
  if (in.peek_lifetime()) {
    in.advance();
    in.advance();
    return {};
  }
  if (in.peek_group(Delimiter::Parenthesis)) {
    ZELK_TRY_ASSIGN(ParseStream content, in.parse_group(Delimiter::Parenthesis));
    ZELK_TRY(parse_bound(content, depth + 1));
    return content.expect_empty();
  }
  // Precise capturing: `use<'a, T>`.
  if (in.peek_ident("use") && peek_punct_char(in, 1, '<')) {
    in.advance();
    in.advance();
    for (;;) {
      if (in.peek_punct(">")) {
        in.advance();
        return {};
      }
      if (in.peek_lifetime()) {
        in.advance();
        in.advance();
      } else {
        ZELK_TRY(in.parse_ident());
      }
      if (in.peek_punct(">")) continue;
      ZELK_TRY(in.expect_punct(","));
    }
  }
  // Modifiers: `~const`, `const`, `[const]`, `async`, `?`.
  if (in.peek_punct("~")) {
    in.advance();
    ZELK_TRY(in.expect_ident("const"));
  } else if (in.peek_group(Delimiter::Bracket)) {
    in.advance();
  } else if (in.peek_ident("const")) {
    in.advance();
  }
  if (in.peek_ident("async")) in.advance();
  if (in.peek_punct("?")) in.advance();
  ZELK_TRY(parse_bound_lifetimes(in, depth));
  if (!in.peek_any_ident() && !in.peek_punct("::")) return in.error("expected trait bound");
  ZELK_TRY(parse_type_path(in, depth + 1));
  return {};
}

// `for<'a> unsafe extern "C" fn(A, b: B, ...) -> R`.
Status parse_bare_fn(ParseStream& in, int depth) {
  ZELK_TRY(parse_bound_lifetimes(in, depth));
  if (in.peek_ident("unsafe")) in.advance();
  if (in.peek_ident("extern")) {
    in.advance();
    if (in.peek_literal()) in.advance();
  }
  ZELK_TRY(in.expect_ident("fn"));
  ZELK_TRY_ASSIGN(ParseStream params, in.parse_group(Delimiter::Parenthesis));
  while (!params.is_empty()) {
    ZELK_TRY(parse_outer_attributes(params));
    if ((params.peek_any_ident() || peek_underscore(params)) &&
        peek_single_colon(ahead(params, 1))) {
      params.advance();
      params.advance();
    }
    if (params.peek_punct("...")) {
      params.advance();
      params.advance();
      params.advance();
    } else {
      ZELK_TRY(parse_type(params, depth + 1, true));
    }
    if (params.is_empty()) break;
    ZELK_TRY(params.expect_punct(","));
  }
  if (in.peek_punct("->")) {
    in.advance();
    in.advance();
    ZELK_TRY(parse_type(in, depth + 1, false));
  }
  return {};
}

bool starts_bare_fn(const ParseStream& in) {
  return in.peek_ident("fn") || in.peek_ident("unsafe") || in.peek_ident("extern");
}

}  // namespace

bool is_punct(const TokenBuffer& buf, const Token& t, char c) {
  if (t.kind != TokenKind::Punct) return false;
  std::string_view s = buf.text_of(t);
  return s.size() == 1 && s[0] == c;
}

bool peek_single_colon(const ParseStream& in) {
  return in.peek_punct(":") && !in.peek_punct("::");
}

bool peek_single_eq(const ParseStream& in) {
  return in.peek_punct("=") && !in.peek_punct("==") && !in.peek_punct("=>");
}

Status check_depth(const ParseStream& in, int depth) {
  if (depth > kMaxParseDepth) return Error::at(in.span(), "nesting too deep");
  return {};
}

Result<Ident> parse_lifetime(ParseStream& in) {
  if (!in.peek_lifetime()) return in.error("expected lifetime");
  in.advance();
  return in.parse_ident();
}

Status parse_bound_lifetimes(ParseStream& in, int depth) {
  if (!in.peek_ident("for")) return {};
  in.advance();
  ZELK_TRY(in.expect_punct("<"));
  for (;;) {
    if (in.peek_punct(">")) {
      in.advance();
      return {};
    }
    ZELK_TRY(parse_outer_attributes(in));
    if (in.peek_lifetime()) {
      ZELK_TRY(parse_lifetime(in));
      if (peek_single_colon(in)) {
        in.advance();
        while (in.peek_lifetime()) {
          ZELK_TRY(parse_lifetime(in));
          if (!in.peek_punct("+")) break;
          in.advance();
        }
      }
    } else {
      // Non-lifetime binders: `for<T: Bound>`.
      ZELK_TRY(in.parse_ident());
      if (peek_single_colon(in)) {
        in.advance();
        ZELK_TRY(parse_bounds(in, depth + 1, true, true));
      }
    }
    if (in.peek_punct(">")) continue;
    ZELK_TRY(in.expect_punct(","));
  }
}

Status parse_bounds(ParseStream& in, int depth, bool allow_plus, bool allow_empty) {
  ZELK_TRY(check_depth(in, depth));
  if (!can_begin_bound(in)) {
    if (allow_empty) return {};
    return in.error("expected trait bound");
  }
  for (;;) {
    ZELK_TRY(parse_bound(in, depth + 1));
    if (!allow_plus || !in.peek_punct("+") || in.peek_punct("+=")) return {};
    in.advance();
    if (!can_begin_bound(in)) return {};  // trailing `+`
  }
}

Status parse_const_arg(ParseStream& in, int depth) {
  ZELK_TRY(check_depth(in, depth));
  if (in.peek_group(Delimiter::Brace) || in.peek_literal() || in.peek_ident("true") ||
      in.peek_ident("false")) {
    in.advance();
    return {};
  }
  if (in.peek_punct("-")) {
    in.advance();
    if (!in.peek_literal()) return in.error("expected literal");
    in.advance();
    return {};
  }
  if (in.peek_any_ident() || in.peek_punct("::")) {
    ZELK_TRY(parse_type_path(in, depth + 1));
    return {};
  }
  return in.error("expected const argument");
}

Result<Path> parse_type_path(ParseStream& in, int depth) {
  ZELK_TRY(check_depth(in, depth));
  const std::uint32_t begin = in.position();
  Path path;
  if (in.peek_punct("::")) {
    in.advance();
    in.advance();
    path.leading_colon = true;
  }
  ZELK_TRY(parse_path_segments(in, depth, path));
  path.range = in.range_from(begin);
  return path;
}

Result<Type> parse_type(ParseStream& in, int depth, bool allow_plus) {
  ZELK_TRY(check_depth(in, depth));
  const std::uint32_t begin = in.position();
  const Token* t = in.peek_token();
  if (!t) return in.error(kExpectedType);
  Type ty;
  auto done = [&](TypeKind kind) -> Result<Type> {
    ty.kind = kind;
    ty.range = in.range_from(begin);
    return std::move(ty);
  };
  // Trait objects that continue with `+ Bound` after a first bound.
  auto more_bounds = [&]() -> Status {
    in.advance();  // `+`
    return parse_bounds(in, depth + 1, true, true);
  };

  if (t->kind == TokenKind::Group) {
    switch (t->delim) {
      case Delimiter::Parenthesis: {
        ZELK_TRY_ASSIGN(ParseStream content, in.parse_group(Delimiter::Parenthesis));
        if (content.is_empty()) return done(TypeKind::Tuple);
        ZELK_TRY_ASSIGN(Type first, parse_type(content, depth + 1, true));
        if (content.is_empty()) {
          ty.elems.push_back(std::move(first));
          if (allow_plus && in.peek_punct("+") && !in.peek_punct("+=")) {
            ZELK_TRY(more_bounds());
            return done(TypeKind::TraitObject);
          }
          return done(TypeKind::Paren);
        }
        ZELK_TRY(content.expect_punct(","));
        ty.elems.push_back(std::move(first));
        while (!content.is_empty()) {
          ZELK_TRY_ASSIGN(Type elem, parse_type(content, depth + 1, true));
          ty.elems.push_back(std::move(elem));
          if (content.is_empty()) break;
          ZELK_TRY(content.expect_punct(","));
        }
        return done(TypeKind::Tuple);
      }
      case Delimiter::Bracket: {
        ZELK_TRY_ASSIGN(ParseStream content, in.parse_group(Delimiter::Bracket));
        ZELK_TRY_ASSIGN(Type elem, parse_type(content, depth + 1, true));
        ty.elems.push_back(std::move(elem));
        if (content.peek_punct(";")) {
          content.advance();
          if (content.is_empty()) return content.error("expected expression");
          content.skip_to_end();
          return done(TypeKind::Array);
        }
        ZELK_TRY(content.expect_empty());
        return done(TypeKind::Slice);
      }
      case Delimiter::None: {
        ZELK_TRY_ASSIGN(ParseStream content, in.parse_group(Delimiter::None));
        ZELK_TRY_ASSIGN(Type elem, parse_type(content, depth + 1, true));
        ZELK_TRY(content.expect_empty());
        ty.elems.push_back(std::move(elem));
        return done(TypeKind::Group);
      }
      case Delimiter::Brace:
        return in.error(kExpectedType);
    }
  }

  if (t->kind == TokenKind::Punct) {
    if (in.peek_lifetime()) {
      ZELK_TRY(parse_bounds(in, depth + 1, allow_plus, false));
      return done(TypeKind::TraitObject);
    }
    if (peek_underscore(in)) {
      in.advance();
      return done(TypeKind::Infer);
    }
    const char c = in.buf().text_of(*t)[0];
    switch (c) {
      case '&': {
        in.advance();
        if (in.peek_lifetime()) {
          in.advance();
          in.advance();
        }
        if (in.peek_ident("mut")) in.advance();
        ZELK_TRY_ASSIGN(Type elem, parse_type(in, depth + 1, false));
        ty.elems.push_back(std::move(elem));
        return done(TypeKind::Reference);
      }
      case '*': {
        in.advance();
        if (!in.peek_ident("const") && !in.peek_ident("mut"))
          return in.error("expected `mut` or `const`");
        in.advance();
        ZELK_TRY_ASSIGN(Type elem, parse_type(in, depth + 1, false));
        ty.elems.push_back(std::move(elem));
        return done(TypeKind::Ptr);
      }
      case '!':
        in.advance();
        return done(TypeKind::Never);
      case '<': {
        in.advance();
        ZELK_TRY_ASSIGN(Type self_ty, parse_type(in, depth + 1, true));
        ty.elems.push_back(std::move(self_ty));
        if (in.peek_ident("as")) {
          in.advance();
          ZELK_TRY(parse_type_path(in, depth + 1));
        }
        ZELK_TRY(in.expect_punct(">"));
        // The path after `>` starts with its `::`, so it is never a bare name.
        const std::uint32_t path_begin = in.position();
        ZELK_TRY(in.expect_punct("::"));
        ty.path.leading_colon = true;
        ZELK_TRY(parse_path_segments(in, depth + 1, ty.path));
        ty.path.range = in.range_from(path_begin);
        ty.has_qself = true;
        return done(TypeKind::Path);
      }
      case ':':
        if (!in.peek_punct("::")) return in.error(kExpectedType);
        break;  // a path with a leading `::`
      default:
        return in.error(kExpectedType);
    }
  }

  if (t->kind == TokenKind::Literal) return in.error(kExpectedType);

  if (t->kind == TokenKind::Ident && !t->raw) {
    if (peek_underscore(in)) {
      in.advance();
      return done(TypeKind::Infer);
    }
    if (starts_bare_fn(in)) {
      ZELK_TRY(parse_bare_fn(in, depth + 1));
      return done(TypeKind::BareFn);
    }
    if (in.peek_ident("for")) {
      ParseStream probe = in;
      ZELK_TRY(parse_bound_lifetimes(probe, depth + 1));
      if (starts_bare_fn(probe)) {
        ZELK_TRY(parse_bare_fn(in, depth + 1));
        return done(TypeKind::BareFn);
      }
      ZELK_TRY(parse_bounds(in, depth + 1, allow_plus, false));
      return done(TypeKind::TraitObject);
    }
    if (in.peek_ident("impl")) {
      in.advance();
      ZELK_TRY(parse_bounds(in, depth + 1, allow_plus, false));
      return done(TypeKind::ImplTrait);
    }
    if (in.peek_ident("dyn") && !ahead(in, 1).peek_punct("::")) {
      in.advance();
      ZELK_TRY(parse_bounds(in, depth + 1, allow_plus, false));
      return done(TypeKind::TraitObject);
    }
  }

  // A path, a macro, or a bare trait object `Trait + Send`.
  ZELK_TRY_ASSIGN(ty.path, parse_type_path(in, depth + 1));
  if (in.peek_punct("!") && !in.peek_punct("!=")) {
    const Token* g = in.peek_token(1);
    if (g && g->kind == TokenKind::Group && g->delim != Delimiter::None) {
      in.advance();
      in.advance();
      return done(TypeKind::Macro);  // `path` names the macro
    }
  }
  if (allow_plus && in.peek_punct("+") && !in.peek_punct("+=")) {
    ZELK_TRY(more_bounds());
    ty.path = Path{};
    return done(TypeKind::TraitObject);
  }
  return done(TypeKind::Path);
}

}  // namespace detail

Result<Type> parse_type(ParseStream& in) {
  return detail::parse_type(in, in.depth(), true);
}

Result<Path> parse_type_path(ParseStream& in) {
  return detail::parse_type_path(in, in.depth());
}

Result<Type> parse_type_from(std::shared_ptr<const TokenBuffer> tokens, Span call_site) {
  const std::uint32_t end = tokens->size();
  ParseStream in(std::move(tokens), 0, end, call_site);
  ZELK_TRY_ASSIGN(Type ty, parse_type(in));
  ZELK_TRY(in.expect_empty());
  return ty;
}

}  // namespace zelk
