// The format string of the generated `Display` implementation.
#pragma once

#include <string>
#include <vector>

#include "typed_path/segment.hpp"

namespace zelk::typed_path {

// `/users/:id` gives `/users/{id}`. Fixed text prints as written, so its
// braces are doubled; a raw capture is named without `r#`, which format
// strings do not accept.
std::string format_str_from_path(const std::vector<Segment>& segments);

}  // namespace zelk::typed_path
