/*
 * Turns the capture segments of a path into identifiers, moving an `r#` prefix out of the name and
 * into the `raw` flag.
 */
#include "typed_path/captures_from_path.hpp"

#include <string_view>

#include "lexer/lexer.hpp"

namespace zelk::typed_path {

std::vector<Ident> captures_from_path(const std::vector<Segment>& segments) {
  std::vector<Ident> captures;
  for (const Segment& segment : segments) {
    if (!segment.is_capture()) continue;
    std::string_view name = segment.text;
    Ident ident;
    ident.span = segment.span;
    // `:r#type` and `:type` both become the name `type` with `raw` set, while `:id` stays plain.
    if (name.substr(0, 2) == "r#") {
      name.remove_prefix(2);
      ident.raw = true;
    } else if (is_keyword(name)) {
      // `:type` can only be bound as `r#type`.
      ident.raw = true;
    }
    ident.name = std::string(name);
    captures.push_back(std::move(ident));
  }
  return captures;
}

}  // namespace zelk::typed_path
