// Syntax errors as `::core::compile_error! { "message" }` invocations.
#pragma once

#include "errors/error.hpp"
#include "tokens/token.hpp"

namespace zelk {

// One invocation per message, in order: the path and `!` at the message's
// start span, the braces and the string literal at its end span.
void append_compile_errors(TokenBuffer& out, const Error& error);
TokenBuffer to_compile_errors(const Error& error);

}  // namespace zelk
