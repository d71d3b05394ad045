// Counted nouns for messages: `1 field`, `0 fields`.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelk::typed_path {

std::string simple_pluralize(std::size_t count, std::string_view word);

}  // namespace zelk::typed_path
