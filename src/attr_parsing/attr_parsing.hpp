// Helper attributes: picking `#[name(...)]` out of an attribute list, reading
// each argument list into a settings record, merging the records, and the
// custom keywords the records are written with.
//
// A settings record R provides
//   R{}                                  // the empty record
//   Status parse(ParseStream& args);     // one argument list, into the empty record
//   Status combine(R&& later);           // merge a later attribute's record in, in
//                                        // field order
// All three work in place, so no record is moved through a Result.
#pragma once

#include <string_view>
#include <utility>

#include "attr_parsing/custom_keyword.hpp"
#include "errors/error.hpp"
#include "syntax/ast.hpp"
#include "syntax/parse.hpp"
#include "syntax/parse_stream.hpp"
#include "tokens/function_ref.hpp"

namespace zelk::attr_parsing {

template <class K>
bool peek_keyword(const ParseStream& in);
// "expected `k`" at the next token / "unexpected end of input, expected `k`".
template <class K>
Result<K> parse_keyword(ParseStream& in);
// The keyword as one identifier with its span.
template <class K>
Ident keyword_ident(const K& k);

// `keyword(value)`: the keyword token with its span beside the value.
template <class K, class V>
struct Entry {
  K keyword;
  V value;
};
template <class K, class V>
using Slot = Optional<Entry<K, V>>;

// Reads `keyword(value)` into `slot`, value parsed as a Path (type-path
// syntax) or a Type according to V; a second occurrence fails with
// "`k` specified more than once" at the later keyword.
template <class K, class V>
Status parse_parenthesized_attribute(ParseStream& in, Slot<K, V>& slot);

template <class K, class V>
Status combine_attribute(Slot<K, V>& slot, Slot<K, V>&& incoming);
template <class K>
Status combine_unary_attribute(Optional<K>& slot, Optional<K> incoming);

template <class K, class V>
Optional<V> second(Slot<K, V> entry) {
  if (!entry) return {};
  return std::move(entry->value);
}

// The argument-list loop every record parser reads with:
//   parse_argument_list(args, [&](Lookahead& la) -> Status {
//     if (la.peek<kw::via>()) return parse_parenthesized_attribute(args, via);
//     return la.error();
//   });
// `item` reads one item at the next token. Commas between items are optional
// and a trailing one is fine; `,,` reaches `item` at the second comma and
// fails with its look-ahead error.
Status parse_argument_list(ParseStream& in, FunctionRef<Status(Lookahead& la)> item);

// Folds every attribute whose path is exactly the identifier `name` into
// `out`, an empty record.
template <class R>
Status parse_attrs(std::string_view name, const Vec<Attribute>& attrs, R& out);

}  // namespace zelk::attr_parsing

// Template definitions.
#include "attr_parsing/attr_parsing_impl.hpp"
#include "tokens/optional.hpp"
#include "tokens/vec.hpp"
