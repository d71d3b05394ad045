// Generic structs are accepted only as `struct Name<T>(T);`, extracted via
// another extractor.
#pragma once

#include "errors/error.hpp"
#include "from_request/trait.hpp"
#include "syntax/ast.hpp"
#include "tokens/optional.hpp"

namespace zelk::from_request {

// The struct's one type parameter: its name as declared, and its bounds (the
// tokens after `:`, up to a default; empty when it has none), which the
// implementation's own parameter keeps.
struct GenericTypeParam {
  Ident ident;
  TokenRange bounds;
};

// The struct's one type parameter, into `out`, when it is a tuple struct
// whose one field has exactly that type; `out` stays empty for a struct
// without parameters (or a unit struct with one type parameter).
Status parse_single_generic_type_on_struct(const Generics& generics, const Fields& fields,
                                           Trait trait, Span call_site,
                                           Optional<GenericTypeParam>& out);

// A generic struct needs a container `via`.
Status error_on_generic_ident(const Optional<GenericTypeParam>& generic_param, Trait trait);

}  // namespace zelk::from_request
