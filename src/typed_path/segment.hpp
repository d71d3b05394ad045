// One piece of a route path template between slashes.
#pragma once

#include <string>

#include "tokens/token.hpp"

namespace zelk::typed_path {

struct Segment {
  enum class Kind { Capture, Fixed };

  Kind kind = Kind::Fixed;
  // Capture: the name without its `:` or `*` marker. Fixed: the whole piece.
  std::string text;
  // Capture only: the whole path literal, where every capture error points.
  Span span = 0;

  static Segment capture(std::string name, Span span) {
    return Segment{Kind::Capture, std::move(name), span};
  }
  static Segment fixed(std::string text) { return Segment{Kind::Fixed, std::move(text), 0}; }
  bool is_capture() const { return kind == Kind::Capture; }
};

}  // namespace zelk::typed_path
