// A full text dump of parsed trees, for tests that compare whole trees: every
// node's kind, flags, names with their spans and raw flags, and every range
// as token indices, so two parses agree only if they built the same tree.
#pragma once

#include <string>

#include "errors/error.hpp"
#include "syntax/ast.hpp"

namespace zelk::testing {

std::string dump(const Type& ty);
std::string dump(const Item& item);
// The dump of a parse result, or its error messages with their spans.
std::string dump(const Result<Type>& ty);
std::string dump(const Result<Item>& item);

}  // namespace zelk::testing
