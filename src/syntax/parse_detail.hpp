// Pieces shared by the parser's files. The recursive parsers fill an out
// parameter and return a Status, so that a level of recursion keeps no node
// on the stack; each counts itself as one ParseLevel.
#pragma once

#include "errors/error.hpp"
#include "syntax/ast.hpp"
#include "syntax/parse_stream.hpp"

namespace zelk::detail {

// Out-parameter forms of the parsers of parse.hpp, which fill a node in place
// (a field of the enclosing node, an element just appended to its vector), so
// that no node is built on the side and moved.
Status parse_attributes(ParseStream& in, AttrStyle style, std::vector<Attribute>& out);  // appends
Status parse_generics(ParseStream& in, Generics& out);
Status parse_where_clause(ParseStream& in, std::optional<WhereClause>& out);
Status parse_mod_style_path(ParseStream& in, Path& out);
// A path segment's name: an identifier, or `$crate` at the start of a path.
Status parse_segment_ident(ParseStream& in, bool first, Ident& out);

Status parse_type(ParseStream& in, bool allow_plus, Type& out);
Status parse_type_path(ParseStream& in, Path& out);
// `for<'a, 'b>` if present.
Status parse_bound_lifetimes(ParseStream& in);
// Bounds after `:` or `impl`/`dyn`: `'a + ?Sized + for<'b> Fn(&'b T) + ...`.
// `allow_empty`: nothing at all is fine (`T:` in generics and where clauses).
// `count`, if given, receives the number of bounds read.
Status parse_bounds(ParseStream& in, bool allow_plus, bool allow_empty,
                    std::uint32_t* count = nullptr);
// `'a` (a joint `'` and an identifier); returns the identifier.
Result<Ident> parse_lifetime(ParseStream& in);
// A constant generic argument or default: literal, `-literal`, `{ block }`, or
// a path (a named constant).
Status parse_const_arg(ParseStream& in);
// Single `:` or `=` punctuation, not the start of `::`, `==` or `=>`.
bool peek_single_colon(const ParseStream& in);
bool peek_single_eq(const ParseStream& in);
bool is_punct(const TokenBuffer& buf, const Token& t, char c);

}  // namespace zelk::detail
