/*
 * Writes a `FromRequestParts` implementation whose body awaits the `Path` extractor and unwraps
 * its result with `path.0`. The tokens from map_err_rejection come last, where they act on the
 * extractor's error.
 */
#include "typed_path/impls.hpp"
#include "typed_path/rejection.hpp"

namespace zelk::typed_path {

void write_path_extractor_impl(Builder& out, const Ident& ident,
                               const std::optional<Path>& rejection, Span call_site) {
  const TokenBuffer rejection_type = rejection_assoc_type(rejection, call_site);
  const TokenBuffer map_err = map_err_rejection(rejection, call_site);
  write_from_request_parts_impl(out, ident, rejection_type, "state", call_site, [&](Builder& b) {
    b.code("::zelk::extract::Path::from_request_parts(parts, state).await")
        .code(".map(|path| path.0)")
        .tokens(map_err);
  });
}

}  // namespace zelk::typed_path
