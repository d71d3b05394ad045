#include "from_request/generics_check.hpp"

#include <string>

#include "syntax/parse.hpp"

namespace zelk::from_request {

namespace {

std::string derive_message(Trait trait, std::string_view rest) {
  std::string msg = "#[derive(";
  msg += display(trait);
  msg += ")] ";
  msg += rest;
  return msg;
}

}  // namespace

Result<std::optional<Ident>> parse_single_generic_type_on_struct(Generics generics,
                                                                 const Fields& fields, Trait trait,
                                                                 Span call_site) {
  if (generics.where_clause) {
    return error_spanning(generics.where_clause->range, call_site,
                          derive_message(trait, "doesn't support structs with `where` clauses"));
  }
  if (generics.params.empty()) return std::optional<Ident>();
  if (generics.params.size() > 1) {
    return error_spanning(generics.params_range, call_site,
                          derive_message(trait, "only supports 0 or 1 generic type parameters"));
  }
  const GenericParam& param = generics.params.front();
  switch (param.kind) {
    case GenericParamKind::Lifetime:
      return error_spanning(
          param.range, call_site,
          derive_message(trait, "doesn't support structs that are generic over lifetimes"));
    case GenericParamKind::Const:
      return error_spanning(
          param.range, call_site,
          derive_message(trait, "doesn't support structs that have const generics"));
    case GenericParamKind::Type:
      break;
  }
  switch (fields.kind) {
    case FieldsKind::Named:
      return error_spanning(
          fields.range, call_site,
          derive_message(trait,
                         "doesn't support named fields for generic structs. Use a tuple struct "
                         "instead"));
    case FieldsKind::Unit:
      return std::optional<Ident>();
    case FieldsKind::Unnamed:
      break;
  }
  if (fields.fields.size() != 1) {
    return error_spanning(
        fields.range, call_site,
        derive_message(trait,
                       "only supports generics on tuple structs that have exactly one field"));
  }
  const Type& ty = fields.fields.front().ty;
  if (ty.kind != TypeKind::Path) {
    return error_spanning(ty.range, call_site, "Expected type path");
  }
  const Ident* ident = ty.has_qself ? nullptr : ty.path.as_ident();
  if (ident == nullptr || ident->raw != param.ident.raw || ident->name != param.ident.name) {
    return error_spanning(ty.range, call_site,
                          derive_message(trait,
                                         "only supports generics on tuple structs that have "
                                         "exactly one field of the generic type"));
  }
  return std::optional<Ident>(param.ident);
}

Status error_on_generic_ident(std::optional<Ident> generic_ident, Trait trait) {
  if (!generic_ident) return {};
  return Error::at(
      generic_ident->span,
      derive_message(trait, "only supports generics when used with #[from_request(via)]"));
}

}  // namespace zelk::from_request
