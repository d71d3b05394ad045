/*
 * Gives the rejection type as a buffer of its own: the custom path, or else path_rejection's
 * tokens.
 */
#include "quote/builder.hpp"
#include "typed_path/rejection.hpp"

namespace zelk::typed_path {

TokenBuffer rejection_assoc_type(const std::optional<Path>& rejection, Span call_site) {
  if (!rejection) return path_rejection(call_site);
  Builder out(call_site);
  out.tokens(*rejection);
  return std::move(out).finish();
}

}  // namespace zelk::typed_path
