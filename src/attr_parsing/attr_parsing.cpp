// The non-template cores of the helper-attribute machinery.
#include <string>

#include "attr_parsing/attr_parsing.hpp"
#include "tokens/vec.hpp"

namespace zelk::attr_parsing {

namespace detail {

namespace {

// Declared without a body, so only the two specializations below can be used: a setting's value is
// either a Path or a Type.
template <class V>
Status parse_value(ParseStream& in, V& value);

template <>
Status parse_value(ParseStream& in, Path& value) {
  ZELK_TRY_ASSIGN(value, parse_type_path(in));
  return {};
}

template <>
Status parse_value(ParseStream& in, Type& value) {
  ZELK_TRY_ASSIGN(value, parse_type(in));
  return {};
}

// Fills `keyword` before the value is read: for `via(Json)` it gets the span of `via`, while
// `content` covers just `Json`. A repeated keyword goes unnoticed here. The template caller tests
// its slot afterwards, so a malformed second value is reported as a parse error and not as a
// duplicate.
template <class V>
Status parenthesized(ParseStream& in, std::string_view text, std::string_view display,
                     Span& keyword, V& value) {
  ZELK_TRY_ASSIGN(keyword, parse_keyword_span(in, text, display));
  if (!in.peek_group(Delimiter::Parenthesis)) return in.error("expected parentheses");
  ZELK_TRY_ASSIGN(ParseStream content, in.parse_group(Delimiter::Parenthesis));
  ZELK_TRY(parse_value(content, value));
  // Reported by parse_attrs once the whole record has parsed, so errors of
  // later settings in the same attribute win over it.
  content.note_leftover();
  return {};
}

}  // namespace

Result<Span> parse_keyword_span(ParseStream& in, std::string_view text, std::string_view display) {
  if (!in.peek_ident(text)) return in.error("expected " + std::string(display));
  const Span span = in.span();
  in.advance();
  return span;
}

Ident keyword_ident(std::string_view text, Span span) {
  Ident id;
  id.name = std::string(text);
  id.span = span;
  return id;
}

Error specified_more_than_once(std::string_view text, Span span) {
  return Error::at(span, "`" + std::string(text) + "` specified more than once");
}

Status parse_parenthesized_value(ParseStream& in, std::string_view text, std::string_view display,
                                 Span& keyword, Path& value) {
  return parenthesized(in, text, display, keyword, value);
}

Status parse_parenthesized_value(ParseStream& in, std::string_view text, std::string_view display,
                                 Span& keyword, Type& value) {
  return parenthesized(in, text, display, keyword, value);
}

Status for_each_attribute_named(std::string_view name, const Vec<Attribute>& attrs,
                                FunctionRef<Status(const Attribute& attr)> read) {
  for (const Attribute& attr : attrs) {
    if (is_attribute_named(attr, name)) ZELK_TRY(read(attr));
  }
  return {};
}

bool is_attribute_named(const Attribute& attr, std::string_view name) {
  const Path& p = attr.path;
  if (p.leading_colon || p.segments.size() != 1) return false;
  const PathSegment& seg = p.segments[0];
  // A raw identifier does not match, even when its name is equal.
  return seg.args_kind == PathArgsKind::None && !seg.ident.raw && seg.ident.name == name;
}

Status read_attribute_arguments(std::string_view name, const Attribute& attr,
                                FunctionRef<Status(ParseStream& args)> parse) {
  // Indexing without a check relies on for_each_attribute_named having picked the attribute with
  // is_attribute_named, which demands exactly one path segment.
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
  // The buffer is flat: a group's content starts right after the group's own token, and `end` is
  // the index past that content. With the group of `(skip)` at index 4, the stream runs from 5 up
  // to, but not including, 6.
  const Token& group = attr.range.buf->tokens[attr.group];
  ParseContext ctx(*attr.range.buf);
  ParseStream args = ctx.stream(attr.group + 1, group.end, group.close_span);
  ZELK_TRY(parse(args));
  // An error from `parse` has already returned by now. Tokens left inside a nested value, noted by
  // parenthesized, come next, and only then tokens left in the argument list itself.
  if (auto leftover = ctx.first_leftover()) {
    return Error::at(*leftover, "unexpected token, expected `)`");
  }
  return args.expect_empty();
}

}  // namespace detail

Status parse_argument_list(ParseStream& in, FunctionRef<Status(Lookahead& la)> item) {
  // Each round must make progress: `item` has to consume tokens or fail, since the loop itself
  // steps over nothing but one comma.
  while (!in.is_empty()) {
    Lookahead la(in);
    ZELK_TRY(item(la));
    if (in.peek_punct(',')) in.advance();
  }
  return {};
}

}  // namespace zelk::attr_parsing
