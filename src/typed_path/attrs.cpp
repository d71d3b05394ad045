/*
 * Parses one attribute's arguments into `path` and `rejection`, and merges a later attribute into
 * an earlier one, failing on a second path either way.
 */
#include "typed_path/attrs.hpp"

#include <utility>

namespace zelk::typed_path {

Status Attrs::parse(ParseStream& in) {
  return attr_parsing::parse_argument_list(in, [&](Lookahead& la) -> Status {
    if (la.peek_lit_str()) {
      // Consumed before the duplicate check, whose error needs its span.
      ZELK_TRY_ASSIGN(LitStr lit, in.parse_lit_str());
      // As across attributes: a second path would silently win.
      if (path) return Error::at(lit.span, "path specified more than once");
      path = std::move(lit);
      return {};
    }
    if (la.peek<kw::rejection>()) return attr_parsing::parse_parenthesized_attribute(in, rejection);
    return la.error();
  });
}

Status Attrs::combine(Attrs&& later) {
  // A path on only one side is kept, whichever side that is.
  if (later.path) {
    if (path) return Error::at(later.path->span, "path specified more than once");
    path = std::move(later.path);
  }
  return attr_parsing::combine_attribute(rejection, std::move(later.rejection));
}

}  // namespace zelk::typed_path
