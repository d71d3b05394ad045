/*
 * Holds the text fragments from which the extractor implementations are assembled. The fragments
 * are not complete Rust on their own: impl_header stops before the type's name,
 * open_extract_method leaves its brace open, and open_extract_via leaves a parenthesis that
 * close_extract_via closes. Callers must therefore append them in order and write the closing
 * braces themselves.
 */
#include "from_request/impl_writer.hpp"
#include "tokens/optional.hpp"
#include "tokens/vec.hpp"

namespace zelk::from_request {

void type_list(Builder& out, const Vec<Type>& types) {
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i != 0) out.code(",");
    out.tokens(types[i]);
  }
}

void impl_header(Builder& out, Trait trait, const Vec<Type>& impl_generics,
                 const Vec<Type>& trait_generics, const TokenBuffer& last_param) {
  out.code("#[::zelk::async_trait] #[automatically_derived] impl<");
  type_list(out, impl_generics);
  if (last_param.size() > 0) {
    // A comma is needed only between two non-empty parts: `S` and `T: Clone` give `S,T: Clone`,
    // while no generics and `T: Clone` give just `T: Clone`.
    if (!impl_generics.empty()) out.code(",");
    out.tokens(last_param);
  }
  out.code(trait == Trait::FromRequest ? CodeText("> ::zelk::extract::FromRequest<")
                                       : CodeText("> ::zelk::extract::FromRequestParts<"));
  type_list(out, trait_generics);
  out.code("> for ");
}

void open_extract_method(Builder& out, Trait trait, const State& state, RequestParam request) {
  // `request` has no effect here, since the parts are borrowed mutably in either case.
  if (trait == Trait::FromRequestParts) {
    out.code("async fn from_request_parts(parts: &mut ::zelk::http::request::Parts, state: &");
  } else if (request == RequestParam::Mutable) {
    out.code("async fn from_request(mut req: ::zelk::http::Request<::zelk::body::Body>, state: &");
  } else {
    out.code("async fn from_request(req: ::zelk::http::Request<::zelk::body::Body>, state: &");
  }
  state.to_tokens(out);
  out.code(", ) -> ::std::result::Result<Self, Self::Rejection> {");
}

void open_extract_via(Builder& out, Trait trait, const Path& via, std::string_view binding) {
  // `req`, `parts` and `state` refer to the parameters that open_extract_method declares, so the
  // names must stay the same in both.
  out.code(
      trait == Trait::FromRequest
          ? CodeText("::zelk::extract::FromRequest::from_request(req, state).await.map(|")
          : CodeText(
                "::zelk::extract::FromRequestParts::from_request_parts(parts, state).await.map(|"));
  out.tokens(via).code("(").ident(binding).code(")|");
}

void close_extract_via(Builder& out, const TokenBuffer& map_err) {
  out.code(").map_err(").tokens(map_err).code(")");
}

ViaRejection via_rejection(const Optional<Path>& rejection, Span call_site) {
  Builder type(call_site);
  Builder map_err(call_site);
  // Both halves are chosen together because map_err must produce exactly `type`: `From::from`
  // converts into the declared rejection, `into_response` yields a `Response`.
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
