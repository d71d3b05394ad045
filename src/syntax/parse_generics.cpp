// Generic parameter lists and where clauses.
#include <utility>

#include "syntax/parse.hpp"
#include "syntax/parse_detail.hpp"
#include "tokens/optional.hpp"

namespace zelk {
namespace {

// `'a + 'b + ...` after `'x:`; may be empty and may end in `+`.
Status parse_lifetime_bounds(ParseStream& in) {
  // The condition is tested again after each `+`, so `'a +` before a `,` or `>` ends the list
  // without an error.
  while (in.peek_lifetime()) {
    ZELK_TRY(detail::parse_lifetime(in));
    if (!in.peek_punct('+')) break;
    in.advance();
  }
  return {};
}

// The first token after the attributes picks the kind: `'` a lifetime, `const` a constant, any
// other identifier a type. Bounds, a constant's type and defaults are parsed to find where they
// end and are not stored as nodes; `param.range` still covers their tokens, attributes included.
Status parse_generic_param(ParseStream& in, GenericParam& param) {
  const std::uint32_t begin = in.position();
  ZELK_TRY(detail::parse_attributes(in, AttrStyle::Outer, param.attrs));
  if (in.peek_lifetime()) {
    param.kind = GenericParamKind::Lifetime;
    ZELK_TRY_ASSIGN(param.ident, detail::parse_lifetime(in));
    if (detail::peek_single_colon(in)) {
      in.advance();
      ZELK_TRY(parse_lifetime_bounds(in));
    }
  } else if (in.peek_ident("const")) {
    param.kind = GenericParamKind::Const;
    in.advance();
    ZELK_TRY_ASSIGN(param.ident, in.parse_ident());
    // Unlike the bounds of a lifetime or type parameter, a constant's `: Type` is mandatory.
    if (!detail::peek_single_colon(in)) return in.error("expected `:`");
    in.advance();
    Type ty;
    ZELK_TRY(detail::parse_type(in, true, ty));
    if (detail::peek_single_eq(in)) {
      in.advance();
      ZELK_TRY(detail::parse_const_arg(in));
    }
  } else {
    param.kind = GenericParamKind::Type;
    ZELK_TRY_ASSIGN(param.ident, in.parse_ident());
    if (detail::peek_single_colon(in)) {
      in.advance();
      ZELK_TRY(detail::parse_bounds(in, true, true));
    }
    if (detail::peek_single_eq(in)) {
      in.advance();
      Type ty;
      ZELK_TRY(detail::parse_type(in, true, ty));
    }
  }
  param.range = in.range_from(begin);
  return {};
}

}  // namespace

namespace detail {

// Without a `<` this succeeds and leaves `generics` untouched, so callers can try it after any
// item name. The where clause is not read here, since its place differs between kinds of items.
Status parse_generics(ParseStream& in, Generics& generics) {
  if (!in.peek_punct('<')) return {};
  const std::uint32_t begin = in.position();
  in.advance();
  generics.has_brackets = true;
  for (;;) {
    // Testing for `>` before each parameter accepts both `<>` and a trailing comma, as in `<T,>`.
    if (in.peek_punct('>')) {
      in.advance();
      break;
    }
    generics.params.emplace_back();
    ZELK_TRY(parse_generic_param(in, generics.params.back()));
    if (in.peek_punct('>')) {
      in.advance();
      break;
    }
    ZELK_TRY(in.expect_punct(','));
  }
  generics.params_range = in.range_from(begin);
  return {};
}

// Without `where`, `out` is not written and stays as the caller passed it.
Status parse_where_clause(ParseStream& in, Optional<WhereClause>& out) {
  if (!in.peek_ident("where")) return {};
  const std::uint32_t begin = in.position();
  in.advance();
  WhereClause& clause = out.emplace();
  for (;;) {
    // These tokens can only follow the clause. Testing them at the top of each turn allows a bare
    // `where` and a comma after the last predicate.
    if (in.is_empty() || in.peek_group(Delimiter::Brace) || in.peek_punct(';') ||
        detail::peek_single_eq(in))
      break;
    if (in.peek_lifetime()) {
      ZELK_TRY(detail::parse_lifetime(in));
      if (!detail::peek_single_colon(in)) return in.error("expected `:`");
      in.advance();
      ZELK_TRY(parse_lifetime_bounds(in));
    } else {
      ZELK_TRY(detail::parse_bound_lifetimes(in));
      Type bounded;
      ZELK_TRY(detail::parse_type(in, true, bounded));
      if (!detail::peek_single_colon(in)) return in.error("expected `:`");
      in.advance();
      ZELK_TRY(detail::parse_bounds(in, true, true));
    }
    ++clause.predicate_count;
    if (!in.peek_punct(',')) break;
    in.advance();
  }
  // A `where` with no predicates is consumed but gets an empty range at the keyword; otherwise the
  // range starts at `where` and includes a trailing comma.
  clause.range =
      clause.predicate_count > 0 ? in.range_from(begin) : TokenRange{&in.buf(), begin, begin};
  return {};
}

}  // namespace detail

Result<Generics> parse_generics(ParseStream& in) {
  Generics generics;
  ZELK_TRY(detail::parse_generics(in, generics));
  return generics;
}

Result<Optional<WhereClause>> parse_where_clause(ParseStream& in) {
  Optional<WhereClause> clause;
  ZELK_TRY(detail::parse_where_clause(in, clause));
  return clause;
}

}  // namespace zelk
