// The state type that an extractor field type pins: `State<T>` gives `T`.
#pragma once

#include "syntax/ast.hpp"

namespace zelk {

// `T` when `ty` is a path type whose last segment is `State` with exactly one
// angle-bracketed type argument; null otherwise. Points into `ty`.
const Type* infer_state_type(const Type& ty);

}  // namespace zelk
