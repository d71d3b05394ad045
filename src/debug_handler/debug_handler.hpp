// `#[debug_handler]` with checks: the items that make rustc explain, at the
// right token, why a function is not a handler. The function itself is
// handed back by the caller, unchanged, before them.
#pragma once

#include "errors/error.hpp"
#include "tokens/token.hpp"

namespace zelk::debug_handler {

// `input` is a parenthesized group holding the attribute's arguments, then
// the item. Returns the check items, or the first mistake found in the order
// the checks run: not a function, not `async`, generic parameters (also an
// `impl Trait` parameter type), a `self` receiver, the arguments, two
// different inferred state types.
Result<TokenBuffer> expand(const TokenBuffer& input, Span call_site);

}  // namespace zelk::debug_handler
