// Checks a route path template and cuts it into segments.
#pragma once

#include <vector>

#include "errors/error.hpp"
#include "syntax/ast.hpp"
#include "typed_path/segment.hpp"

namespace zelk::typed_path {

// n slashes give n + 1 segments, the first always empty Fixed text.
Result<std::vector<Segment>> parse_path(const LitStr& path);

}  // namespace zelk::typed_path
