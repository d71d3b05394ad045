#pragma once

#include <optional>

#include "errors/error.hpp"
#include "syntax/ast.hpp"
#include "tokens/token.hpp"

namespace zelk::typed_path {

// Unit struct: the template is fixed text and must match the request path
// exactly. Parses the template itself.
Result<TokenBuffer> expand_unit_fields(const Ident& ident, const LitStr& path,
                                       const std::optional<Path>& rejection, Span call_site);

}  // namespace zelk::typed_path
