// The state types that extractor field types pin: `State<T>` gives `T`.
#pragma once

#include <vector>

#include "syntax/ast.hpp"

namespace zelk {

// For each type, in order: a copy of `T` when the type is a path type whose
// last segment is `State` with exactly one angle-bracketed type argument.
std::vector<Type> infer_state_types(const std::vector<const Type*>& types);

}  // namespace zelk
