// The `TypedPath` derive: binds a struct to a route path template.
#pragma once

#include "errors/error.hpp"
#include "syntax/ast.hpp"

namespace zelk::typed_path {

// Checks generics, reads `#[typed_path(...)]` and hands the struct to the
// writer for its shape.
Result<TokenBuffer> expand(const Item& item, Span call_site);

}  // namespace zelk::typed_path
