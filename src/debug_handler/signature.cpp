#include "debug_handler/signature.hpp"

#include "syntax/parse.hpp"
#include "syntax/parse_detail.hpp"
#include "tokens/optional.hpp"
#include "tokens/vec.hpp"

namespace zelk::debug_handler {
namespace {

// Past the qualifiers before `fn` (`const`, `async`, `unsafe`, `extern "C"`,
// ...); whether `async` was among them.
bool skip_qualifiers(ParseStream& in) {
  bool is_async = false;
  for (;;) {
    if (in.peek_ident("async")) {
      is_async = true;
    } else if (in.peek_ident("extern")) {
      in.advance();
      if (in.peek_literal()) in.advance();
      continue;
    } else if (!in.peek_ident("const") && !in.peek_ident("unsafe") && !in.peek_ident("safe") &&
               !in.peek_ident("default")) {
      return is_async;
    }
    in.advance();
  }
}

// Whether the parameter at `in` is a receiver: `self`, `mut self`, `&self`,
// `&'a mut self`, `self: T`; if so, the span of its `self`.
Optional<Span> receiver(const ParseStream& in) {
  ParseStream s = in;
  if (s.peek_punct('&')) {
    s.advance();
    if (s.peek_lifetime()) {
      s.advance();
      s.advance();
    }
  }
  if (s.peek_ident("mut")) s.advance();
  if (!s.peek_ident("self")) return {};
  const Span span = s.span();
  s.advance();
  if (!s.is_empty() && !s.peek_punct(',') && !detail::peek_single_colon(s)) return {};
  return span;
}

// One parameter: attributes, a pattern (skipped: trees up to the single `:`
// that ends it) and its type.
Status parse_param(ParseStream& in, HandlerParam& param) {
  ZELK_TRY_ASSIGN(const Vec<Attribute> attrs, parse_outer_attributes(in));
  for (const Attribute& attr : attrs) {
    const Ident* name = attr.path.as_ident();
    if (name && !name->raw && (name->name == "cfg" || name->name == "cfg_attr")) {
      param.conditional = true;
    }
  }
  param.self_span = receiver(in);
  while (!in.is_empty() && !in.peek_punct(',') && !detail::peek_single_colon(in)) {
    if (in.peek_punct(':', ':')) in.skip_tree();
    in.skip_tree();
  }
  if (!detail::peek_single_colon(in)) {
    if (param.self_span) return {};
    return in.error("expected `:`");
  }
  in.advance();
  ZELK_TRY_ASSIGN(param.ty, parse_type(in));
  return {};
}

}  // namespace

Status parse_handler_signature(ParseStream& in, HandlerSignature& out) {
  const std::uint32_t begin = in.position();
  ZELK_TRY(parse_outer_attributes(in));
  ZELK_TRY(parse_visibility(in));
  out.is_async = skip_qualifiers(in);
  out.is_fn = in.peek_ident("fn");
  if (out.is_fn) {
    out.fn_span = in.span();
    in.advance();
    ZELK_TRY(in.parse_ident(out.ident));
    ZELK_TRY_ASSIGN(out.generics, parse_generics(in));
    ZELK_TRY_ASSIGN(ParseStream params, in.parse_group(Delimiter::Parenthesis));
    while (!params.is_empty()) {
      ZELK_TRY(parse_param(params, out.params.emplace_back()));
      if (params.is_empty()) break;
      ZELK_TRY(params.expect_punct(','));
    }
    if (in.peek_punct('-', '>')) {
      in.advance();
      in.advance();
      ZELK_TRY_ASSIGN(out.output, parse_type(in));
    }
  }
  // The where clause and the body are not read: the item is handed back as
  // it stands, and rustc judges them.
  in.skip_to_end();
  out.range = in.range_from(begin);
  return {};
}

}  // namespace zelk::debug_handler
