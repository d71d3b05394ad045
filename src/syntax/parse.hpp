// Parsers for the constructs of the syntax tree.
#pragma once

#include "errors/error.hpp"
#include "syntax/ast.hpp"
#include "syntax/parse_stream.hpp"
#include "tokens/optional.hpp"
#include "tokens/vec.hpp"

namespace zelk {

Result<Vec<Attribute>> parse_outer_attributes(ParseStream& in);
// `#![...]` attributes, as at the start of a file or a module body.
Result<Vec<Attribute>> parse_inner_attributes(ParseStream& in);
Result<TokenRange> parse_visibility(ParseStream& in);
Result<Generics> parse_generics(ParseStream& in);  // `<...>` if present
Result<Optional<WhereClause>> parse_where_clause(ParseStream& in);
Result<Type> parse_type(ParseStream& in);
// A path in type syntax: optional `::`, segments with generic arguments
// (`Fn(A) -> B` arguments too).
Result<Path> parse_type_path(ParseStream& in);
// Path of an attribute or a visibility: segments without arguments.
Result<Path> parse_mod_style_path(ParseStream& in);
// One item with its outer attributes; any kind.
Result<Item> parse_item(ParseStream& in);
// A struct item; an enum or union fails at its keyword with "expected `struct`".
Result<Item> parse_struct_item(ParseStream& in);

// The whole stream must be exactly one construct ("unexpected token" on
// leftovers). `call_site` is the end-of-input span. The result points into
// `tokens`, which must outlive it.
Result<Item> parse_item_from(const TokenBuffer& tokens, Span call_site);
Result<Item> parse_struct_from(const TokenBuffer& tokens, Span call_site);
Result<Type> parse_type_from(const TokenBuffer& tokens, Span call_site);
// The same for tokens the core made itself (a renamed copy of parsed ones):
// the result keeps them, shared with its copies.
Result<Type> parse_owned_type(TokenBuffer tokens, Span call_site);
Result<Path> parse_owned_type_path(TokenBuffer tokens, Span call_site);

// A type written as the single identifier `name` at `span` (`S`, `M`, the
// container's own name).
Type type_from_ident(const Ident& ident);

// Errors spanning a node, syn's `Error::new_spanned`.
Error error_spanning(const TokenRange& range, Span call_site, std::string message);
Error error_spanning(const TokenRange& range, Span call_site, const char* message);

}  // namespace zelk
