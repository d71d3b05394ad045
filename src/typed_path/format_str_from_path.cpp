/*
 * Joins the segments with `/`, writing captures as named placeholders and escaping the fixed text.
 */
#include "typed_path/format_str_from_path.hpp"

#include <string_view>

namespace zelk::typed_path {

std::string format_str_from_path(const std::vector<Segment>& segments) {
  std::string out;
  bool first = true;
  for (const Segment& segment : segments) {
    // The empty first segment gives the leading slash: `/` is two empty segments and prints as
    // `/`.
    if (!first) out += '/';
    first = false;
    if (segment.is_capture()) {
      std::string_view name = segment.text;
      if (name.substr(0, 2) == "r#") name.remove_prefix(2);
      out += '{';
      out += name;
      out += '}';
      continue;
    }
    for (char c : segment.text) {
      out += c;
      if (c == '{' || c == '}') out += c;
    }
  }
  return out;
}

}  // namespace zelk::typed_path
