#pragma once

#include <optional>
#include <vector>

#include "errors/error.hpp"
#include "syntax/ast.hpp"
#include "tokens/token.hpp"
#include "typed_path/segment.hpp"

namespace zelk::typed_path {

// Tuple struct: captures bind the fields by position, so their numbers must
// agree.
Result<TokenBuffer> expand_unnamed_fields(const Fields& fields, const Ident& ident,
                                          const LitStr& path, const std::vector<Segment>& segments,
                                          const std::optional<Path>& rejection, Span call_site);

}  // namespace zelk::typed_path
