#include "from_request/attr/from_request_field_attrs.hpp"

namespace zelk::from_request::attr {

Status FromRequestFieldAttrs::parse(ParseStream& args) {
  return attr_parsing::parse_argument_list(args, [&](Lookahead& la) -> Status {
    if (la.peek<kw::via>()) return attr_parsing::parse_parenthesized_attribute(args, via);
    return la.error();
  });
}

Status FromRequestFieldAttrs::combine(FromRequestFieldAttrs&& later) {
  return attr_parsing::combine_attribute(via, std::move(later.via));
}

Result<FromRequestFieldAttrs> parse_field_attrs(const std::vector<Attribute>& attrs) {
  return attr_parsing::parse_attrs<FromRequestFieldAttrs>("from_request", attrs);
}

}  // namespace zelk::from_request::attr
