// A struct with a container `via(...)`: the via extractor produces the whole
// struct (or, for `struct Name<T>(T)`, its one field).
#pragma once

#include "errors/error.hpp"
#include "from_request/generated_names.hpp"
#include "from_request/generics_check.hpp"
#include "from_request/state.hpp"
#include "from_request/trait.hpp"
#include "syntax/ast.hpp"
#include "tokens/optional.hpp"

namespace zelk::from_request {

// `names` gives the marker's and the wrapped type's names.
Result<TokenBuffer> impl_struct_by_extracting_all_at_once(
    const Ident& ident, const Fields& fields, const Path& via, const Optional<Path>& rejection,
    const Optional<GenericTypeParam>& generic_param, const State& state, Trait trait,
    const GeneratedNames& names, Span call_site);

}  // namespace zelk::from_request
