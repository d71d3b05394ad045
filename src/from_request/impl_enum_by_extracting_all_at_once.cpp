/*
 * Writes the extractor implementation of an enum whose value comes whole from the container's via
 * extractor. Attributes on the variants are checked first; after that the header, where clause,
 * rejection type and method are appended to one builder in the order the Rust text needs. The text
 * written between open_extract_via and close_extract_via is the result of the mapping closure.
 */
#include "from_request/impl_enum_by_extracting_all_at_once.hpp"

#include "from_request/attr/from_request_field_attrs.hpp"
#include "from_request/impl_writer.hpp"
#include "quote/builder.hpp"
#include "tokens/optional.hpp"
#include "tokens/vec.hpp"

namespace zelk::from_request {

namespace {

// Variants and their fields take no part in the extraction, so `via` on them
// would be silently ignored.
Status check_variants(const Vec<Variant>& variants) {
  for (const Variant& variant : variants) {
    attr::FromRequestFieldAttrs attrs;
    ZELK_TRY(attr::parse_field_attrs(variant.attrs, attrs));
    if (attrs.via) {
      return Error::at(attrs.via->keyword.span,
                       "`#[from_request(via(...))]` cannot be used on variants");
    }
    for (const Field& field : variant.fields.fields) {
      attr::FromRequestFieldAttrs field_attrs;
      ZELK_TRY(attr::parse_field_attrs(field.attrs, field_attrs));
      if (field_attrs.via) {
        return Error::at(field_attrs.via->keyword.span,
                         "`#[from_request(via(...))]` cannot be used inside variants");
      }
    }
  }
  return {};
}

}  // namespace

Result<TokenBuffer> impl_enum_by_extracting_all_at_once(
    const Ident& ident, const Vec<Variant>& variants, const Path& via,
    const Optional<Path>& rejection, const State& state, Trait trait, Span call_site) {
  // Comes before any output, so a misplaced `via` gives an error and no tokens.
  ZELK_TRY(check_variants(variants));

  ViaRejection own_rejection = via_rejection(rejection, call_site);
  Builder out(via.range.first_span(call_site));
  impl_header(out, trait, state.impl_generics(), state.trait_generics());
  out.ident(ident).code(" where ").tokens(state.bounds());
  out.code("{ type Rejection = ").tokens(own_rejection.type).code(";");
  open_extract_method(out, trait, state, RequestParam::Moved);
  open_extract_via(out, trait, via, "inner");
  // The closure's pattern has already unwrapped the extractor: with `via(Json)` it reads
  // `|Json(inner)| inner`, so `inner` must itself be the enum.
  out.code("inner");
  close_extract_via(out, own_rejection.map_err);
  out.code("} }");
  return std::move(out).finish();
}

}  // namespace zelk::from_request
