#include "from_request/impl_struct_by_extracting_each_field.hpp"

#include "from_request/extract_fields.hpp"
#include "quote/builder.hpp"

namespace zelk::from_request {

namespace {

void type_list(Builder& out, const std::vector<Type>& types) {
  out.separated(types, ",", [](Builder& b, const Type& t) { b.tokens(t); });
}

}  // namespace

bool has_no_fields(const Fields& fields) {
  return fields.kind == FieldsKind::Unit || fields.fields.empty();
}

Result<TokenBuffer> impl_struct_by_extracting_each_field(const Ident& name, const Fields& fields,
                                                         const std::optional<Path>& rejection,
                                                         const State& state, Trait trait,
                                                         Span call_site) {
  Builder body(call_site);
  if (state.is_ambiguous()) {
    // The state error appended by the driver is the one message; field
    // attributes are not read.
    body.code("::std::unimplemented!()");
  } else {
    ZELK_TRY_ASSIGN(auto initialisers, extract_fields(fields, rejection, trait, call_site));
    body.code("::std::result::Result::Ok").parens([&](Builder& b) {
      b.code("Self").braces([&](Builder& b) {
        for (const TokenBuffer& init : initialisers) b.tokens(init);
      });
    });
  }

  Builder out(call_site);
  out.code("#[::zelk::async_trait] #[automatically_derived] impl<");
  type_list(out, state.impl_generics());
  out.code("> ::zelk::extract::").ident(display(trait)).code("<");
  type_list(out, state.trait_generics());
  out.code("> for ").ident(name).code(" where ").tokens(state.bounds());
  out.braces([&](Builder& b) {
    b.code("type Rejection = ");
    if (rejection) {
      b.tokens(*rejection);
    } else if (has_no_fields(fields)) {
      b.code("::std::convert::Infallible");
    } else {
      b.code("::zelk::response::Response");
    }
    b.code("; async fn ").ident(method(trait)).parens([&](Builder& b) {
      if (trait == Trait::FromRequest) {
        b.code("mut req: ::zelk::http::Request<::zelk::body::Body>,");
      } else {
        b.code("parts: &mut ::zelk::http::request::Parts,");
      }
      b.code(" state: &");
      state.to_tokens(b);
      b.code(",");
    });
    b.code(" -> ::std::result::Result<Self, Self::Rejection>").braces([&](Builder& b) {
      b.tokens(body.buffer());
    });
  });
  return std::move(out).finish();
}

}  // namespace zelk::from_request
