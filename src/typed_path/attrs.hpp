// The merged `#[typed_path(...)]` record of one struct.
#pragma once

#include "attr_parsing/attr_parsing.hpp"
#include "errors/error.hpp"
#include "syntax/ast.hpp"
#include "syntax/parse_stream.hpp"
#include "tokens/optional.hpp"
#include "typed_path/kw.hpp"

namespace zelk::typed_path {

struct Attrs {
  Optional<LitStr> path;
  attr_parsing::Slot<kw::rejection, Path> rejection;

  // One argument list: a string literal and `rejection(Path)` in any order,
  // each at most once.
  Status parse(ParseStream& in);
  // A path or a rejection given in two attributes is an error.
  Status combine(Attrs&& later);
};

}  // namespace zelk::typed_path
