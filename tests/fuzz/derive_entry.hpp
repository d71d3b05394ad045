// The one place the fuzz targets reach the core's derive entry, so a move or
// rename of that entry is a one-line change here.
#pragma once

#include <array>
#include <cstdint>

#include "debug_handler/debug_handler.hpp"
#include "lib/frame.hpp"
#include "lib/macros.hpp"
#include "tokens/token.hpp"

namespace zelk::fuzz {

inline constexpr std::array<Macro, 4> kDerives = {Macro::FromRequest, Macro::FromRequestParts,
                                                  Macro::TypedPath, Macro::FromRef};

inline Expansion run_derive(Macro macro, const TokenBuffer& input, Span call_site) {
  return expand_with(macro, input, call_site);
}

// The checks of `#[debug_handler]`: `input` is the arguments as one
// parenthesis group, then the item.
inline Expansion run_handler_checks(const TokenBuffer& input, Span call_site) {
  return run_guarded(
      [&]() -> Result<TokenBuffer> { return debug_handler::expand(input, call_site); }, call_site);
}

inline const char* derive_name(Macro macro) {
  return kMacros[static_cast<std::size_t>(macro)].name.data();
}

}  // namespace zelk::fuzz
