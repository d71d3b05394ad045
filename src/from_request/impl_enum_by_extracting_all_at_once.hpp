// An enum with a container `via(...)`: the via extractor produces the enum.
#pragma once

#include <optional>
#include <vector>

#include "errors/error.hpp"
#include "from_request/state.hpp"
#include "from_request/trait.hpp"
#include "syntax/ast.hpp"

namespace zelk::from_request {

Result<TokenBuffer> impl_enum_by_extracting_all_at_once(Ident ident, std::vector<Variant> variants,
                                                        Path via, std::optional<Path> rejection,
                                                        State state, Trait trait, Span call_site);

}  // namespace zelk::from_request
