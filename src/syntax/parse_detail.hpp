// Pieces shared by the parser's files. `depth` counts recursion levels on the
// same stream (`&&&T` nests without groups), so the limit holds everywhere.
#pragma once

#include "errors/error.hpp"
#include "syntax/ast.hpp"
#include "syntax/parse_stream.hpp"

namespace zelk::detail {

Status check_depth(const ParseStream& in, int depth);

Result<Type> parse_type(ParseStream& in, int depth, bool allow_plus);
Result<Path> parse_type_path(ParseStream& in, int depth);
// `for<'a, 'b>` if present.
Status parse_bound_lifetimes(ParseStream& in, int depth);
// Bounds after `:` or `impl`/`dyn`: `'a + ?Sized + for<'b> Fn(&'b T) + ...`.
// `allow_empty`: nothing at all is fine (`T:` in generics and where clauses).
Status parse_bounds(ParseStream& in, int depth, bool allow_plus, bool allow_empty);
// `'a` (a joint `'` and an identifier); returns the identifier.
Result<Ident> parse_lifetime(ParseStream& in);
// A constant generic argument or default: literal, `-literal`, `{ block }`, or
// a path (a named constant).
Status parse_const_arg(ParseStream& in, int depth);
// Single `:` or `=` punctuation, not the start of `::`, `==` or `=>`.
bool peek_single_colon(const ParseStream& in);
bool peek_single_eq(const ParseStream& in);
bool is_punct(const TokenBuffer& buf, const Token& t, char c);

}  // namespace zelk::detail
