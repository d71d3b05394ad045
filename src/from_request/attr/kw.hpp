// The custom keywords of `#[from_request(...)]`.
#pragma once

#include "attr_parsing/custom_keyword.hpp"

namespace zelk::from_request::attr::kw {

ZELK_CUSTOM_KEYWORD(via);
ZELK_CUSTOM_KEYWORD(rejection);
ZELK_CUSTOM_KEYWORD(state);

}  // namespace zelk::from_request::attr::kw
