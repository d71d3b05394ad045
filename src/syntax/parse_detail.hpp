// Pieces shared by the parser's files. The recursive parsers fill an out
// parameter and return a Status, so that a level of recursion keeps no node
// on the stack; each counts itself as one ParseLevel.
#pragma once

#include "errors/error.hpp"
#include "syntax/ast.hpp"
#include "syntax/parse_stream.hpp"

namespace zelk::detail {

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
