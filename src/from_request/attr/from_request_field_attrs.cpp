/*
 * Reads the attribute arguments of a field or variant, where `via` is the one keyword accepted,
 * and merges a later record's `via` into this one.
 */
#include "from_request/attr/from_request_field_attrs.hpp"
#include "tokens/vec.hpp"

namespace zelk::from_request::attr {

Status FromRequestFieldAttrs::parse(ParseStream& args) {
  return attr_parsing::parse_argument_list(args, [&](Lookahead& la) -> Status {
    // `rejection` and `state` are not peeked for here, so on a field they end in the error below.
    if (la.peek<kw::via>()) return attr_parsing::parse_parenthesized_attribute(args, via);
    return la.error();
  });
}

Status FromRequestFieldAttrs::combine(FromRequestFieldAttrs&& later) {
  return attr_parsing::combine_attribute(via, std::move(later.via));
}

Status parse_field_attrs(const Vec<Attribute>& attrs, FromRequestFieldAttrs& out) {
  return attr_parsing::parse_attrs("from_request", attrs, out);
}

}  // namespace zelk::from_request::attr
