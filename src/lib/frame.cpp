// The common frame of every derive: parse the input as the expander's kind,
// run the expander, and turn its result into the returned tokens.
#include <cstdint>
#include <exception>
#include <limits>
#include <utility>

#include "from_ref/from_ref.hpp"
#include "from_request/from_request.hpp"
#include "lib/frame.hpp"
#include "quote/compile_error.hpp"
#include "syntax/parse.hpp"
#include "typed_path/typed_path.hpp"

namespace zelk {
namespace {

Result<TokenBuffer> run_derive(Macro macro, const TokenBuffer& input, Span call_site) {
  constexpr const char* kNotADerive = "internal error in zelk_macros: not a derive macro";
  // The extractor derives read any item (enums too), the others a struct.
  const bool extractor = macro == Macro::FromRequest || macro == Macro::FromRequestParts;
  if (!extractor && macro != Macro::TypedPath && macro != Macro::FromRef) {
    return Error::at(call_site, kNotADerive);
  }
  Result<Item> item =
      extractor ? parse_item_from(input, call_site) : parse_struct_from(input, call_site);
  if (!item) return std::move(item).error();
  switch (macro) {
    case Macro::FromRequest:
      return from_request::expand(*item, from_request::Trait::FromRequest, call_site);
    case Macro::FromRequestParts:
      return from_request::expand(*item, from_request::Trait::FromRequestParts, call_site);
    case Macro::TypedPath:
      return typed_path::expand(*item, call_site);
    case Macro::FromRef:
      return from_ref::expand(*item, call_site);
    case Macro::DebugHandler:
    case Macro::DebugMiddleware:
      break;
  }
  return Error::at(call_site, kNotADerive);
}

}  // namespace

Expansion to_expansion(Result<TokenBuffer>&& result) {
  Expansion out;
  if (!result) {
    out.tokens = to_compile_errors(result.error());
    return out;
  }
  out.tokens = std::move(result).value();
  out.ok = true;
  return out;
}

Expansion run_guarded(FunctionRef<Result<TokenBuffer>()> expander, Span call_site) noexcept {
  try {
    Result<TokenBuffer> result = expander();
    // Token records address their text with 32 bits; a larger output would
    // have wrapped offsets.
    if (result && result->text.size() > std::numeric_limits<std::uint32_t>::max()) {
      result = Error::at(call_site, "the generated code is too large (over 4 GiB of text)");
    }
    return to_expansion(std::move(result));
  } catch (const std::exception& e) {
    try {
      return to_expansion(
          Error::at(call_site, std::string("internal error in zelk_macros: ") + e.what()));
    } catch (...) {
    }
  } catch (...) {
    try {
      return to_expansion(Error::at(call_site, "internal error in zelk_macros"));
    } catch (...) {
    }
  }
  // Out of memory even for the message: an empty, failed expansion.
  return Expansion{};
}

Expansion expand_with(Macro macro, const TokenBuffer& input, Span call_site) noexcept {
  return run_guarded([&]() -> Result<TokenBuffer> { return run_derive(macro, input, call_site); },
                     call_site);
}

}  // namespace zelk
