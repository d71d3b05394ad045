/*
 * Reads the attribute's arguments in a loop whose only accepted key is `state`, storing the
 * keyword beside the type so that a repeat can be detected.
 */
#include "debug_handler/attrs.hpp"

#include "attr_parsing/attr_parsing.hpp"
#include "syntax/parse.hpp"

namespace zelk::debug_handler {

Status parse_debug_handler_attrs(ParseStream& args, DebugHandlerAttrs& out) {
  while (!args.is_empty()) {
    Lookahead la(args);
    if (!la.peek<kw::state>()) return la.error();
    ZELK_TRY_ASSIGN(const kw::state keyword, attr_parsing::parse_keyword<kw::state>(args));
    // Tested before the `=`, so `state = A, state` reports the repeat, not a missing `=`.
    if (out.state_keyword) return Error::at(keyword.span, "`state` specified more than once");
    ZELK_TRY(args.expect_punct('='));
    ZELK_TRY_ASSIGN(out.state, parse_type(args));
    out.state_keyword = keyword;
    if (args.is_empty()) break;
    ZELK_TRY(args.expect_punct(','));
  }
  return {};
}

}  // namespace zelk::debug_handler
