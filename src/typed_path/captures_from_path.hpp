// The identifiers the generated code binds, one per capture.
#pragma once

#include <vector>

#include "syntax/ast.hpp"
#include "typed_path/segment.hpp"

namespace zelk::typed_path {

// In template order, each with its capture's span. `r#name` and a bare
// keyword give raw identifiers. Names must have passed check_capture_names.
std::vector<Ident> captures_from_path(const std::vector<Segment>& segments);

}  // namespace zelk::typed_path
