// `#[from_request(via(Path), rejection(Path), state(Type))]` on a struct or enum.
#pragma once

#include "attr_parsing/attr_parsing.hpp"
#include "from_request/attr/kw.hpp"

namespace zelk::from_request::attr {

struct FromRequestContainerAttrs {
  attr_parsing::Slot<kw::via, Path> via;
  attr_parsing::Slot<kw::rejection, Path> rejection;
  attr_parsing::Slot<kw::state, Type> state;

  Status parse(ParseStream& args);
  Status combine(FromRequestContainerAttrs&& later);
};

}  // namespace zelk::from_request::attr
