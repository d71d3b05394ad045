// The rejection of the `FromRequestParts` implementation of named-field and
// tuple typed paths: the path extractor's own, or a custom one converted
// from it with `From`.
#pragma once

#include <string_view>

#include "syntax/ast.hpp"
#include "tokens/optional.hpp"
#include "tokens/token.hpp"

namespace zelk {
class Builder;
}

namespace zelk::typed_path {

// `state` names the implementation's state type parameter, usually `S`.

// Each writes at the builder's current span.
// `<::zelk::extract::Path<Self> as ::zelk::extract::FromRequestParts<S>>::Rejection`
void write_path_rejection(Builder& out, std::string_view state);
// What follows `type Rejection =`: the custom path as written, or the above.
void write_rejection_assoc_type(Builder& out, const Optional<Path>& rejection,
                                std::string_view state);
// Appended to the extraction expression: nothing, or a `.map_err(...)` into
// the custom rejection.
void write_map_err_rejection(Builder& out, const Optional<Path>& rejection, std::string_view state);

}  // namespace zelk::typed_path
