#include "from_request/attr/from_request_container_attrs.hpp"

namespace zelk::from_request::attr {

using attr_parsing::combine_attribute;
using attr_parsing::parse_argument_list;
using attr_parsing::parse_parenthesized_attribute;

Result<FromRequestContainerAttrs> FromRequestContainerAttrs::parse(ParseStream& args) {
  FromRequestContainerAttrs out;
  ZELK_TRY(parse_argument_list(args, [&](Lookahead& la) -> Status {
    if (la.peek<kw::via>()) return parse_parenthesized_attribute(args, out.via);
    if (la.peek<kw::rejection>()) return parse_parenthesized_attribute(args, out.rejection);
    if (la.peek<kw::state>()) return parse_parenthesized_attribute(args, out.state);
    return la.error();
  }));
  return out;
}

Result<FromRequestContainerAttrs> FromRequestContainerAttrs::combine(
    FromRequestContainerAttrs self, FromRequestContainerAttrs other) {
  ZELK_TRY(combine_attribute(self.via, std::move(other.via)));
  ZELK_TRY(combine_attribute(self.rejection, std::move(other.rejection)));
  ZELK_TRY(combine_attribute(self.state, std::move(other.state)));
  return self;
}

}  // namespace zelk::from_request::attr
