// The table of the six macros, in the order the host publishes them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "errors/error.hpp"
#include "tokens/token.hpp"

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

// What a derive hands back: the tokens, and whether the derive succeeded (the
// host dumps successful outputs when ZELK_MACROS_DEBUG is set).
struct Expansion {
  TokenBuffer tokens;
  bool ok = false;
};

// Parses `input` as the derive's input kind and runs its expander; never
// throws. `macro` must be a derive.
Expansion expand_with(Macro macro, std::shared_ptr<const TokenBuffer> input,
                      Span call_site) noexcept;

// An expansion result made into the returned tokens: compile errors for an
// error, a fresh copy of the tokens otherwise.
Expansion expand(Result<TokenBuffer> result);

// The pass-through attribute macros: the item, untouched.
TokenBuffer debug_handler(const TokenBuffer& args, const TokenBuffer& item);
TokenBuffer debug_middleware(const TokenBuffer& args, const TokenBuffer& item);

}  // namespace zelk
