#include "from_request/attr/from_request_container_attrs.hpp"

namespace zelk::from_request::attr {

using attr_parsing::combine_attribute;
using attr_parsing::parse_parenthesized_attribute;

Result<FromRequestContainerAttrs> FromRequestContainerAttrs::parse(ParseStream& args) {
  FromRequestContainerAttrs out;
  while (!args.is_empty()) {
    Lookahead la(args);
    if (la.peek<kw::via>()) {
      ZELK_TRY(parse_parenthesized_attribute(args, out.via));
    } else if (la.peek<kw::rejection>()) {
      ZELK_TRY(parse_parenthesized_attribute(args, out.rejection));
    } else if (la.peek<kw::state>()) {
      ZELK_TRY(parse_parenthesized_attribute(args, out.state));
    } else {
      return la.error();
    }
    if (args.peek_punct(",")) args.advance();
  }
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
