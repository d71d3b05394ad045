// The custom keyword of `#[debug_handler(...)]`.
#pragma once

#include "attr_parsing/custom_keyword.hpp"

namespace zelk::debug_handler::kw {

ZELK_CUSTOM_KEYWORD(state);

}  // namespace zelk::debug_handler::kw
