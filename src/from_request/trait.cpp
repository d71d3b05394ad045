/*
 * Maps each extractor trait to its type name, its method name and, for one of them, a marker type.
 */
#include "from_request/trait.hpp"

#include <string>

#include "syntax/parse.hpp"
#include "tokens/optional.hpp"

namespace zelk::from_request {

std::string_view display(Trait t) {
  return t == Trait::FromRequest ? "FromRequest" : "FromRequestParts";
}

std::string_view method(Trait t) {
  return t == Trait::FromRequest ? "from_request" : "from_request_parts";
}

Optional<Type> via_marker_type(Trait t, std::string_view name, Span call_site) {
  // FromRequestParts gets an empty result, and `name` and `call_site` go unread.
  if (t != Trait::FromRequest) return {};
  return type_from_ident(Ident{std::string(name), false, call_site});
}

}  // namespace zelk::from_request
