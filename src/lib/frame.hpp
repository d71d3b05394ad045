// The common frame of every derive: parse the input as the derive's input
// kind, run its expander, and turn the result into the returned tokens.
#pragma once

#include "errors/error.hpp"
#include "lib/macros.hpp"
#include "tokens/function_ref.hpp"
#include "tokens/token.hpp"

namespace zelk {

// What a derive hands back: the tokens, and whether the derive succeeded (the
// host dumps successful outputs when ZELK_MACROS_DEBUG is set).
struct Expansion {
  TokenBuffer tokens;
  bool ok = false;
};

// Parses `input` as the derive's input kind and runs its expander; never
// throws. `macro` must be a derive. The syntax nodes borrow `input`'s tokens,
// which outlive the whole derive.
Expansion expand_with(Macro macro, const TokenBuffer& input, Span call_site) noexcept;

// Runs `expander` behind the frame's catch barrier: whatever it throws (a
// broken template of ours, running out of memory) becomes an "internal error
// in zelk_macros" compile error at `call_site` instead of reaching the host.
Expansion run_guarded(FunctionRef<Result<TokenBuffer>()> expander, Span call_site) noexcept;

// An expander's result as the returned tokens: compile errors for an error,
// the tokens themselves (moved) otherwise.
Expansion to_expansion(Result<TokenBuffer>&& result);

}  // namespace zelk
