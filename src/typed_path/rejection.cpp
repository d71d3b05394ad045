#include "typed_path/rejection.hpp"

#include <utility>

#include "quote/builder.hpp"

namespace zelk::typed_path {

TokenBuffer path_rejection(std::string_view state, Span call_site) {
  Builder out(call_site);
  out.code("<::zelk::extract::Path<Self> as ::zelk::extract::FromRequestParts<")
      .ident(state)
      .code(">>::Rejection");
  return std::move(out).finish();
}

TokenBuffer rejection_assoc_type(const std::optional<Path>& rejection, std::string_view state,
                                 Span call_site) {
  if (!rejection) return path_rejection(state, call_site);
  Builder out(call_site);
  out.tokens(*rejection);
  return std::move(out).finish();
}

TokenBuffer map_err_rejection(const std::optional<Path>& rejection, std::string_view state,
                              Span call_site) {
  Builder out(call_site);
  if (!rejection) return std::move(out).finish();
  out.code(".map_err").parens([&](Builder& b) {
    b.code("|rejection|").braces([&](Builder& b) {
      b.code("<")
          .tokens(*rejection)
          .code(" as ::std::convert::From<")
          .tokens(path_rejection(state, call_site))
          .code(">>::from")
          .parens([](Builder& b) { b.code("rejection"); });
    });
  });
  return std::move(out).finish();
}

}  // namespace zelk::typed_path
