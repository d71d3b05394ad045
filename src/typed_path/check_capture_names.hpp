// Every capture must name something the generated code can bind.
#pragma once

#include <vector>

#include "errors/error.hpp"
#include "typed_path/segment.hpp"

namespace zelk::typed_path {

// A capture name must be an identifier (`r#name` for a raw one); keywords
// that cannot be raw (`self`, `Self`, `super`, `crate`) and a lone `_` are
// refused. Reported at the capture's span, the path literal.
Status check_capture_names(const std::vector<Segment>& segments);

}  // namespace zelk::typed_path
