// Template definitions for attr_parsing.hpp; included at its end. Each is a
// thin typed wrapper over a non-template core in attr_parsing.cpp.
#pragma once

#include <string_view>
#include <utility>

#include "attr_parsing/attr_parsing.hpp"
#include "tokens/optional.hpp"
#include "tokens/vec.hpp"

namespace zelk::attr_parsing {

namespace detail {

// `text` at the cursor, or "expected `text`" (`display`).
Result<Span> parse_keyword_span(ParseStream& in, std::string_view text, std::string_view display);
Ident keyword_ident(std::string_view text, Span span);
Error specified_more_than_once(std::string_view text, Span span);
// `keyword(value)` up to the duplicate check: the keyword (its span into
// `keyword`), the parentheses, the value, and the leftover note.
Status parse_parenthesized_value(ParseStream& in, std::string_view text, std::string_view display,
                                 Span& keyword, Path& value);
Status parse_parenthesized_value(ParseStream& in, std::string_view text, std::string_view display,
                                 Span& keyword, Type& value);
// Whether `attr` is `#[name ...]`: exactly one identifier, no `::`, no
// generic arguments.
bool is_attribute_named(const Attribute& attr, std::string_view name);
// Checks the attribute's shape, runs `parse` over its argument list in a
// context of its own, then the leftover checks.
Status read_attribute_arguments(std::string_view name, const Attribute& attr,
                                FunctionRef<Status(ParseStream& args)> parse);
// Runs `read` on every attribute named `name`, in order, up to the first error.
Status for_each_attribute_named(std::string_view name, const Vec<Attribute>& attrs,
                                FunctionRef<Status(const Attribute& attr)> read);

}  // namespace detail

using detail::is_attribute_named;

template <class K>
Error specified_more_than_once(const K& k) {
  return detail::specified_more_than_once(K::text, k.span);
}

template <class K>
bool peek_keyword(const ParseStream& in) {
  return in.peek_ident(K::text);
}

template <class K>
Result<K> parse_keyword(ParseStream& in) {
  ZELK_TRY_ASSIGN(Span span, detail::parse_keyword_span(in, K::text, K::display));
  K k;
  k.span = span;
  return k;
}

template <class K>
Ident keyword_ident(const K& k) {
  return detail::keyword_ident(K::text, k.span);
}

template <class K, class V>
Status parse_parenthesized_attribute(ParseStream& in, Slot<K, V>& slot) {
  Entry<K, V> entry{};
  ZELK_TRY(
      detail::parse_parenthesized_value(in, K::text, K::display, entry.keyword.span, entry.value));
  if (slot) return detail::specified_more_than_once(K::text, entry.keyword.span);
  slot = std::move(entry);
  return {};
}

template <class K, class V>
Status combine_attribute(Slot<K, V>& slot, Slot<K, V>&& incoming) {
  if (!incoming) return {};
  if (slot) return detail::specified_more_than_once(K::text, incoming->keyword.span);
  slot = std::move(incoming);
  return {};
}

template <class K>
Status combine_unary_attribute(Optional<K>& slot, Optional<K> incoming) {
  if (!incoming) return {};
  if (slot) return detail::specified_more_than_once(K::text, incoming->span);
  slot = incoming;
  return {};
}

template <class R>
Status parse_attrs(std::string_view name, const Vec<Attribute>& attrs, R& out) {
  return detail::for_each_attribute_named(name, attrs, [&](const Attribute& attr) -> Status {
    R next{};
    ZELK_TRY(detail::read_attribute_arguments(name, attr,
                                              [&](ParseStream& args) { return next.parse(args); }));
    return out.combine(std::move(next));
  });
}

}  // namespace zelk::attr_parsing
