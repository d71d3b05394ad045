// The names the generated code declares itself: the state type parameter,
// the formatter parameter and the bindings of the captures. Each keeps its
// usual name unless the item could make it mean something else.
#pragma once

#include <string>

#include "syntax/ast.hpp"
#include "tokens/vec.hpp"

namespace zelk::typed_path {

struct GeneratedNames {
  std::string state = "S";      // `impl<S> FromRequestParts<S>`
  std::string formatter = "f";  // `fn fmt(&self, f: &mut Formatter)`
  // One per capture, in template order: the capture itself, or a fresh
  // name where the capture's own could be taken for a constant pattern.
  Vec<Ident> bindings;
};

// `captures` as from captures_from_path. A name is fresh when no identifier
// of the item (attributes included) and no capture spells it.
GeneratedNames generated_names(const Item& item, const Vec<Ident>& captures);

}  // namespace zelk::typed_path
