#include "from_request/impl_writer.hpp"

namespace zelk::from_request {

void type_list(Builder& out, const std::vector<Type>& types) {
  out.separated(types, ",", [](Builder& b, const Type& t) { b.tokens(t); });
}

void impl_header(Builder& out, Trait trait, const std::vector<Type>& impl_generics,
                 const std::vector<Type>& trait_generics, const TokenBuffer& last_param) {
  out.code("#[::zelk::async_trait] #[automatically_derived] impl<");
  type_list(out, impl_generics);
  if (last_param.size() > 0) {
    if (!impl_generics.empty()) out.code(",");
    out.tokens(last_param);
  }
  out.code("> ::zelk::extract::").ident(display(trait)).code("<");
  type_list(out, trait_generics);
  out.code("> for ");
}

void extract_method(Builder& out, Trait trait, const State& state, RequestParam request,
                    FunctionRef<void(Builder&)> body) {
  out.code("async fn ").ident(method(trait)).parens([&](Builder& b) {
    if (trait == Trait::FromRequest) {
      if (request == RequestParam::Mutable) b.code("mut");
      b.code("req: ::zelk::http::Request<::zelk::body::Body>,");
    } else {
      b.code("parts: &mut ::zelk::http::request::Parts,");
    }
    b.code(" state: &");
    state.to_tokens(b);
    b.code(",");
  });
  out.code(" -> ::std::result::Result<Self, Self::Rejection>").braces(body);
}

void extract_via(Builder& out, Trait trait, const Path& via, std::string_view binding,
                 FunctionRef<void(Builder&)> value, const TokenBuffer& map_err) {
  out.code("::zelk::extract::").ident(display(trait)).code("::").ident(method(trait));
  out.parens(
      [&](Builder& b) { b.ident(trait == Trait::FromRequest ? "req" : "parts").code(", state"); });
  out.code(".await.map").parens([&](Builder& b) {
    b.code("|").tokens(via).parens([&](Builder& b) { b.ident(binding); });
    b.code("|");
    value(b);
  });
  out.code(".map_err").parens([&](Builder& b) { b.tokens(map_err); });
}

ViaRejection via_rejection(const std::optional<Path>& rejection, Span call_site) {
  Builder type(call_site);
  Builder map_err(call_site);
  if (rejection) {
    type.tokens(*rejection);
    map_err.code("::std::convert::From::from");
  } else {
    type.code("::zelk::response::Response");
    map_err.code("::zelk::response::IntoResponse::into_response");
  }
  return {std::move(type).finish(), std::move(map_err).finish()};
}

}  // namespace zelk::from_request
