#include "from_request/attr/from_request_field_attrs.hpp"

namespace zelk::from_request::attr {

Result<FromRequestFieldAttrs> FromRequestFieldAttrs::parse(ParseStream& args) {
  FromRequestFieldAttrs out;
  while (!args.is_empty()) {
    Lookahead la(args);
    if (la.peek<kw::via>()) {
      ZELK_TRY(attr_parsing::parse_parenthesized_attribute(args, out.via));
    } else {
      return la.error();
    }
    if (args.peek_punct(",")) args.advance();
  }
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
