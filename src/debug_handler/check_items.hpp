// The check items of a handler, each bound stated at the tokens the user
// wrote, inside one anonymous `const` so that no name reaches the module:
//
//   const _: () = {
//       fn parts_extractor<T: ::zelk::extract::FromRequestParts<S>>() {}
//       fn request_extractor<M, T: ::zelk::extract::FromRequest<S, M>>() {}
//       fn response<T: ::zelk::response::IntoResponse>() {}
//       fn send_future<F: ::std::marker::Send>(_: F) {}
//       fn value<T>() -> T { ::std::unimplemented!() }
//       let _ = || {
//           parts_extractor::<A>();          // every parameter but the last
//           request_extractor::<_, B>();     // the last
//           response::<R>();                 // the return type
//           send_future(handler(value(), value()));
//       };
//   };
//
// The closure is type-checked but never called or even run: nothing of it
// is left at run time. An `impl Trait` return type cannot be named in a
// turbofish; its check goes through the future's output instead.
#pragma once

#include <string>

#include "debug_handler/signature.hpp"
#include "syntax/ast.hpp"
#include "tokens/token.hpp"

namespace zelk::debug_handler {

// The names the check items declare, none spelled in the item or the
// arguments, so that none captures or shadows a name of the user's.
struct CheckNames {
  std::string parts_extractor, request_extractor, response, response_output, send_future, value;
  std::string t, m, f;
};
CheckNames check_names(const TokenBuffer& input);

// Appends the check items of `sig` (a function without receiver or generic
// parameters) for the state type `state`, `()` when null. When a parameter
// is conditional, which parameters there are is rustc's to decide: only the
// return type is checked then, if it can be named.
void write_check_items(TokenBuffer& out, const HandlerSignature& sig, const Type* state,
                       const CheckNames& names, Span call_site);

}  // namespace zelk::debug_handler
