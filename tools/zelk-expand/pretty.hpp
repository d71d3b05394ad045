// Lays out generated tokens as readable Rust: items and statements on their
// own lines, blocks indented, spacing close to rustfmt's for the shapes the
// derives write.
#pragma once

#include <string>

#include "tokens/token.hpp"

namespace zelk::expand_tool {

std::string pretty_print(const TokenBuffer& tokens);

}  // namespace zelk::expand_tool
