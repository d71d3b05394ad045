/*
 * Names the path extractor's rejection type; the surrounding implementation must declare `S` as
 * its state parameter.
 */
#include "quote/builder.hpp"
#include "typed_path/rejection.hpp"

namespace zelk::typed_path {

TokenBuffer path_rejection(Span call_site) {
  Builder out(call_site);
  out.code("<::zelk::extract::Path<Self> as ::zelk::extract::FromRequestParts<S>>::Rejection");
  return std::move(out).finish();
}

}  // namespace zelk::typed_path
