/*
 * Decides which generic structs are accepted and captures the single type parameter of one that
 * is. The checks narrow step by step: where clause, number of parameters, kind of parameter, shape
 * of the fields, then the field's own type. The first failure returns its error and leaves `out`
 * unassigned. Success can also leave `out` unassigned, which means there is no parameter to carry
 * into the implementation; error_on_generic_ident relies on this and objects only when a parameter
 * was captured.
 */
#include "from_request/generics_check.hpp"

#include <string>

#include "syntax/parse.hpp"
#include "tokens/optional.hpp"

namespace zelk::from_request {

namespace {

// "#[derive(Trait)] rest" spanning `range`.
Error derive_error(const TokenRange& range, Span call_site, Trait trait, std::string_view rest) {
  return error_spanning(range, call_site, join({"#[derive(", display(trait), ")] ", rest}));
}

// The tokens after the parameter's `:` up to its default's `=`. Angle
// brackets are not groups, so `Item = X` inside them is skipped by depth.
TokenRange bounds_of(const GenericParam& param) {
  // Begins as an empty range at the parameter's end, so a parameter without a `:` returns no
  // bounds.
  TokenRange out{param.range.buf, param.range.end, param.range.end};
  if (!param.range.buf) return out;
  const TokenBuffer& buf = *param.range.buf;
  // Attributes come before the name, so the search for the name starts after the last of them.
  std::uint32_t i = param.attrs.empty() ? param.range.begin : param.attrs.back().range.end;
  if (i >= param.range.end) return out;
  i = buf.tokens[i].end;  // past the name
  auto is_punct = [&](std::uint32_t at, char c) {
    return at < param.range.end && buf.tokens[at].kind == TokenKind::Punct &&
           buf.text_of(at).front() == c;
  };
  if (!is_punct(i, ':')) return out;
  out.begin = buf.tokens[i].end;
  int depth = 0;
  // The `>` of `->` closes no angle bracket. In `T: Fn(u8) -> u8 = X`, counting it would bring
  // depth to -1, and the `=` before the default would no longer be seen at depth 0.
  bool after_joint_minus = false;
  for (std::uint32_t at = out.begin; at < param.range.end; at = buf.tokens[at].end) {
    if (is_punct(at, '<')) ++depth;
    if (is_punct(at, '>') && !after_joint_minus) --depth;
    // In `T: Iterator<Item = u8> = X` the first `=` is met at depth 1 and passed over; the second,
    // at depth 0, ends the bounds.
    if (is_punct(at, '=') && depth == 0) {
      out.end = at;
      break;
    }
    after_joint_minus = is_punct(at, '-') && buf.tokens[at].spacing == Spacing::Joint;
  }
  return out;
}

}  // namespace

Status parse_single_generic_type_on_struct(const Generics& generics, const Fields& fields,
                                           Trait trait, Span call_site,
                                           Optional<GenericTypeParam>& out) {
  // Tested before the parameter count, so a where clause is refused even on a struct without
  // parameters.
  if (generics.where_clause) {
    return derive_error(generics.where_clause->range, call_site, trait,
                        "doesn't support structs with `where` clauses");
  }
  if (generics.params.empty()) return {};
  if (generics.params.size() > 1) {
    return derive_error(generics.params_range, call_site, trait,
                        "only supports 0 or 1 generic type parameters");
  }
  const GenericParam& param = generics.params.front();
  switch (param.kind) {
    case GenericParamKind::Lifetime:
      return derive_error(param.range, call_site, trait,
                          "doesn't support structs that are generic over lifetimes");
    case GenericParamKind::Const:
      return derive_error(param.range, call_site, trait,
                          "doesn't support structs that have const generics");
    case GenericParamKind::Type:
      break;
  }
  switch (fields.kind) {
    case FieldsKind::Named:
      return derive_error(fields.range, call_site, trait,
                          "doesn't support named fields for generic structs. Use a tuple struct "
                          "instead");
    case FieldsKind::Unit:
      return {};
    case FieldsKind::Unnamed:
      break;
  }
  if (fields.fields.size() != 1) {
    return derive_error(fields.range, call_site, trait,
                        "only supports generics on tuple structs that have exactly one field");
  }
  const Type& field_ty = fields.fields.front().ty;
  // A `$t:ty` fragment holding `T` is the parameter, as the plain `T` is.
  const Type& ty = peel_invisible_groups(field_ty);
  if (ty.kind != TypeKind::Path) {
    // The error covers the field's type as written, not the type found inside its invisible
    // groups.
    return error_spanning(field_ty.range, call_site, "Expected type path");
  }
  // A qualified type such as `<T as Trait>::Out` also has a path, but it can never be the bare
  // parameter, so it counts as no match.
  const Ident* ident = ty.has_qself ? nullptr : ty.path.as_ident();
  if (ident == nullptr || ident->raw != param.ident.raw || ident->name != param.ident.name) {
    return derive_error(field_ty.range, call_site, trait,
                        "only supports generics on tuple structs that have "
                        "exactly one field of the generic type");
  }
  out = GenericTypeParam{param.ident, bounds_of(param)};
  return {};
}

Status error_on_generic_ident(const Optional<GenericTypeParam>& generic_param, Trait trait) {
  if (!generic_param) return {};
  return Error::at(generic_param->ident.span,
                   {"#[derive(", display(trait),
                    ")] only supports generics when used with #[from_request(via)]"});
}

}  // namespace zelk::from_request
