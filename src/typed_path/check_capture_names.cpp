/*
 * Walks the segments and returns an error for the first capture whose name cannot be bound, or an
 * empty status if there is none.
 */
#include "typed_path/check_capture_names.hpp"

#include <string>
#include <string_view>

#include "lexer/lexer.hpp"

namespace zelk::typed_path {

namespace {

// Keywords count as well, so that `r#type` gets past this test and can_be_raw_ident decides.
bool has_ident_chars(std::string_view name) {
  return is_valid_ident(name) || is_keyword(name);
}

bool is_bindable(std::string_view name) {
  if (name.substr(0, 2) == "r#") {
    const std::string_view rest = name.substr(2);
    return has_ident_chars(rest) && can_be_raw_ident(rest);
  }
  // A bare keyword is written as a raw identifier, so only those that can
  // be raw are accepted.
  if (is_keyword(name)) return can_be_raw_ident(name);
  return is_valid_ident(name);
}

}  // namespace

Status check_capture_names(const std::vector<Segment>& segments) {
  for (const Segment& segment : segments) {
    if (!segment.is_capture()) continue;
    // Tested ahead of is_bindable so that a lone `:` gets a message of its own.
    if (segment.text.empty()) {
      return Error::at(segment.span,
                       "empty capture name in path: `:` and `*` must be followed by a name");
    }
    if (!is_bindable(segment.text)) {
      return Error::at(segment.span, "invalid capture name `" + segment.text +
                                         "` in path: capture names must be identifiers");
    }
  }
  return {};
}

}  // namespace zelk::typed_path
