// `#[from_request(via(Path))]` on a field (also read on enum variants, where
// it is rejected).
#pragma once

#include "attr_parsing/attr_parsing.hpp"
#include "from_request/attr/kw.hpp"
#include "tokens/vec.hpp"

namespace zelk::from_request::attr {

struct FromRequestFieldAttrs {
  attr_parsing::Slot<kw::via, Path> via;

  Status parse(ParseStream& args);
  Status combine(FromRequestFieldAttrs&& later);
};

// Reads a field's (or variant's) attributes named `from_request` into `out`,
// an empty record.
Status parse_field_attrs(const Vec<Attribute>& attrs, FromRequestFieldAttrs& out);

}  // namespace zelk::from_request::attr
