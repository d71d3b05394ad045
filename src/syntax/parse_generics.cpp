// Generic parameter lists and where clauses.
#include <utility>

#include "syntax/parse.hpp"
#include "syntax/parse_detail.hpp"

namespace zelk {
namespace {

// `'a + 'b + ...` after `'x:`; may be empty and may end in `+`.
Status parse_lifetime_bounds(ParseStream& in) {
  while (in.peek_lifetime()) {
    ZELK_TRY(detail::parse_lifetime(in));
    if (!in.peek_punct("+")) break;
    in.advance();
  }
  return {};
}

Result<GenericParam> parse_generic_param(ParseStream& in) {
  const std::uint32_t begin = in.position();
  GenericParam param;
  ZELK_TRY_ASSIGN(param.attrs, parse_outer_attributes(in));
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
  return param;
}

Result<Generics> parse_generics_at(ParseStream& in) {
  Generics generics;
  if (!in.peek_punct("<")) return generics;
  const std::uint32_t begin = in.position();
  in.advance();
  generics.has_brackets = true;
  for (;;) {
    if (in.peek_punct(">")) {
      in.advance();
      break;
    }
    ZELK_TRY_ASSIGN(GenericParam param, parse_generic_param(in));
    generics.params.push_back(std::move(param));
    if (in.peek_punct(">")) {
      in.advance();
      break;
    }
    ZELK_TRY(in.expect_punct(","));
  }
  generics.params_range = in.range_from(begin);
  return generics;
}

}  // namespace

Result<Generics> parse_generics(ParseStream& in) {
  return parse_generics_at(in);
}

Result<std::optional<WhereClause>> parse_where_clause(ParseStream& in) {
  if (!in.peek_ident("where")) return std::optional<WhereClause>{};
  const std::uint32_t begin = in.position();
  in.advance();
  WhereClause clause;
  for (;;) {
    if (in.is_empty() || in.peek_group(Delimiter::Brace) || in.peek_punct(";") ||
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
    if (!in.peek_punct(",")) break;
    in.advance();
  }
  clause.range =
      clause.predicate_count > 0 ? in.range_from(begin) : TokenRange{&in.buf(), begin, begin};
  return std::optional<WhereClause>(std::move(clause));
}

}  // namespace zelk
