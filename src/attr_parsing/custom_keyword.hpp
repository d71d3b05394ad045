// Custom keywords of the helper attributes, kept apart from the attribute
// machinery so that keyword headers stay light.
#pragma once

#include <string_view>

#include "tokens/token.hpp"

// A custom keyword: holds the span of the identifier it was read from.
// `text` is its name (used in "`{}` specified more than once"), `display` its
// look-ahead form.
#define ZELK_CUSTOM_KEYWORD(NAME)                              \
  struct NAME {                                                \
    ::zelk::Span span = 0;                                     \
    static constexpr std::string_view text = #NAME;            \
    static constexpr std::string_view display = "`" #NAME "`"; \
  }
