// The table of the six macros, in the order the host publishes them: the
// one list of the macros (the C ABI hands it to the bridge, which checks its
// own entries against it). The frame that runs them is lib/frame.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zelk {

enum class MacroKind : std::uint8_t { Derive, Attribute };

enum class Macro : std::uint8_t {
  FromRequest = 0,
  FromRequestParts = 1,
  DebugHandler = 2,
  DebugMiddleware = 3,
  TypedPath = 4,
  FromRef = 5,
};

struct MacroDecl {
  MacroKind kind;
  std::string_view name;
  std::string_view helper;  // empty for attribute macros
  std::string_view entry;   // name of the entry operation
};

inline constexpr std::array<MacroDecl, 6> kMacros{{
    {MacroKind::Derive, "FromRequest", "from_request", "derive_from_request"},
    {MacroKind::Derive, "FromRequestParts", "from_request", "derive_from_request_parts"},
    {MacroKind::Attribute, "debug_handler", "", "debug_handler"},
    {MacroKind::Attribute, "debug_middleware", "", "debug_middleware"},
    {MacroKind::Derive, "TypedPath", "typed_path", "derive_typed_path"},
    {MacroKind::Derive, "FromRef", "from_ref", "derive_from_ref"},
}};

}  // namespace zelk
