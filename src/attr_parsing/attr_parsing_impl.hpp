// Template definitions for attr_parsing.hpp; included at its end.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "attr_parsing/attr_parsing.hpp"

namespace zelk::attr_parsing {

template <class K>
bool peek_keyword(const ParseStream& in) {
  return in.peek_ident(K::text);
}

template <class K>
Result<K> parse_keyword(ParseStream& in) {
  if (!peek_keyword<K>(in)) return in.error("expected " + std::string(K::display));
  K k;
  k.span = in.span();
  in.advance();
  return k;
}

template <class K>
Ident keyword_ident(const K& k) {
  Ident id;
  id.name = std::string(K::text);
  id.span = k.span;
  return id;
}

template <class K>
Error specified_more_than_once(const K& k) {
  return Error::at(k.span, "`" + std::string(K::text) + "` specified more than once");
}

template <class K, class V>
Status parse_parenthesized_attribute(ParseStream& in, Slot<K, V>& slot) {
  ZELK_TRY_ASSIGN(K keyword, parse_keyword<K>(in));
  if (!in.peek_group(Delimiter::Parenthesis)) return in.error("expected parentheses");
  ZELK_TRY_ASSIGN(ParseStream content, in.parse_group(Delimiter::Parenthesis));
  static_assert(std::is_same_v<V, Path> || std::is_same_v<V, Type>,
                "a keyword's value is a path or a type");
  V value;
  if constexpr (std::is_same_v<V, Path>) {
    ZELK_TRY_ASSIGN(value, parse_type_path(content));
  } else {
    ZELK_TRY_ASSIGN(value, parse_type(content));
  }
  // Reported by parse_attrs once the whole record has parsed, so errors of
  // later settings in the same attribute win over it.
  if (!content.is_empty()) content.note_leftover();
  if (slot) return specified_more_than_once(keyword);
  slot = Entry<K, V>{keyword, std::move(value)};
  return {};
}

template <class K, class V>
Status combine_attribute(Slot<K, V>& slot, Slot<K, V> incoming) {
  if (!incoming) return {};
  if (slot) return specified_more_than_once(incoming->keyword);
  slot = std::move(incoming);
  return {};
}

template <class K>
Status combine_unary_attribute(std::optional<K>& slot, std::optional<K> incoming) {
  if (!incoming) return {};
  if (slot) return specified_more_than_once(*incoming);
  slot = incoming;
  return {};
}

template <class F>
Status parse_argument_list(ParseStream& in, F&& item) {
  while (!in.is_empty()) {
    Lookahead la(in);
    ZELK_TRY(item(la));
    if (in.peek_punct(",")) in.advance();
  }
  return {};
}

// Whether `attr` is `#[name ...]`: exactly one identifier, no `::`, no
// generic arguments.
inline bool is_attribute_named(const Attribute& attr, std::string_view name) {
  const Path& p = attr.path;
  if (p.leading_colon || p.segments.size() != 1) return false;
  const PathSegment& seg = p.segments[0];
  return seg.args_kind == PathArgsKind::None && !seg.ident.raw && seg.ident.name == name;
}

template <class R>
Result<R> parse_attribute_arguments(std::string_view name, const Attribute& attr) {
  const Ident& id = attr.path.segments[0].ident;
  switch (attr.meta) {
    case MetaKind::Path:
      return Error::at(id.span, "expected attribute arguments in parentheses: #[" +
                                    std::string(name) + "(...)]");
    case MetaKind::NameValue:
      return Error::at(attr.range.buf->tokens[attr.eq].span,
                       "expected parentheses: #[" + std::string(name) + "(...)]");
    case MetaKind::List:
      break;
  }
  const Token& group = attr.range.buf->tokens[attr.group];
  ParseContext ctx(attr.range.buf);
  ParseStream args = ctx.stream(attr.group + 1, group.end, group.close_span);
  ZELK_TRY_ASSIGN(R record, R::parse(args));
  if (auto leftover = ctx.first_leftover()) {
    return Error::at(*leftover, "unexpected token, expected `)`");
  }
  ZELK_TRY(args.expect_empty());
  return record;
}

template <class R>
Result<R> parse_attrs(std::string_view name, const std::vector<Attribute>& attrs) {
  R acc{};
  for (const Attribute& attr : attrs) {
    if (!is_attribute_named(attr, name)) continue;
    ZELK_TRY_ASSIGN(R next, parse_attribute_arguments<R>(name, attr));
    ZELK_TRY_ASSIGN(acc, R::combine(std::move(acc), std::move(next)));
  }
  return acc;
}

}  // namespace zelk::attr_parsing
