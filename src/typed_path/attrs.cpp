#include "typed_path/attrs.hpp"

#include <utility>

namespace zelk::typed_path {

Result<Attrs> Attrs::parse(ParseStream& in) {
  Attrs attrs;
  ZELK_TRY(attr_parsing::parse_argument_list(in, [&](Lookahead& la) -> Status {
    if (la.peek_lit_str()) {
      // A later literal in the same attribute simply wins.
      ZELK_TRY_ASSIGN(attrs.path, in.parse_lit_str());
      return {};
    }
    if (la.peek<kw::rejection>()) {
      return attr_parsing::parse_parenthesized_attribute(in, attrs.rejection);
    }
    return la.error();
  }));
  return attrs;
}

Result<Attrs> Attrs::combine(Attrs self, Attrs other) {
  if (other.path) {
    if (self.path) return Error::at(other.path->span, "path specified more than once");
    self.path = std::move(other.path);
  }
  ZELK_TRY(attr_parsing::combine_attribute(self.rejection, std::move(other.rejection)));
  return self;
}

}  // namespace zelk::typed_path
