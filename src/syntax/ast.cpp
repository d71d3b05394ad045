#include "syntax/ast.hpp"

#include "syntax/parse.hpp"

namespace zelk {

Span TokenRange::first_span(Span fallback) const {
  if (empty() || !buf) return fallback;
  return buf->tokens[begin].span;
}

Span TokenRange::last_span(Span fallback) const {
  if (empty() || !buf) return fallback;
  std::uint32_t i = begin;
  for (;;) {
    std::uint32_t next = buf->tokens[i].end;
    if (next >= end) return buf->tokens[i].span;
    i = next;
  }
}

bool same_tokens(const TokenRange& a, const TokenRange& b) {
  if (a.empty() || !a.buf || b.empty() || !b.buf)
    return (a.empty() || !a.buf) && (b.empty() || !b.buf);
  return tokens_equal(*a.buf, a.begin, a.end, *b.buf, b.begin, b.end);
}

const Ident* Path::as_ident() const {
  if (leading_colon || segments.size() != 1) return nullptr;
  if (segments[0].args_kind != PathArgsKind::None) return nullptr;
  return &segments[0].ident;
}

Type type_from_ident(const Ident& ident) {
  auto buf = std::make_shared<TokenBuffer>();
  buf->push_ident(ident.name, ident.raw, ident.span);
  std::shared_ptr<const TokenBuffer> shared = buf;
  TokenRange range{shared, 0, 1};
  Type ty;
  ty.kind = TypeKind::Path;
  PathSegment seg;
  seg.ident = ident;
  seg.range = range;
  ty.path.segments.push_back(std::move(seg));
  ty.path.range = range;
  ty.range = range;
  return ty;
}

Error error_spanning(const TokenRange& range, Span call_site, std::string message) {
  if (range.empty() || !range.buf) return Error::at(call_site, std::move(message));
  return Error::spanning(range.first_span(call_site), range.last_span(call_site),
                         std::move(message));
}

}  // namespace zelk
