/*
 * Reads the `via`, `rejection` and `state` arguments of a container's attribute into one slot
 * each, and merges a later record into this one slot by slot.
 */
#include "from_request/attr/from_request_container_attrs.hpp"

namespace zelk::from_request::attr {

using attr_parsing::combine_attribute;
using attr_parsing::parse_argument_list;
using attr_parsing::parse_parenthesized_attribute;

Status FromRequestContainerAttrs::parse(ParseStream& args) {
  return parse_argument_list(args, [&](Lookahead& la) -> Status {
    if (la.peek<kw::via>()) return parse_parenthesized_attribute(args, via);
    if (la.peek<kw::rejection>()) return parse_parenthesized_attribute(args, rejection);
    if (la.peek<kw::state>()) return parse_parenthesized_attribute(args, state);
    return la.error();
  });
}

Status FromRequestContainerAttrs::combine(FromRequestContainerAttrs&& later) {
  // The first slot that fails to combine ends the merge: if `via` and `state` both fail, the error
  // of `via` is returned and `state` is left unmerged.
  ZELK_TRY(combine_attribute(via, std::move(later.via)));
  ZELK_TRY(combine_attribute(rejection, std::move(later.rejection)));
  return combine_attribute(state, std::move(later.state));
}

}  // namespace zelk::from_request::attr
