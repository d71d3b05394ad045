/*
 * Checks that a path starts with `/`, then cuts it at each slash into fixed and capture segments.
 */
#include "typed_path/parse_path.hpp"

#include <string_view>

namespace zelk::typed_path {

Result<std::vector<Segment>> parse_path(const LitStr& path) {
  const std::string_view value = path.value;
  if (value.empty()) {
    return Error::at(path.span, "paths must start with a `/`. Use \"/\" for root routes");
  }
  if (value.front() != '/') return Error::at(path.span, "paths must start with a `/`");

  std::vector<Segment> segments;
  // `/a/:id` gives an empty segment, fixed `a` and capture `id`; `/a/` ends with an empty fixed
  // segment.
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = value.find('/', start);
    const std::string_view piece = value.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // Only the first character marks a capture: `:*x` names `*x`, `a:b` is fixed.
    if (!piece.empty() && (piece.front() == ':' || piece.front() == '*')) {
      // The marker is dropped, so a lone `:` becomes a capture with empty text, which
      // check_capture_names refuses.
      segments.push_back(Segment::capture(std::string(piece.substr(1)), path.span));
    } else {
      segments.push_back(Segment::fixed(std::string(piece)));
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return segments;
}

}  // namespace zelk::typed_path
