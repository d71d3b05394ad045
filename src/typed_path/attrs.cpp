#include "typed_path/attrs.hpp"

#include <utility>

namespace zelk::typed_path {

Result<Attrs> Attrs::parse(ParseStream& in) {
  Attrs attrs;
  ZELK_TRY(attr_parsing::parse_argument_list(in, [&](Lookahead& la) -> Status {
    if (la.peek_lit_str()) {
      ZELK_TRY_ASSIGN(LitStr path, in.parse_lit_str());
      // As across attributes: a second path would silently win.
      if (attrs.path) return Error::at(path.span, "path specified more than once");
      attrs.path = std::move(path);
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
