// An enum with a container `via(...)`: the via extractor produces the enum.
#pragma once

#include "errors/error.hpp"
#include "from_request/state.hpp"
#include "from_request/trait.hpp"
#include "syntax/ast.hpp"
#include "tokens/optional.hpp"
#include "tokens/vec.hpp"

namespace zelk::from_request {

Result<TokenBuffer> impl_enum_by_extracting_all_at_once(
    const Ident& ident, const Vec<Variant>& variants, const Path& via,
    const Optional<Path>& rejection, const State& state, Trait trait, Span call_site);

}  // namespace zelk::from_request
