// #[derive(FromRef)]: one `::zelk::extract::FromRef<State>` implementation per
// field of an application-state struct, projecting that field out of it.
#pragma once

#include <cstddef>

#include "attr_parsing/custom_keyword.hpp"
#include "errors/error.hpp"
#include "syntax/ast.hpp"
#include "syntax/parse_stream.hpp"
#include "tokens/optional.hpp"

namespace zelk::from_ref {

namespace kw {
ZELK_CUSTOM_KEYWORD(skip);
}

// The settings of one field, from its `#[from_ref(...)]` attributes.
struct FieldAttrs {
  Optional<kw::skip> skip;

  Status parse(ParseStream& args);
  Status combine(FieldAttrs&& later);
};

Result<TokenBuffer> expand(const Item& item, Span call_site);

// Never fails: the field's attribute errors become its compile-error tokens.
// Appends the field's output to `into`.
void expand_field(TokenBuffer& into, const Ident& state_struct, std::size_t index,
                  const Field& field, Span call_site);
// The same as a token stream of its own.
TokenBuffer expand_field(const Ident& state_struct, std::size_t index, const Field& field,
                         Span call_site);

}  // namespace zelk::from_ref
