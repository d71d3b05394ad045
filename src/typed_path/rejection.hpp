// The rejection of the `FromRequestParts` implementation of named-field and
// tuple typed paths: the path extractor's own, or a custom one converted
// from it with `From`.
#pragma once

#include <optional>
#include <string_view>

#include "syntax/ast.hpp"
#include "tokens/token.hpp"

namespace zelk::typed_path {

// `state` names the implementation's state type parameter, usually `S`.

// `<::zelk::extract::Path<Self> as ::zelk::extract::FromRequestParts<S>>::Rejection`
TokenBuffer path_rejection(std::string_view state, Span call_site);
// What follows `type Rejection =`: the custom path as written, or the above.
TokenBuffer rejection_assoc_type(const std::optional<Path>& rejection, std::string_view state,
                                 Span call_site);
// Appended to the extraction expression: nothing, or a `.map_err(...)` into
// the custom rejection.
TokenBuffer map_err_rejection(const std::optional<Path>& rejection, std::string_view state,
                              Span call_site);

}  // namespace zelk::typed_path
