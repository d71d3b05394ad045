// Names of the type parameters a generated extractor implementation declares:
// `S` for the state, `M` for the marker, `T` for the wrapped type, unless the
// item already uses that name for something else, in which case the first free
// one of `S0`, `S1`, ... (likewise `M0`, `T0`, ...) is taken.
#pragma once

#include <string>
#include <string_view>

#include "syntax/ast.hpp"

namespace zelk::from_request {

struct GeneratedNames {
  std::string state;
  std::string marker;
  std::string wrapped;
};

// Every identifier of the item counts, attributes included. For the wrapped
// type, the item's own single type parameter written inside its parameter
// list or its fields does not: the implementation declares its parameter in
// place of that one.
GeneratedNames generated_names(const Item& item);

// The tokens of `range` with the identifier `from` written as `to` where it
// starts a path (not after `::`, not as a lifetime), spans kept: the struct's
// bounds, re-aimed at the parameter the implementation declares.
TokenBuffer rename_ident(const TokenRange& range, std::string_view from, std::string_view to);

}  // namespace zelk::from_request
