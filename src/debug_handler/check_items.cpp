/*
 * Writes the Rust items that make the compiler check a handler's parameters, return type and
 * future. check_names first picks identifiers that do not clash with the input, then
 * write_check_items declares the helper functions and, in a closure, the statements that use them.
 * Both halves test the same few flags, so a helper is declared exactly when a statement needs it;
 * a change to one condition has to be made in both halves.
 */
#include "debug_handler/check_items.hpp"

#include "quote/builder.hpp"
#include "syntax/fresh_names.hpp"

namespace zelk::debug_handler {
namespace {

void write_state(Builder& b, const Type* state) {
  if (state) {
    b.tokens(*state);
  } else {
    b.code("()");
  }
}

// `handler(value(), value())`, the name at `first`, the rest at `last`: the
// call then spans the tokens from `first` to `last`.
void write_call(Builder& b, const HandlerSignature& sig, const CheckNames& names, Span first,
                Span last) {
  b.ident(Ident{sig.ident.name, sig.ident.raw, first}).span(last).open(Delimiter::Parenthesis);
  for (std::size_t i = 0; i < sig.params.size(); ++i) {
    if (i > 0) b.code(",");
    b.ident(names.value).code("()");
  }
  b.close();
}

}  // namespace

CheckNames check_names(const TokenBuffer& input) {
  // The range spans the whole input, attribute arguments included, so a state type written as `T`
  // there also keeps the helpers' type parameter from being called `T`.
  Item all;
  all.range = TokenRange(&input, 0, input.size());
  FreshNames fresh(all);
  CheckNames n;
  n.parts_extractor = fresh.fresh("parts_extractor");
  n.request_extractor = fresh.fresh("request_extractor");
  n.response = fresh.fresh("response");
  n.response_output = fresh.fresh("response_output");
  n.send_future = fresh.fresh("send_future");
  n.value = fresh.fresh("value");
  n.t = fresh.fresh("T");
  n.m = fresh.fresh("M");
  n.f = fresh.fresh("F");
  return n;
}

void write_check_items(TokenBuffer& out, const HandlerSignature& sig, const Type* state,
                       const CheckNames& names, Span call_site) {
  bool conditional = false;
  for (const HandlerParam& param : sig.params) conditional = conditional || param.conditional;
  // With one conditional parameter the real arity is unknown, so all parameter checks are dropped
  // and, through `calls`, so are the statements that call the handler. Otherwise `count` equals
  // the number of parameters write_call passes.
  const std::size_t count = conditional ? 0 : sig.params.size();
  const bool output_named = sig.output && !holds_impl_trait(*sig.output);
  const bool calls = !conditional;
  Builder b(out, call_site);
  b.code("const _: () =").open(Delimiter::Brace);
  if (count > 1) {
    b.code("fn ").ident(names.parts_extractor).code("<").ident(names.t);
    b.code(": ::zelk::extract::FromRequestParts<");
    write_state(b, state);
    b.code(">>() {}");
  }
  if (count > 0) {
    b.code("fn ").ident(names.request_extractor).code("<").ident(names.m).code(",");
    b.ident(names.t).code(": ::zelk::extract::FromRequest<");
    write_state(b, state);
    b.code(",").ident(names.m).code(">>() {}");
  }
  if (output_named) {
    b.code("fn ").ident(names.response).code("<").ident(names.t);
    b.code(": ::zelk::response::IntoResponse>() {}");
  } else if (sig.output && calls) {
    // Takes the handler's future by value and lets rustc infer the output type, which is how an
    // `impl Trait` return type gets checked without being written out.
    b.code("fn ").ident(names.response_output).code("<").ident(names.f);
    b.code(": ::std::future::Future<Output = ").ident(names.t).code(">,").ident(names.t);
    b.code(": ::zelk::response::IntoResponse>(_: ").ident(names.f).code(") {}");
  }
  if (calls) {
    b.code("fn ").ident(names.send_future).code("<").ident(names.f);
    b.code(": ::std::marker::Send>(_: ").ident(names.f).code(") {}");
  }
  // Only write_call uses this helper, once per parameter, so a handler without parameters does not
  // need it.
  if (count > 0) {
    b.code("fn ").ident(names.value).code("<").ident(names.t).code(">() -> ");
    b.ident(names.t).code("{ ::std::unimplemented!() }");
  }
  b.code("let _ = ||").open(Delimiter::Brace);
  // Each statement at the span of the tokens it checks: rustc reports an
  // unmet bound at the type given in the turbofish.
  for (std::size_t i = 0; i < count; ++i) {
    const Type& ty = *sig.params[i].ty;
    b.span(ty.range.first_span(call_site));
    // For parameters `(A, B)`, `A` at index 0 must implement FromRequestParts and `B` at index 1
    // FromRequest. A single parameter is also the last one, so it gets only the FromRequest check,
    // and the parts helper is not declared.
    if (i + 1 < count) {
      b.ident(names.parts_extractor).code("::<").tokens(ty).code(">();");
    } else {
      // The `_` leaves the marker parameter `M` to inference.
      b.ident(names.request_extractor).code("::<_,").tokens(ty).code(">();");
    }
  }
  if (output_named) {
    b.span(sig.output->range.first_span(call_site));
    b.ident(names.response).code("::<").tokens(*sig.output).code(">();");
  } else if (sig.output && calls) {
    const Span first = sig.output->range.first_span(call_site);
    const Span last = sig.output->range.last_span(call_site);
    b.span(first).ident(names.response_output).span(last).open(Delimiter::Parenthesis);
    write_call(b, sig, names, first, last);
    b.close().code(";");
  }
  // Runs even when the handler has no declared return type, as its future must be `Send`
  // regardless. The spans point at the function's name, so that is where rustc reports a failure.
  if (calls) {
    b.span(sig.ident.span).ident(names.send_future).open(Delimiter::Parenthesis);
    write_call(b, sig, names, sig.ident.span, sig.ident.span);
    b.close().code(";");
  }
  // Ends the closure and sets the span back to the call site after the statements moved it to the
  // user's tokens.
  b.close().span(call_site).code(";");
  b.close().code(";");
}

}  // namespace zelk::debug_handler
