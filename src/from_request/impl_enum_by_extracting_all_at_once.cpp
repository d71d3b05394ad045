#include "from_request/impl_enum_by_extracting_all_at_once.hpp"

#include "from_request/attr/from_request_field_attrs.hpp"
#include "quote/builder.hpp"

namespace zelk::from_request {

namespace {

void type_list(Builder& out, const std::vector<Type>& types) {
  out.separated(types, ",", [](Builder& b, const Type& t) { b.tokens(t); });
}

// Variants and their fields take no part in the extraction, so `via` on them
// would be silently ignored.
Status check_variants(const std::vector<Variant>& variants) {
  for (const Variant& variant : variants) {
    ZELK_TRY_ASSIGN(auto attrs, attr::parse_field_attrs(variant.attrs));
    if (attrs.via) {
      return Error::at(attrs.via->keyword.span,
                       "`#[from_request(via(...))]` cannot be used on variants");
    }
    for (const Field& field : variant.fields.fields) {
      ZELK_TRY_ASSIGN(auto field_attrs, attr::parse_field_attrs(field.attrs));
      if (field_attrs.via) {
        return Error::at(field_attrs.via->keyword.span,
                         "`#[from_request(via(...))]` cannot be used inside variants");
      }
    }
  }
  return {};
}

}  // namespace

Result<TokenBuffer> impl_enum_by_extracting_all_at_once(Ident ident, std::vector<Variant> variants,
                                                        Path via, std::optional<Path> rejection,
                                                        State state, Trait trait, Span call_site) {
  ZELK_TRY(check_variants(variants));

  Builder rejection_type(call_site);
  Builder map_err(call_site);
  if (rejection) {
    rejection_type.tokens(*rejection);
    map_err.code("::std::convert::From::from");
  } else {
    rejection_type.code("::zelk::response::Response");
    map_err.code("::zelk::response::IntoResponse::into_response");
  }

  Builder out(via.range.first_span(call_site));
  out.code("#[::zelk::async_trait] #[automatically_derived] impl<");
  type_list(out, state.impl_generics());
  out.code("> ::zelk::extract::").ident(display(trait)).code("<");
  type_list(out, state.trait_generics());
  out.code("> for ").ident(ident).code(" where ").tokens(state.bounds());
  out.braces([&](Builder& b) {
    b.code("type Rejection = ").tokens(rejection_type.buffer()).code(";");
    b.code("async fn ").ident(method(trait)).parens([&](Builder& b) {
      if (trait == Trait::FromRequest) {
        b.code("req: ::zelk::http::Request<::zelk::body::Body>,");
      } else {
        b.code("parts: &mut ::zelk::http::request::Parts,");
      }
      b.code(" state: &");
      state.to_tokens(b);
      b.code(",");
    });
    b.code(" -> ::std::result::Result<Self, Self::Rejection>").braces([&](Builder& b) {
      b.code("::zelk::extract::").ident(display(trait)).code("::").ident(method(trait));
      b.parens([&](Builder& b) {
        b.ident(trait == Trait::FromRequest ? "req" : "parts").code(", state");
      });
      b.code(".await.map").parens([&](Builder& b) {
        b.code("|").tokens(via).parens([](Builder& b) { b.code("inner"); });
        b.code("| inner");
      });
      b.code(".map_err").parens([&](Builder& b) { b.tokens(map_err.buffer()); });
    });
  });
  return std::move(out).finish();
}

}  // namespace zelk::from_request
