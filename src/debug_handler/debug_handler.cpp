/*
 * Turns the attribute's arguments and the function after them into check items, or into the first
 * error found. The signature is parsed and judged first, then the arguments are read, and only
 * then is the state type settled: an explicit `state = T` wins, otherwise it is inferred from the
 * parameters. The result goes to write_check_items together with names chosen against the whole
 * input.
 */
#include "debug_handler/debug_handler.hpp"

#include "debug_handler/attrs.hpp"
#include "debug_handler/check_items.hpp"
#include "debug_handler/signature.hpp"
#include "lib/infer_state_types.hpp"
#include "syntax/parse.hpp"

namespace zelk::debug_handler {
namespace {

constexpr const char* kGeneric = "`#[debug_handler]` doesn't support generic functions";

// The one state type the `State<T>` parameters name, null when they name
// none; two different ones are an error.
Result<const Type*> infer_handler_state(const HandlerSignature& sig, Span call_site) {
  const Type* found = nullptr;
  for (const HandlerParam& param : sig.params) {
    const Type* state = param.ty ? infer_state_type(*param.ty) : nullptr;
    if (!state) continue;
    // Repeats are compared by their tokens: `State<A>` twice is fine, `State<A>` with `State<B>`
    // is an error. No match at all returns null, which write_check_items renders as `()`.
    if (found && !same_tokens(found->range, state->range)) {
      return Error::at(call_site,
                       "can't infer state type, please add "
                       "`#[debug_handler(state = MyStateType)]` attribute");
    }
    if (!found) found = state;
  }
  return found;
}

}  // namespace

Result<TokenBuffer> expand(const TokenBuffer& input, Span call_site) {
  if (input.size() == 0 || input.tokens[0].kind != TokenKind::Group ||
      input.tokens[0].delim != Delimiter::Parenthesis) {
    return Error::at(call_site, "internal error in zelk_macros: no attribute arguments");
  }
  const Token& args = input.tokens[0];
  ParseContext ctx(input);
  // The item starts where the argument group ends. For `(state = S)` the group is token 0, its
  // content is tokens 1 to 3, and the item begins at 4.
  ParseStream item = ctx.stream(args.end, input.size(), call_site);
  HandlerSignature sig;
  ZELK_TRY(parse_handler_signature(item, sig));
  if (!sig.is_fn) {
    return error_spanning(sig.range, call_site, "`#[debug_handler]` goes on a function");
  }
  if (!sig.is_async) return Error::at(sig.fn_span, "handlers must be `async` functions");
  if (!sig.generics.params.empty()) {
    return error_spanning(sig.generics.params_range, call_site, kGeneric);
  }
  for (const HandlerParam& param : sig.params) {
    if (param.self_span) return Error::at(*param.self_span, "handlers must not take `self`");
    // Dereferencing is valid only after the `self` test above: parse_param leaves the type empty
    // for nothing but a bare receiver.
    if (holds_impl_trait(*param.ty)) return error_spanning(param.ty->range, call_site, kGeneric);
  }

  ParseStream arg_stream = ctx.stream(1, args.end, args.close_span);
  DebugHandlerAttrs attrs;
  ZELK_TRY(parse_debug_handler_attrs(arg_stream, attrs));
  const Type* state = nullptr;
  if (attrs.state) {
    // Inference is skipped here, so differing `State<T>` parameters cause no error once the state
    // is given. The pointer refers into `attrs`, which must outlive the write below.
    state = &*attrs.state;
  } else {
    ZELK_TRY_ASSIGN(state, infer_handler_state(sig, call_site));
  }

  TokenBuffer out;
  write_check_items(out, sig, state, check_names(input), call_site);
  return out;
}

}  // namespace zelk::debug_handler
