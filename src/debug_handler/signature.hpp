// What `#[debug_handler]` reads of its item: whether it is a function, and
// the parts of a function's signature the checks are written from. The body
// is not looked at.
#pragma once

#include "errors/error.hpp"
#include "syntax/ast.hpp"
#include "syntax/parse_stream.hpp"
#include "tokens/optional.hpp"
#include "tokens/vec.hpp"

namespace zelk::debug_handler {

struct HandlerParam {
  // A receiver (`self`, `&mut self`, `self: Box<Self>`): its `self`.
  Optional<Span> self_span;
  Optional<Type> ty;  // absent for `self`, `&self`, ...
  // Under `#[cfg(...)]` or `#[cfg_attr(...)]`: the parameter may not exist.
  bool conditional = false;
};

struct HandlerSignature {
  bool is_fn = false;  // false: every other member but `range` is unset
  bool is_async = false;
  Span fn_span = 0;  // the `fn` keyword
  Ident ident;
  Generics generics;
  Vec<HandlerParam> params;
  Optional<Type> output;  // `-> Type`
  TokenRange range;       // the whole item
};

// Reads one item, the whole of `in`: for a function, its signature; for any
// other item only its range. Fails only where a function's signature does
// not parse.
Status parse_handler_signature(ParseStream& in, HandlerSignature& out);

}  // namespace zelk::debug_handler
