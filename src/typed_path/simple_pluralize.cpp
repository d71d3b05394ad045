/*
 * Adds a bare `s` for every count but 1, so `word` needs a regular plural.
 */
#include "typed_path/simple_pluralize.hpp"

namespace zelk::typed_path {

std::string simple_pluralize(std::size_t count, std::string_view word) {
  std::string out = std::to_string(count);
  out += ' ';
  out += word;
  if (count != 1) out += 's';
  return out;
}

}  // namespace zelk::typed_path
