// The arguments of `#[debug_handler(...)]`: `state = Type`, nothing else.
#pragma once

#include "debug_handler/kw.hpp"
#include "errors/error.hpp"
#include "syntax/ast.hpp"
#include "syntax/parse_stream.hpp"
#include "tokens/optional.hpp"

namespace zelk::debug_handler {

struct DebugHandlerAttrs {
  Optional<kw::state> state_keyword;
  Optional<Type> state;
};

// `state = Type`, with an optional trailing comma. An unknown key fails with
// "expected `state`" at it, a second `state` with "`state` specified more
// than once" at the later keyword.
Status parse_debug_handler_attrs(ParseStream& args, DebugHandlerAttrs& out);

}  // namespace zelk::debug_handler
