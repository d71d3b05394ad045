#pragma once
#include "errors/error.hpp"
#include "syntax/ast.hpp"

namespace zelk::from_ref {
Result<TokenBuffer> expand(Item item, Span call_site);
}
