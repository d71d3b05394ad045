#include "from_request/impl_struct_by_extracting_each_field.hpp"

#include "from_request/extract_fields.hpp"
#include "from_request/impl_writer.hpp"
#include "quote/builder.hpp"
#include "tokens/optional.hpp"

namespace zelk::from_request {

bool has_no_fields(const Fields& fields) {
  return fields.kind == FieldsKind::Unit || fields.fields.empty();
}

Result<TokenBuffer> impl_struct_by_extracting_each_field(const Ident& name, const Fields& fields,
                                                         const Optional<Path>& rejection,
                                                         const State& state, Trait trait,
                                                         Span call_site) {
  // The body is written in its place; a field attribute's error discards the
  // whole output.
  Status initialised;
  Builder out(call_site);
  // Room for the whole implementation up front, one allocation each for the
  // records and the text: a fixed part around the fields and a share per
  // field (FromRequestParts writes less per field), each a little above what
  // the writers below append.
  const std::size_t n = fields.fields.size();
  const bool parts = trait == Trait::FromRequestParts;
  out.buffer().tokens.reserve(160 + (parts ? 72 : 112) * n);
  out.buffer().text.reserve(384 + (parts ? 208 : 320) * n);
  impl_header(out, trait, state.impl_generics(), state.trait_generics());
  out.ident(name).code(" where ").tokens(state.bounds());
  if (rejection) {
    out.code("{ type Rejection = ").tokens(*rejection).code(";");
  } else if (has_no_fields(fields)) {
    out.code("{ type Rejection = ::std::convert::Infallible;");
  } else {
    out.code("{ type Rejection = ::zelk::response::Response;");
  }
  open_extract_method(out, trait, state, RequestParam::Mutable);
  if (state.is_ambiguous()) {
    // The state error appended by the driver is the one message; field
    // attributes are not read.
    out.code("::std::unimplemented!() } }");
  } else {
    out.code("::std::result::Result::Ok(Self {");
    initialised = extract_fields(out, fields, rejection, trait, call_site);
    out.code("}) } }");
  }
  ZELK_TRY(initialised);
  return std::move(out).finish();
}

}  // namespace zelk::from_request
