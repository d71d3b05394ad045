// A struct without a container `via`: built as `Self { ... }` from one
// extractor per field.
#pragma once

#include "errors/error.hpp"
#include "from_request/state.hpp"
#include "from_request/trait.hpp"
#include "syntax/ast.hpp"
#include "tokens/optional.hpp"

namespace zelk::from_request {

Result<TokenBuffer> impl_struct_by_extracting_each_field(const Ident& name, const Fields& fields,
                                                         const Optional<Path>& rejection,
                                                         const State& state, Trait trait,
                                                         Span call_site);

// A unit struct, `struct A {}` or `struct A();`.
bool has_no_fields(const Fields& fields);

}  // namespace zelk::from_request
