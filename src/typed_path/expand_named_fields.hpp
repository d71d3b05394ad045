#pragma once

#include <optional>
#include <vector>

#include "syntax/ast.hpp"
#include "tokens/token.hpp"
#include "typed_path/segment.hpp"

namespace zelk::typed_path {

// Struct with named fields: each capture binds the field of its name.
TokenBuffer expand_named_fields(const Ident& ident, const LitStr& path,
                                const std::vector<Segment>& segments,
                                const std::optional<Path>& rejection, Span call_site);

}  // namespace zelk::typed_path
