#pragma once
#include "errors/error.hpp"
#include "syntax/ast.hpp"

namespace zelk::typed_path {
Result<TokenBuffer> expand(Item item, Span call_site);
}
