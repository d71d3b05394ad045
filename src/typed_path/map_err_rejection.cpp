/*
 * Builds the `.map_err(...)` call that converts the path extractor's error into the user's
 * rejection through `From`.
 */
#include "quote/builder.hpp"
#include "typed_path/rejection.hpp"

namespace zelk::typed_path {

TokenBuffer map_err_rejection(const std::optional<Path>& rejection, Span call_site) {
  Builder out(call_site);
  // Without a rejection the result is empty, which leaves the extractor's own error in place.
  if (!rejection) return std::move(out).finish();
  out.code(".map_err").parens([&](Builder& b) {
    b.code("|rejection|").braces([&](Builder& b) {
      b.code("<")
          .tokens(*rejection)
          .code(" as ::std::convert::From<")
          .tokens(path_rejection(call_site))
          .code(">>::from")
          .parens([](Builder& b) { b.code("rejection"); });
    });
  });
  return std::move(out).finish();
}

}  // namespace zelk::typed_path
