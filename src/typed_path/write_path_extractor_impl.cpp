#include "typed_path/impls.hpp"
#include "typed_path/rejection.hpp"

namespace zelk::typed_path {

void write_path_extractor_impl(Builder& out, const Ident& ident,
                               const std::optional<Path>& rejection, Span call_site) {
  const TokenBuffer rejection_type = rejection_assoc_type(rejection, call_site);
  const TokenBuffer map_err = map_err_rejection(rejection, call_site);
  out.span(call_site)
      .code("#[::zelk::async_trait] #[automatically_derived] ")
      .code("impl<S> ::zelk::extract::FromRequestParts<S> for ")
      .ident(ident)
      .code(" where S: Send + Sync,")
      .braces([&](Builder& b) {
        b.code("type Rejection = ").tokens(rejection_type).code(";");
        b.code("async fn from_request_parts(parts: &mut ::zelk::http::request::Parts, state: &S,)")
            .code(" -> ::std::result::Result<Self, Self::Rejection>")
            .braces([&](Builder& b) {
              b.code("::zelk::extract::Path::from_request_parts(parts, state).await")
                  .code(".map(|path| path.0)")
                  .tokens(map_err);
            });
      });
}

}  // namespace zelk::typed_path
