// Rust source text of tokens with single spaces between them (joint puncts
// are not separated), for tests, tools and debug output. Kept out of the
// core under src/: no derive needs it, so the crate neither ships nor
// compiles it.
#pragma once

#include <cstdint>
#include <string>

#include "tokens/token.hpp"

namespace zelk {

std::string to_string(const TokenBuffer& buf, std::uint32_t begin, std::uint32_t end);
inline std::string to_string(const TokenBuffer& buf) {
  return to_string(buf, 0, buf.size());
}

}  // namespace zelk
