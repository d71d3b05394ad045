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
