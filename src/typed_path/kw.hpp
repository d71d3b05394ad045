// The typed-path attribute's own keyword, distinct from the extractor's.
#pragma once

#include "attr_parsing/custom_keyword.hpp"

namespace zelk::typed_path::kw {
ZELK_CUSTOM_KEYWORD(rejection);
}  // namespace zelk::typed_path::kw
