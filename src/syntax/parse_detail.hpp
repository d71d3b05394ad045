// Pieces shared by the parser's files. The recursive parsers fill an out
// parameter and return a Status, so that a level of recursion keeps no node
// on the stack; each counts itself as one ParseLevel.
#pragma once

#include "errors/error.hpp"
#include "lib/compiler.hpp"  // ZELK_NOINLINE
#include "syntax/ast.hpp"
#include "syntax/parse_stream.hpp"
#include "tokens/optional.hpp"
#include "tokens/vec.hpp"

// One level of the parser's recursion (see kMaxParseDepth), in a function
// that returns a Status.
#define ZELK_ENTER_LEVEL(in)        \
  const ParseLevel zelk_level_(in); \
  if (zelk_level_.too_deep()) return nesting_too_deep(in)

namespace zelk::detail {

// Out-parameter forms of the parsers of parse.hpp, which fill a node in place
// (a field of the enclosing node, an element just appended to its vector), so
// that no node is built on the side and moved.
Status parse_attributes(ParseStream& in, AttrStyle style, Vec<Attribute>& out);  // appends
Status parse_generics(ParseStream& in, Generics& out);
Status parse_where_clause(ParseStream& in, Optional<WhereClause>& out);
Status parse_mod_style_path(ParseStream& in, Path& out);
Status parse_visibility(ParseStream& in, TokenRange& out);  // `out`: an empty range
// A path segment's name: an identifier, or `$crate` at the start of a path.
Status parse_segment_ident(ParseStream& in, bool first, Ident& out);

Status parse_type(ParseStream& in, bool allow_plus, Type& out);
Status parse_type_path(ParseStream& in, Path& out);
// The rest of a path in type syntax from `begin`, its leading `::` (if any)
// consumed and recorded in `path`.
Status parse_path_rest(ParseStream& in, std::uint32_t begin, Path& path);
// A type whose tree is not kept: an argument of `Fn(...)`, a bare function's
// parameter or return type, a bound's type.
Status skip_type(ParseStream& in, bool allow_plus);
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
inline bool is_punct(const TokenBuffer& buf, const Token& t, char c) {
  return t.kind == TokenKind::Punct && t.text_length == 1 && buf.text[t.text_offset] == c;
}

// `range` (not owning) set to the trees consumed since `begin`.
inline void set_range(TokenRange& range, const ParseStream& in, std::uint32_t begin) {
  range.buf = &in.buf();
  range.begin = begin;
  range.end = begin < in.position() ? in.position() : begin;
}

inline bool is_group(const Token* t, Delimiter delim) {
  return t && t->kind == TokenKind::Group && t->delim == delim;
}
// When `t` starts `::` (a joint `:` and a `:`), the second `:`; else nullptr.
inline const Token* path_sep_at(const ParseStream& in, const Token* t) {
  if (in.punct_char(t) != ':' || t->spacing != Spacing::Joint) return nullptr;
  const Token* second = in.next_after(t);
  return in.punct_char(second) == ':' ? second : nullptr;
}

}  // namespace zelk::detail
