// The route path template of `#[typed_path("...")]`: cutting it into
// segments, checking its captures, and what the writers derive from it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "errors/error.hpp"
#include "syntax/ast.hpp"
#include "tokens/token.hpp"
#include "tokens/vec.hpp"

namespace zelk::typed_path {

// One piece of a template between slashes.
struct Segment {
  enum class Kind { Capture, Fixed };

  Kind kind = Kind::Fixed;
  // Capture: the name without its `:` or `*` marker. Fixed: the whole piece.
  std::string text;
  // Capture only: the whole path literal, where every capture error points.
  Span span = 0;
  // Capture only: written `*name`, which takes the rest of the path.
  bool wildcard = false;

  static Segment capture(std::string name, Span span, bool wildcard = false) {
    return Segment{Kind::Capture, std::move(name), span, wildcard};
  }
  static Segment fixed(std::string text) { return Segment{Kind::Fixed, std::move(text), 0, false}; }
  bool is_capture() const { return kind == Kind::Capture; }
};

// Appends the template's pieces to `segments`: n slashes give n + 1,
// the first always empty Fixed text.
Status parse_path(const LitStr& path, Vec<Segment>& segments);

// Every capture, in template order, must have a name that is an identifier
// (keywords that cannot be raw, `self`, `Self`, `super`, `crate`, and a lone
// `_` are refused), a name no earlier capture has, no `r#` prefix (the route
// would name its parameter `r#name`; `:type` is what binds `r#type`), and,
// written `*name`, be the last segment. The first fault is reported at the
// capture's span, the path literal.
Status check_capture_names(const Vec<Segment>& segments);

// The identifiers the generated code binds, one per capture, in template
// order, each with its capture's span. `r#name` and a bare keyword of any
// edition give raw identifiers. Names must have passed check_capture_names.
Vec<Ident> captures_from_path(const Vec<Segment>& segments);

// The format string of the generated `Display` implementation: `/users/:id`
// gives `/users/{id}`. Fixed text prints as written, so its braces are
// doubled; a raw capture is named without `r#`, which format strings do not
// accept.
std::string format_str_from_path(const Vec<Segment>& segments);

// `word` followed by `n` in decimal: `capture3`.
std::string with_number(std::string_view word, std::size_t n);

// Counted nouns for messages: `1 field`, `0 fields`.
std::string simple_pluralize(std::size_t count, std::string_view word);

}  // namespace zelk::typed_path
