#include "from_request/attr/from_request_field_attrs.hpp"

namespace zelk::from_request::attr {

Result<FromRequestFieldAttrs> FromRequestFieldAttrs::parse(ParseStream& args) {
  FromRequestFieldAttrs out;
  ZELK_TRY(attr_parsing::parse_argument_list(args, [&](Lookahead& la) -> Status {
    if (la.peek<kw::via>()) return attr_parsing::parse_parenthesized_attribute(args, out.via);
    return la.error();
  }));
  return out;
}

Result<FromRequestFieldAttrs> FromRequestFieldAttrs::combine(FromRequestFieldAttrs self,
                                                             FromRequestFieldAttrs other) {
  ZELK_TRY(attr_parsing::combine_attribute(self.via, std::move(other.via)));
  return self;
}

Result<FromRequestFieldAttrs> parse_field_attrs(const std::vector<Attribute>& attrs) {
  return attr_parsing::parse_attrs<FromRequestFieldAttrs>("from_request", attrs);
}

}  // namespace zelk::from_request::attr
