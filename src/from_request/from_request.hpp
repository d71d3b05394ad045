/*
 * Declares the entry point that takes an item and yields tokens or an error.
 */
#pragma once
#include "errors/error.hpp"
#include "from_request/trait.hpp"
#include "syntax/ast.hpp"

namespace zelk::from_request {
Result<TokenBuffer> expand(const Item& item, Trait trait, Span call_site);
}
