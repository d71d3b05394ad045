// Types and trait bounds; paths and their generic arguments are parse_path.cpp.
//
// The recursive functions fill their node in place and return a Status, and
// the rarer kinds of type are parsed outside the dispatcher, so that each
// level of nesting costs little stack (see kMaxParseDepth).
#include <string>
#include <utility>

#include "lib/compiler.hpp"
#include "syntax/parse.hpp"
#include "syntax/parse_detail.hpp"
#include "tokens/vec.hpp"

namespace zelk {
namespace detail {
namespace {

constexpr std::string_view kExpectedType =
    "expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, identifier, `::`, `<`, "
    "`dyn`, square brackets, `*`, `&`, `!`, `impl`, `_`, lifetime";

bool peek_punct_char(const ParseStream& in, std::uint32_t n, char c) {
  // Transparent peeks: an invisible group is looked into.
  if (n == 0) return in.peek_punct(std::string_view(&c, 1));
  ParseStream s = in;
  for (std::uint32_t i = 0; i < n; ++i) s.advance();
  return s.peek_punct(std::string_view(&c, 1));
}

bool peek_underscore(const ParseStream& in) {
  return in.peek_ident("_") || in.peek_punct('_');
}

bool can_begin_bound(const ParseStream& in) {
  if (in.peek_any_ident()) return true;
  if (in.peek_group(Delimiter::Parenthesis) || in.peek_group(Delimiter::Bracket)) return true;
  return in.peek_lifetime() || in.peek_punct('?') || in.peek_punct('~') || in.peek_punct(':', ':');
}

// Precise capturing: `use<'a, T>`; at `use`.
ZELK_NOINLINE Status parse_use_bound(ParseStream& in) {
  in.advance();
  in.advance();
  for (;;) {
    if (in.peek_punct('>')) {
      in.advance();
      return {};
    }
    if (in.peek_lifetime()) {
      in.advance();
      in.advance();
    } else {
      ZELK_TRY(in.parse_ident());
    }
    if (in.peek_punct('>')) continue;
    ZELK_TRY(in.expect_punct(','));
  }
}

Status parse_bound(ParseStream& in) {
  ZELK_ENTER_LEVEL(in);
  if (in.peek_lifetime()) {
    in.advance();
    in.advance();
    return {};
  }
  if (in.peek_group(Delimiter::Parenthesis)) {
    ZELK_TRY_ASSIGN(ParseStream content, in.parse_group(Delimiter::Parenthesis));
    ZELK_TRY(parse_bound(content));
    return content.expect_empty();
  }
  if (in.peek_ident("use") && peek_punct_char(in, 1, '<')) return parse_use_bound(in);
  // Modifiers: `~const`, `const`, `[const]`, `async`, `?`.
  if (in.peek_punct('~')) {
    in.advance();
    ZELK_TRY(in.expect_ident("const"));
  } else if (in.peek_group(Delimiter::Bracket)) {
    in.advance();
  } else if (in.peek_ident("const")) {
    in.advance();
  }
  if (in.peek_ident("async")) in.advance();
  if (in.peek_punct('?')) in.advance();
  ZELK_TRY(parse_bound_lifetimes(in));
  if (!in.peek_any_ident() && !in.peek_punct(':', ':')) return in.error("expected trait bound");
  Vec<Type> scratch(1);  // the trait's path, off the stack as in skip_type
  return parse_type_path(in, scratch.front().path);
}

// `for<'a> unsafe extern "C" fn(A, b: B, ...) -> R`.
ZELK_NOINLINE Status parse_bare_fn(ParseStream& in) {
  ZELK_ENTER_LEVEL(in);  // a large frame: a level of its own
  ZELK_TRY(parse_bound_lifetimes(in));
  if (in.peek_ident("unsafe")) in.advance();
  if (in.peek_ident("extern")) {
    in.advance();
    if (in.peek_literal()) in.advance();
  }
  ZELK_TRY(in.expect_ident("fn"));
  ZELK_TRY_ASSIGN(ParseStream params, in.parse_group(Delimiter::Parenthesis));
  while (!params.is_empty()) {
    ZELK_TRY(parse_outer_attributes(params));
    if (params.peek_any_ident() || peek_underscore(params)) {
      ParseStream after = params;
      after.advance();
      if (peek_single_colon(after)) {
        params.advance();
        params.advance();
      }
    }
    if (params.peek_punct("...")) {
      params.advance();
      params.advance();
      params.advance();
    } else {
      ZELK_TRY(skip_type(params, true));
    }
    if (params.is_empty()) break;
    ZELK_TRY(params.expect_punct(','));
  }
  if (in.peek_punct('-', '>')) {
    in.advance();
    in.advance();
    ZELK_TRY(skip_type(in, false));
  }
  return {};
}

bool starts_bare_fn(const ParseStream& in) {
  return in.peek_ident("fn") || in.peek_ident("unsafe") || in.peek_ident("extern");
}

// `+ Bound ...` after a first bound.
Status parse_more_bounds(ParseStream& in, Type& ty) {
  in.advance();  // `+`
  ty.plus = true;
  return parse_bounds(in, true, true);
}

bool peek_plus(const ParseStream& in) {
  return in.peek_punct('+') && !in.peek_punct('+', '=');
}

// `(...)`, `[...]` and invisible groups.
ZELK_NOINLINE Status parse_delimited_type(ParseStream& in, bool allow_plus, Type& ty) {
  ZELK_ENTER_LEVEL(in);  // a large frame: a level of its own
  const Delimiter d = in.peek_token()->delim;
  ZELK_TRY_ASSIGN(ParseStream content, in.parse_group(d));
  switch (d) {
    case Delimiter::Parenthesis: {
      ty.kind = TypeKind::Tuple;
      if (content.is_empty()) return {};
      ty.elems.emplace_back();
      ZELK_TRY(parse_type(content, true, ty.elems.back()));
      if (content.is_empty()) {
        ty.kind = TypeKind::Paren;
        if (allow_plus && peek_plus(in)) {
          ty.kind = TypeKind::TraitObject;
          return parse_more_bounds(in, ty);
        }
        return {};
      }
      ZELK_TRY(content.expect_punct(','));
      while (!content.is_empty()) {
        ty.elems.emplace_back();
        ZELK_TRY(parse_type(content, true, ty.elems.back()));
        if (content.is_empty()) break;
        ZELK_TRY(content.expect_punct(','));
      }
      return {};
    }
    case Delimiter::Bracket: {
      ty.kind = TypeKind::Slice;
      ty.elems.emplace_back();
      ZELK_TRY(parse_type(content, true, ty.elems.back()));
      if (content.peek_punct(';')) {
        content.advance();
        if (content.is_empty()) return content.error("expected expression");
        content.skip_to_end();
        ty.kind = TypeKind::Array;
        return {};
      }
      return content.expect_empty();
    }
    case Delimiter::None:
      ty.kind = TypeKind::Group;
      ty.elems.emplace_back();
      ZELK_TRY(parse_type(content, true, ty.elems.back()));
      return content.expect_empty();
    case Delimiter::Brace:
      break;
  }
  return in.error(kExpectedType);
}

// `<T as Trait>::Rest` and `<T>::Rest`; at `<`.
ZELK_NOINLINE Status parse_qself_type(ParseStream& in, Type& ty) {
  ZELK_ENTER_LEVEL(in);  // a large frame: a level of its own
  in.advance();
  ty.elems.emplace_back();
  ZELK_TRY(parse_type(in, true, ty.elems.back()));
  if (in.peek_ident("as")) {
    in.advance();
    Vec<Type> scratch(1);  // the trait's path, off the stack as in skip_type
    ZELK_TRY(parse_type_path(in, scratch.front().path));
  }
  ZELK_TRY(in.expect_punct('>'));
  // The path after `>` starts with its `::`, so it is never a bare name.
  const std::uint32_t path_begin = in.position();
  ZELK_TRY(in.expect_punct("::"));
  ty.path.leading_colon = true;
  ZELK_TRY(parse_path_rest(in, path_begin, ty.path));
  ty.has_qself = true;
  ty.kind = TypeKind::Path;
  return {};
}

Status parse_bounds_type(ParseStream& in, bool allow_plus, TypeKind kind, Type& ty);

// Whether the invisible group `group` (of this stream) holds `'a` alone,
// possibly inside further invisible groups. No type is a bare lifetime, so
// such a group can only be a lifetime.
bool holds_just_a_lifetime(const ParseStream& in, const Token& group) {
  const Token* tokens = in.buf().tokens.data();
  std::uint32_t i = static_cast<std::uint32_t>(&group - tokens) + 1;
  while (i < group.end && is_group(tokens + i, Delimiter::None) && tokens[i].end == group.end) ++i;
  return i + 2 == group.end && in.punct_char(tokens + i) == '\'' &&
         tokens[i].spacing == Spacing::Joint && tokens[i + 1].kind == TokenKind::Ident;
}

// `&'a mut T`, `*const T`, `!`, `_`, a lifetime-led trait object; at a punct.
ZELK_NOINLINE Status parse_punct_type(ParseStream& in, bool allow_plus, Type& ty) {
  const Token* t = in.next();
  switch (in.punct_char(t)) {
    case '\'':
      if (in.peek_lifetime()) return parse_bounds_type(in, allow_plus, TypeKind::TraitObject, ty);
      break;
    case '_':
      in.advance_past(t);
      ty.kind = TypeKind::Infer;
      return {};
    case '&': {
      in.advance_past(t);
      // A fragment after `&` is the referent, even one that starts with a
      // lifetime (`&$t` with `$t` = `'a + Send`), unless it holds a lifetime
      // and nothing else: that is a `$l:lifetime` fragment (`&$l str`).
      const Token* raw = in.peek_token();
      if (raw && (!is_group(raw, Delimiter::None) || holds_just_a_lifetime(in, *raw))) {
        if (in.peek_lifetime()) {
          in.advance_past(in.next_after(in.next()));
          raw = in.peek_token();
        }
        if (raw && in.ident_is(raw, "mut")) in.advance_past(raw);
      }
      ty.kind = TypeKind::Reference;
      ty.elems.emplace_back();
      return parse_type(in, false, ty.elems.back());
    }
    case '*':
      in.advance();
      if (!in.peek_ident("const") && !in.peek_ident("mut"))
        return in.error("expected `mut` or `const`");
      in.advance();
      ty.kind = TypeKind::Ptr;
      ty.elems.emplace_back();
      return parse_type(in, false, ty.elems.back());
    case '!':
      in.advance_past(t);
      ty.kind = TypeKind::Never;
      return {};
    case '<':
      return parse_qself_type(in, ty);
    default:
      break;
  }
  return in.error(kExpectedType);
}

// Whether `for<...>` at the cursor binds a bare function type (else a bound).
ZELK_NOINLINE Status for_binds_bare_fn(const ParseStream& in, bool& bare_fn) {
  ParseStream probe = in;
  ZELK_TRY(parse_bound_lifetimes(probe));
  bare_fn = starts_bare_fn(probe);
  return {};
}

// `dyn` as a keyword, not the first segment of a path `dyn::x`.
ZELK_NOINLINE bool peek_dyn(const ParseStream& in) {
  if (!in.peek_ident("dyn")) return false;
  ParseStream after = in;
  after.advance();
  return !after.peek_punct(':', ':');
}

// `impl`, `dyn` or `for<'a>` bounds.
Status parse_bounds_type(ParseStream& in, bool allow_plus, TypeKind kind, Type& ty) {
  ty.kind = kind;
  std::uint32_t count = 0;
  ZELK_TRY(parse_bounds(in, allow_plus, false, &count));
  ty.plus = count > 1;
  return {};
}

// `fn`, `for<'a> ...`, `impl ...`, `dyn ...`; `done` is false when none applies.
ZELK_NOINLINE Status parse_keyword_type(ParseStream& in, bool allow_plus, Type& ty, bool& done) {
  done = true;
  if (starts_bare_fn(in)) {
    ty.kind = TypeKind::BareFn;
    return parse_bare_fn(in);
  }
  if (in.peek_ident("for")) {
    bool bare_fn = false;
    ZELK_TRY(for_binds_bare_fn(in, bare_fn));
    if (bare_fn) {
      ty.kind = TypeKind::BareFn;
      return parse_bare_fn(in);
    }
    return parse_bounds_type(in, allow_plus, TypeKind::TraitObject, ty);
  }
  if (in.peek_ident("impl")) {
    in.advance();
    return parse_bounds_type(in, allow_plus, TypeKind::ImplTrait, ty);
  }
  if (peek_dyn(in)) {
    in.advance();
    return parse_bounds_type(in, allow_plus, TypeKind::TraitObject, ty);
  }
  done = false;
  return {};
}

bool is_keyword_type_start(const Token& t, const ParseStream& in) {
  switch (t.text_length) {  // sorted out by length first: most names fail there
    case 2:
      return in.ident_is(&t, "fn");
    case 3:
      return in.ident_is(&t, "for") || in.ident_is(&t, "dyn");
    case 4:
      return in.ident_is(&t, "impl");
    case 6:
      return in.ident_is(&t, "unsafe") || in.ident_is(&t, "extern");
    default:
      return false;
  }
}

}  // namespace

// Its tree lives on the heap: this frame stays live while the type's own
// nesting is read.
ZELK_NOINLINE Status skip_type(ParseStream& in, bool allow_plus) {
  Vec<Type> scratch(1);
  return parse_type(in, allow_plus, scratch.front());
}

bool peek_single_colon(const ParseStream& in) {
  const Token* t = in.next();
  if (in.punct_char(t) != ':') return false;
  return t->spacing != Spacing::Joint || in.punct_char(in.next_after(t)) != ':';
}

bool peek_single_eq(const ParseStream& in) {
  const Token* t = in.next();
  if (in.punct_char(t) != '=') return false;
  if (t->spacing != Spacing::Joint) return true;
  const char c = in.punct_char(in.next_after(t));
  return c != '=' && c != '>';
}

Result<Ident> parse_lifetime(ParseStream& in) {
  if (!in.peek_lifetime()) return in.error("expected lifetime");
  in.advance();
  return in.parse_ident();
}

Status parse_bound_lifetimes(ParseStream& in) {
  if (!in.peek_ident("for")) return {};
  in.advance();
  ZELK_TRY(in.expect_punct('<'));
  for (;;) {
    if (in.peek_punct('>')) {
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
          if (!in.peek_punct('+')) break;
          in.advance();
        }
      }
    } else {
      // Non-lifetime binders: `for<T: Bound>`.
      ZELK_TRY(in.parse_ident());
      if (peek_single_colon(in)) {
        in.advance();
        ZELK_TRY(parse_bounds(in, true, true));
      }
    }
    if (in.peek_punct('>')) continue;
    ZELK_TRY(in.expect_punct(','));
  }
}

Status parse_bounds(ParseStream& in, bool allow_plus, bool allow_empty, std::uint32_t* count) {
  if (!can_begin_bound(in)) {
    if (allow_empty) return {};
    return in.error("expected trait bound");
  }
  std::uint32_t n = 0;
  for (;;) {
    ZELK_TRY(parse_bound(in));
    ++n;
    if (count) *count = n;
    if (!allow_plus || !peek_plus(in)) return {};
    in.advance();
    if (!can_begin_bound(in)) return {};  // trailing `+`
  }
}

namespace {

// After a type's path: a macro call `path!(...)`, a bare trait object
// `Trait + Send`, or the path type itself.
ZELK_NOINLINE Status finish_path_type(ParseStream& in, bool allow_plus, Type& ty) {
  if (in.peek_punct('!') && !in.peek_punct('!', '=')) {
    ParseStream after = in;
    after.advance();
    const Token* g = after.peek_token();
    if (g && g->kind == TokenKind::Group && g->delim != Delimiter::None) {
      in = after;
      in.skip_tree();
      ty.kind = TypeKind::Macro;  // `path` names the macro
      return {};
    }
  }
  if (allow_plus && peek_plus(in)) {
    ty.kind = TypeKind::TraitObject;
    ty.path = Path{};
    return parse_more_bounds(in, ty);
  }
  ty.kind = TypeKind::Path;
  return {};
}

// Whether the identifier `t` is a whole path type by itself: not `$crate`,
// and followed by nothing that continues a path (`<`, `::`, `(`) or makes it
// a macro call or a bound (`!`, `+`). The commonest type, `u32` or `String`.
bool is_lone_name(const ParseStream& in, const Token* t) {
  if (t->text_length == 6 && in.ident_is(t, "$crate")) return false;
  const Token* after = in.next_after(t);
  if (!after) return true;
  switch (after->kind) {
    case TokenKind::Punct: {
      const char c = in.punct_char(after);
      return c != '<' && c != ':' && c != '!' && c != '+';
    }
    case TokenKind::Group:
      return after->delim != Delimiter::Parenthesis;
    default:
      return true;
  }
}

// The path type of one identifier, as parse_path_rest would read it (with
// its level).
ZELK_NOINLINE Status parse_name_type(ParseStream& in, Type& ty) {
  ZELK_ENTER_LEVEL(in);
  const std::uint32_t begin = in.position();
  PathSegment& seg = ty.path.segments.emplace_back();
  ZELK_TRY(in.parse_ident(seg.ident));
  set_range(seg.range, in, begin);
  set_range(ty.path.range, in, begin);
  ty.kind = TypeKind::Path;
  return {};
}

// A path, after the tests of parse_type_kind.
Status parse_path_type(ParseStream& in, bool allow_plus, Type& ty) {
  const std::uint32_t begin = in.position();
  if (const Token* sep = path_sep_at(in, in.next())) {
    in.advance_past(sep);
    ty.path.leading_colon = true;
  }
  ZELK_TRY(parse_path_rest(in, begin, ty.path));
  // Most paths end at a token that is neither `!` nor `+`.
  const char c = in.punct_char(in.next());
  if (c != '!' && c != '+') {
    ty.kind = TypeKind::Path;
    return {};
  }
  return finish_path_type(in, allow_plus, ty);
}

Status parse_type_kind(ParseStream& in, bool allow_plus, Type& ty) {
  // Raw: an invisible group (a `$t:ty` fragment) is a type of its own.
  const Token* t = in.peek_token();
  if (!t) return in.error(kExpectedType);
  switch (t->kind) {
    case TokenKind::Group:
      return parse_delimited_type(in, allow_plus, ty);
    case TokenKind::Literal:
      return in.error(kExpectedType);
    case TokenKind::Punct:
      if (!path_sep_at(in, t)) return parse_punct_type(in, allow_plus, ty);
      break;  // a path with a leading `::`
    case TokenKind::Ident:
      if (is_keyword_type_start(*t, in)) {
        bool done = false;
        ZELK_TRY(parse_keyword_type(in, allow_plus, ty, done));
        if (done) return {};
      } else if (in.ident_is(t, "_")) {
        in.advance_past(t);
        ty.kind = TypeKind::Infer;
        return {};
      } else if (is_lone_name(in, t)) {
        return parse_name_type(in, ty);
      }
      break;
  }
  return parse_path_type(in, allow_plus, ty);
}

}  // namespace

Status parse_type(ParseStream& in, bool allow_plus, Type& ty) {
  ZELK_ENTER_LEVEL(in);
  const std::uint32_t begin = in.position();
  ZELK_TRY(parse_type_kind(in, allow_plus, ty));
  set_range(ty.range, in, begin);
  return {};
}

}  // namespace detail

Result<Type> parse_type(ParseStream& in) {
  Type ty;
  ZELK_TRY(detail::parse_type(in, true, ty));
  return ty;
}

Result<Type> parse_type_from(const TokenBuffer& tokens, Span call_site) {
  ParseContext ctx(tokens);
  ParseStream in = ctx.stream(call_site);
  ZELK_TRY_ASSIGN(Type ty, parse_type(in));
  ZELK_TRY(in.expect_empty());
  return ty;
}

Result<Type> parse_owned_type(TokenBuffer tokens, Span call_site) {
  TokenRange owner = TokenRange::owning(std::move(tokens));
  ZELK_TRY_ASSIGN(Type ty, parse_type_from(*owner.buf, call_site));
  ty.range = std::move(owner);  // the whole buffer, as parse_type_from read it
  return ty;
}

}  // namespace zelk
