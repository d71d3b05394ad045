// Which of the two extractor traits a derive implements.
#pragma once
#include <string_view>

#include "syntax/ast.hpp"
#include "tokens/optional.hpp"

namespace zelk::from_request {

enum class Trait { FromRequest, FromRequestParts };

// "FromRequest" / "FromRequestParts": formatted into messages and paths.
std::string_view display(Trait t);
// `from_request` / `from_request_parts`.
std::string_view method(Trait t);
// The marker type `name` (`M`, unless the item uses it; call-site span) for
// FromRequest; nothing otherwise.
Optional<Type> via_marker_type(Trait t, std::string_view name, Span call_site);

}  // namespace zelk::from_request
